#include "platform/helper/helperlink.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/helper/helperwire.h"
#include "platform/notices.h"

namespace zenrun {

namespace {
constexpr int kReadTimeoutMs = 10000;
// A change may wait for the user to type a password into polkit's agent.
constexpr int kChangeTimeoutMs = 180000;

bool onUiThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}
}  // namespace

HelperLink::HelperLink(QDBusConnection connection, std::shared_ptr<ServiceNotices> notices)
    : connection_(std::move(connection)), notices_(std::move(notices)) {
    helperbus::registerTypes();
}

QString HelperLink::unreachableText() const {
    return notices_->text(
        QStringLiteral("Cannot reach the Zenrun service (zenrun-helperd): not installed or not "
                       "running; nothing was changed"),
        QStringLiteral("无法连接到 Zenrun 服务（zenrun-helperd）：服务未安装或未运行，未做任何更改"));
}

QString HelperLink::notAuthorizedText() const {
    return notices_->text(
        QStringLiteral("Not authorised: the system refused this change; nothing was changed"),
        QStringLiteral("没有权限：系统拒绝了这项更改，未做任何更改"));
}

// A clean end: the helper keeps the DNS servers this client set (they are the user's
// choice) and undoes the rest, as for a client that vanished. A short wait: the helper
// answers at once, and the message must leave before the process does.
HelperLink::~HelperLink() {
    if (!connection_.isConnected()) return;
    QDBusMessage msg =
        QDBusMessage::createMethodCall(QString::fromLatin1(helperbus::kService),
                                       QString::fromLatin1(helperbus::kPath),
                                       QString::fromLatin1(helperbus::kInterface),
                                       QStringLiteral("StopClient"));
    msg.setAutoStartService(false);
    connection_.call(msg, QDBus::Block, 1000);
}

HelperLink::Answer HelperLink::call(const QString& method, const QList<QVariant>& args,
                                    Wait wait) const {
    if (!connection_.isConnected()) {
        Answer a{Problem::Unreachable, {}, unreachableText()};
        tell(a.text);
        return a;
    }
    QDBusMessage msg =
        QDBusMessage::createMethodCall(QString::fromLatin1(helperbus::kService),
                                       QString::fromLatin1(helperbus::kPath),
                                       QString::fromLatin1(helperbus::kInterface), method);
    msg.setArguments(args);
    // polkit may ask the user; the helper says so by the flag.
    msg.setInteractiveAuthorizationAllowed(wait == Wait::Change);
    const bool ui = onUiThread();
    const QDBusMessage reply =
        connection_.call(msg, ui ? QDBus::BlockWithGui : QDBus::Block,
                         wait == Wait::Change ? kChangeTimeoutMs : kReadTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return {Problem::None, reply.arguments(), {}};
    return failed(reply);
}

HelperLink::Answer HelperLink::failed(const QDBusMessage& reply) const {
    const QString name = reply.errorName();
    Answer a;
    if (name == QLatin1String(helperbus::kNotAuthorized)) {
        a.problem = Problem::NotAuthorized;
        a.text = notAuthorizedText();
    } else if (name.startsWith(QLatin1String("org.zenrun.Helper1.Error."))) {
        // The helper would not take a value: the call's own failure, worded by its caller.
        a.problem = Problem::Refused;
        a.text = reply.errorMessage();
        return a;
    } else {
        // No such service, no answer in time, a bus that went away, a policy that denies us.
        a.problem = Problem::Unreachable;
        a.text = unreachableText();
    }
    tell(a.text);
    return a;
}

// The label belongs to the user-interface thread; a prober's worker hands the text over.
void HelperLink::tell(const QString& text) const {
    if (!notices_->show) return;
    if (onUiThread()) {
        notices_->show(text);
        return;
    }
    std::shared_ptr<ServiceNotices> notices = notices_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [notices, text] {
            if (notices->show) notices->show(text);
        },
        Qt::QueuedConnection);
}

bool HelperLink::probe() const {
    return call(QStringLiteral("Version")).ok();
}

}  // namespace zenrun
