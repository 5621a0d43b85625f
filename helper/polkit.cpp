/*
 * Asks the polkit authority over the bus, without blocking, whether a bus client may do an action,
 * and hands Allowed, Denied or NoAuthority to a callback. check registers the marshalling for the
 * subject structure and the details map on its first use, builds a CheckAuthorization call and
 * sends it asynchronously. A watcher created per call receives the reply, deletes itself and maps
 * the reply to an answer; an error or empty reply counts as NoAuthority, not as a refusal.
 */
#include "helper/polkit.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariantMap>

namespace zenrun {

namespace {
constexpr int kAllowUserInteraction = 0x1;
constexpr int kAnswerTimeoutMs = 170000;  // just under the client's own wait for a change

// (sa{sv}): the subject of the question, a client of the bus by its unique name.
struct Subject {
    // Set to "system-bus-name" by check, so details carries the client's unique bus name under
    // "name".
    QString kind;
    QVariantMap details;
};

// Kind must go before details on both sides for the wire signature to read (sa{sv}).
QDBusArgument& operator<<(QDBusArgument& a, const Subject& s) {
    a.beginStructure();
    a << s.kind << s.details;
    a.endStructure();
    return a;
}

// qDBusRegisterMetaType needs both operators, so the reading one exists as well.
const QDBusArgument& operator>>(const QDBusArgument& a, Subject& s) {
    a.beginStructure();
    a >> s.kind >> s.details;
    a.endStructure();
    return a;
}

using Details = QMap<QString, QString>;
}  // namespace

}  // namespace zenrun

// Q_DECLARE_METATYPE must stand outside any namespace, hence zenrun is closed and reopened around
// it.
Q_DECLARE_METATYPE(zenrun::Subject)

namespace zenrun {

void PolkitCheck::check(const QString& action, const QString& busName, bool allowInteraction,
                        std::function<void(Answer)> done) {
    // A function-local static is initialised once, thread-safely, so registration happens on the
    // first check only.
    static const bool registered = [] {
        qDBusRegisterMetaType<Subject>();
        qDBusRegisterMetaType<Details>();
        return true;
    }();
    (void)registered;
    QDBusMessage msg = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PolicyKit1"),
        QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.PolicyKit1.Authority"),
        QStringLiteral("CheckAuthorization"));
    const Subject subject{QStringLiteral("system-bus-name"),
                          {{QStringLiteral("name"), busName}}};
    // The order follows CheckAuthorization's arguments: subject, action id, empty details, flags
    // (the interaction bit or 0), empty cancellation id.
    msg << QVariant::fromValue(subject) << action << QVariant::fromValue(Details{})
        << static_cast<uint>(allowInteraction ? kAllowUserInteraction : 0) << QString();
    // The watcher has no parent; it is its own connection context and is freed only through
    // deleteLater in the slot.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, kAnswerTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusMessage reply = w->reply();
                         // An error reply (polkit absent, timeout) or a reply without arguments
                         // becomes NoAuthority.
                         if (reply.type() != QDBusMessage::ReplyMessage ||
                             reply.arguments().isEmpty()) {
                             done(Answer::NoAuthority);
                             return;
                         }
                         // (bba{ss}): authorised, challenge, details
                         const QDBusArgument result =
                             reply.arguments().first().value<QDBusArgument>();
                         bool authorised = false;
                         bool challenge = false;
                         Details details;
                         result.beginStructure();
                         // Challenge and details are read only to walk the (bba{ss}) structure;
                         // authorised alone decides, so a challenge without authorisation is
                         // Denied.
                         result >> authorised >> challenge >> details;
                         result.endStructure();
                         done(authorised ? Answer::Allowed : Answer::Denied);
                     });
}

}  // namespace zenrun
