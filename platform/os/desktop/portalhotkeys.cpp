/*
 * Binds global hot keys through the desktop portal's GlobalShortcuts interface, with one portal
 * session per hot key id. Each portal method answers later: request makes the call, then waits in
 * a nested event loop for the Response signal on the request object, and response writes it into
 * the Answer that answer_ points to. registerKey checks for clashes and calls bind, which creates
 * a session, binds one shortcut in it and keeps session, key and note in bound_. unregisterKey
 * parks a binding for one event-loop turn so that an immediate re-registration of the same key can
 * reuse it. activated maps a press back to its id by session.
 */
#include "platform/os/desktop/portalhotkeys.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

#include "platform/keynames.h"

namespace {
// One entry of the a(sa{sv}) lists BindShortcuts takes and answers with.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
}  // namespace

// Lets QVariant::fromValue and qdbus_cast carry PortalShortcut and lists of it.
Q_DECLARE_METATYPE(PortalShortcut)

namespace {
// Marshals as a D-Bus structure (sa{sv}) so that a list of these has the a(sa{sv}) signature the
// portal expects.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& s) {
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& s) {
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}
}  // namespace

namespace zenrun {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
// Every binding uses this same id, because each lives in its own session; activated tells the
// bindings apart by session, not by id.
const QString kShortcutId = QStringLiteral("change-line");
constexpr int kCallMs = 10000;  // the method calls themselves answer at once

void registerTypes() {
    // The static initializer runs once per process, however many objects are built.
    static const bool done = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    (void)done;
}

// Portal handles may arrive as object paths or as plain strings; both come back as text.
QString text(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<QDBusObjectPath>()
               ? v.value<QDBusObjectPath>().path()
               : v.toString();
}

HotKeyNote failed(const QString& english, const QString& chinese) {
    return {false, english, chinese};
}
}  // namespace

std::unique_ptr<PortalHotKeys> PortalHotKeys::open(const QDBusConnection& bus, int answerMs) {
    if (!bus.isConnected()) return nullptr;
    // A program outside a sandbox names itself, where the portal asks for it, before any other
    // call; an older portal without the registry knows us by our desktop file or not at all.
    QDBusMessage reg = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
        QStringLiteral("Register"));
    reg.setArguments({QStringLiteral("zenrun"), QVariantMap()});
    // The answer is ignored: a portal without the registry replies with an error, and that is no
    // reason to give up.
    QDBusConnection(bus).call(reg, QDBus::Block, kCallMs);
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kInterface, QStringLiteral("version")});
    const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, kCallMs);
    // An error reply here means there is no portal or no GlobalShortcuts interface, and then no
    // object is made.
    if (reply.type() != QDBusMessage::ReplyMessage) return nullptr;
    return std::make_unique<PortalHotKeys>(bus, answerMs);
}

PortalHotKeys::PortalHotKeys(const QDBusConnection& bus, int answerMs)
    : bus_(bus), answerMs_(answerMs) {
    registerTypes();
    bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                 SLOT(activated(QDBusMessage)));
}

PortalHotKeys::~PortalHotKeys() {
    bus_.disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                    SLOT(activated(QDBusMessage)));
    closeParked();
    // The parked session is closed first, then every bound one, so that no session stays open at
    // the desktop.
    for (const Binding& b : std::as_const(bound_)) closeSession(b.session);
}

QString PortalHotKeys::token() {
    // Unique within the process: pid 4321 gives zenrun_4321_1, then zenrun_4321_2.
    return QStringLiteral("zenrun_%1_%2").arg(::getpid()).arg(++serial_);
}

void PortalHotKeys::response(const QDBusMessage& message) {
    // Responses to other requests, or arriving when nothing waits, are dropped.
    if (!answer_ || message.path() != waitingOn_) return;
    const QList<QVariant> args = message.arguments();
    answer_->kind = Answer::Kind::Replied;
    // A missing argument reads as 0. Code 0 is success in the portal's Response; results stay
    // empty when absent.
    answer_->code = args.value(0).toUInt();
    answer_->results = qdbus_cast<QVariantMap>(args.value(1));
    if (loop_) loop_->quit();
}

PortalHotKeys::Answer PortalHotKeys::request(const QString& method, QList<QVariant> args,
                                             QVariantMap options) {
    Answer answer;
    const QString handleToken = token();
    options.insert(QStringLiteral("handle_token"), handleToken);
    // The request's path follows from our bus name and the token: /…/request/SENDER/TOKEN,
    // SENDER being the unique name without its colon and with its dots as underscores.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // Example: the unique name :1.42 becomes 1_42, giving
    // /org/freedesktop/portal/desktop/request/1_42/zenrun_4321_3.
    waitingOn_ = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + handleToken;
    answer_ = &answer;
    // Subscribed before the call is made, so that a Response sent right after the reply cannot be
    // missed.
    bus_.connect(kService, waitingOn_, kRequest, QStringLiteral("Response"), this,
                 SLOT(response(QDBusMessage)));
    // Keeps the first path, because waitingOn_ may change below and both subscriptions must be
    // removed.
    const QString subscribed = waitingOn_;

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    args.append(options);
    call.setArguments(args);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        answer.kind = Answer::Kind::CallFailed;
        answer.error = reply.errorMessage();
    } else {
        // A portal older than the predicted paths answers with a path of its own.
        const QString handle = text(reply.arguments().value(0));
        if (!handle.isEmpty() && handle != waitingOn_) {
            waitingOn_ = handle;
            bus_.connect(kService, handle, kRequest, QStringLiteral("Response"), this,
                         SLOT(response(QDBusMessage)));
        }
        // Waits only while response has not yet filled in the answer.
        if (answer.kind == Answer::Kind::NoAnswer) {
            QEventLoop loop;
            loop_ = &loop;
            // The timer ends the wait after answerMs_; response ends it sooner through loop_.
            QTimer::singleShot(answerMs_, &loop, &QEventLoop::quit);
            loop.exec();
            loop_ = nullptr;
        }
        if (answer.kind == Answer::Kind::NoAnswer) {
            // The desktop's question stays unanswered: take it back.
            bus_.call(QDBusMessage::createMethodCall(kService, waitingOn_, kRequest,
                                                     QStringLiteral("Close")),
                      QDBus::Block, kCallMs);
        }
    }
    for (const QString& path : {subscribed, waitingOn_})
        bus_.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                        SLOT(response(QDBusMessage)));
    // Cleared, so that later Response signals are ignored and registerKey accepts calls again.
    answer_ = nullptr;
    waitingOn_.clear();
    return answer;
}

void PortalHotKeys::closeSession(const QString& session) {
    if (session.isEmpty()) return;
    bus_.call(QDBusMessage::createMethodCall(kService, session, kSession, QStringLiteral("Close")),
              QDBus::Block, kCallMs);
}

void PortalHotKeys::closeParked() {
    if (!parked_) return;
    const QString session = parked_->session;
    parked_.reset();
    closeSession(session);
}

bool PortalHotKeys::registerKey(int id, std::uint32_t virtualKey) {
    const QString name = keysymName(virtualKey);
    // A non-null answer_ means a request is still waiting in its nested event loop; a call
    // arriving from that loop is refused rather than overwriting answer_ and waitingOn_.
    if (bound_.contains(id) || name.isEmpty() || answer_) return false;
    for (const Binding& b : std::as_const(bound_))
        if (b.key == virtualKey) return false;
    // A binding parked by unregisterKey in this same event-loop turn is taken back whole, so
    // re-registering the same key needs no new session.
    if (parked_ && parked_->key == virtualKey) {
        bound_.insert(id, *parked_);
        notes_.insert(id, parked_->note);
        parked_.reset();
        return true;
    }
    // A parked binding for another key is closed now instead of on the next turn.
    closeParked();
    return bind(id, virtualKey, name);
}

bool PortalHotKeys::bind(int id, std::uint32_t key, const QString& name) {
    notes_.remove(id);
    // The session handle comes in the Response's results, not in the method's reply.
    const Answer created = request(QStringLiteral("CreateSession"), {},
                                   {{QStringLiteral("session_handle_token"), token()}});
    const QString session = text(created.results.value(QStringLiteral("session_handle")));
    if (created.kind != Answer::Kind::Replied || created.code != 0 || session.isEmpty()) {
        notes_.insert(id, failed(QStringLiteral("The desktop portal opened no session for the hot "
                                                "key %1.")
                                     .arg(name),
                                 QStringLiteral("桌面门户没有为热键 %1 建立会话。").arg(name)));
        return false;
    }

    const PortalShortcut wanted{
        kShortcutId,
        {{QStringLiteral("description"), QStringLiteral("Zenrun: change line")},
         {QStringLiteral("preferred_trigger"), name}}};
    // Arguments are the session path, the list with the one wanted shortcut, and an empty parent
    // window.
    const Answer bound = request(QStringLiteral("BindShortcuts"),
                                 {QVariant::fromValue(QDBusObjectPath(session)),
                                  QVariant::fromValue(QList<PortalShortcut>{wanted}), QString()},
                                 {});
    QString trigger;
    bool ours = false;
    // The shortcut counts as bound only if the answer lists our id; its trigger_description is how
    // the desktop names the keys it chose.
    if (bound.kind == Answer::Kind::Replied && bound.code == 0) {
        const auto shortcuts =
            qdbus_cast<QList<PortalShortcut>>(bound.results.value(QStringLiteral("shortcuts")));
        for (const PortalShortcut& s : shortcuts) {
            if (s.id != kShortcutId) continue;
            ours = true;
            trigger = s.properties.value(QStringLiteral("trigger_description")).toString();
        }
    }
    // The session is closed so that no unused session stays open; the note tells a timeout, code 1
    // (cancelled on the desktop), and any other failure apart.
    if (!ours) {
        closeSession(session);
        if (bound.kind == Answer::Kind::NoAnswer)
            notes_.insert(id,
                          failed(QStringLiteral("The desktop did not answer in time: the hot "
                                                "key %1 is not in force.")
                                     .arg(name),
                                 QStringLiteral("桌面没有及时回答：热键 %1 未生效。").arg(name)));
        else if (bound.kind == Answer::Kind::Replied && bound.code == 1)
            notes_.insert(
                id, failed(QStringLiteral("The hot key %1 was declined on the desktop.").arg(name),
                           QStringLiteral("热键 %1 在桌面上被拒绝。").arg(name)));
        else
            notes_.insert(id,
                          failed(QStringLiteral("The desktop refused the hot key %1.").arg(name),
                                 QStringLiteral("桌面拒绝了热键 %1。").arg(name)));
        return false;
    }
    // Asking for F9 and getting back f9 (equal ignoring case) reports f9 as in force; getting back
    // Ctrl+F9 reports both names.
    const HotKeyNote note =
        trigger.isEmpty() || trigger.compare(name, Qt::CaseInsensitive) == 0
            ? hotKeyInForce(trigger.isEmpty() ? name : trigger)
            : HotKeyNote{true,
                         QStringLiteral("The desktop set the hot key to %1 (asked for: %2).")
                             .arg(trigger, name),
                         QStringLiteral("桌面把热键设为 %1（所选为 %2）。").arg(trigger, name)};
    bound_.insert(id, {session, key, note});
    notes_.insert(id, note);
    return true;
}

bool PortalHotKeys::unregisterKey(int id) {
    notes_.remove(id);
    const auto it = bound_.find(id);
    if (it == bound_.end()) return false;
    closeParked();
    // At most one binding is parked at a time; its session stays open until the next event-loop
    // turn closes it.
    parked_ = *it;
    bound_.erase(it);
    QTimer::singleShot(0, this, [this] { closeParked(); });
    return true;
}

void PortalHotKeys::activated(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    const QString session = text(args.value(0));
    // Only bound sessions are searched, so presses from a parked session are ignored.
    if (args.value(1).toString() != kShortcutId) return;
    for (auto it = bound_.cbegin(); it != bound_.cend(); ++it) {
        if (it->session == session) {
            pressed(it.key());
            return;
        }
    }
}

}  // namespace zenrun
