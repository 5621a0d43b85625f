#include "helperclient/helperlink.h"

#include <QCoreApplication>
#include <QThread>

#include "helper1proxy.h"
#include "helperapi/helperwire.h"
#include "helperclient/helperwaits.h"
#include "platform/notices.h"

namespace zenrun {

namespace {
// The bus's own time-out comes well after ours: the decision is HelperWaits's.
constexpr int kBusTimeoutMs = HelperWaits::kAskingLimitMs + 2 * HelperWaits::kAnswerMs + 60000;

std::unique_ptr<Helper1Proxy> proxy(const QDBusConnection& bus, int timeoutMs) {
    auto p = std::make_unique<Helper1Proxy>(QString::fromLatin1(helperbus::kService),
                                            QString::fromLatin1(helperbus::kPath), bus);
    p->setTimeout(timeoutMs);
    return p;
}

bool onUiThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}
}  // namespace

HelperLink::HelperLink(QDBusConnection connection, std::shared_ptr<ServiceNotices> notices)
    : connection_((helperbus::registerTypes(), std::move(connection))),
      notices_(std::move(notices)),
      reads_(proxy(connection_, kBusTimeoutMs)),
      checks_(proxy(connection_, HelperWaits::kAnswerMs)),
      waits_(std::make_unique<HelperWaits>(*reads_, *checks_, notices_)) {}

// A clean end is the assembly's to say (endClient): a destructor may never run.
HelperLink::~HelperLink() = default;

QString HelperLink::unreachableText() const {
    return notices_->text(
        QStringLiteral("Cannot reach the Zenrun service (zenrun-helperd): not installed or not "
                       "running; nothing was changed"),
        QStringLiteral("无法连接到 Zenrun 服务（zenrun-helperd）：服务未安装或未运行，未做任何更改"));
}

QString HelperLink::notAnsweringText() const {
    return notices_->text(
        QStringLiteral("The Zenrun service (zenrun-helperd) is not answering; please try again "
                       "later"),
        QStringLiteral("Zenrun 服务（zenrun-helperd）没有响应，请稍后再试"));
}

QString HelperLink::notAuthorizedText() const {
    return notices_->text(
        QStringLiteral("Not authorised: the system refused this change; nothing was changed"),
        QStringLiteral("没有权限：系统拒绝了这项更改，未做任何更改"));
}

QDBusMessage HelperLink::methodCall(const QString& method) const {
    return QDBusMessage::createMethodCall(QString::fromLatin1(helperbus::kService),
                                          QString::fromLatin1(helperbus::kPath),
                                          QString::fromLatin1(helperbus::kInterface), method);
}

void HelperLink::endClient() {
    if (ended_ || !connection_.isConnected()) return;
    ended_ = true;
    QDBusMessage stop = methodCall(QStringLiteral("StopClient"));
    stop.setAutoStartService(false);
    connection_.send(stop);
    // Messages of one connection arrive in order: once the bus answered a later one, the
    // helper's copy is queued ahead of the notice that this client left.
    const QDBusMessage id = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    connection_.call(id, QDBus::Block, 2000);
}

void HelperLink::cancelWaits() const {
    if (waits_->cancel() == 0) return;
    QDBusMessage drop = methodCall(QStringLiteral("CancelPending"));
    drop.setAutoStartService(false);
    connection_.send(drop);
}

HelperLink::Answer HelperLink::problem(Problem p, const QString& text) const {
    tell(text);
    return {p, {}, text};
}

HelperLink::Answer HelperLink::call(const Send& send, int patienceMs) const {
    return answer([&] { return send(*reads_); }, false, patienceMs);
}

HelperLink::Answer HelperLink::change(const QString& method, const QList<QVariant>& args,
                                      int patienceMs) const {
    QDBusMessage msg = methodCall(method);
    msg.setArguments(args);
    // polkit may ask the user; the helper says so by the flag.
    msg.setInteractiveAuthorizationAllowed(true);
    return answer([&] { return connection_.asyncCall(msg, kBusTimeoutMs); }, true, patienceMs);
}

HelperLink::Answer HelperLink::answer(const std::function<QDBusPendingCall()>& send, bool change,
                                      int patienceMs) const {
    if (!connection_.isConnected()) return problem(Problem::Unreachable, unreachableText());
    // After a call the helper left unanswered, the next ones do not wait for it again.
    if (!waits_->mayCall()) return problem(Problem::NotAnswering, notAnsweringText());
    const HelperWaits::Result r = waits_->call(send, change, patienceMs);
    if (r.end == HelperWaits::End::Cancelled) return {Problem::Cancelled, {}, {}};
    if (r.end == HelperWaits::End::Silent) {
        waits_->silenced();
        return problem(Problem::NotAnswering, notAnsweringText());
    }
    if (r.reply.type() == QDBusMessage::ReplyMessage)
        return {Problem::None, r.reply.arguments(), {}};
    return failed(r.reply);
}

HelperLink::Answer HelperLink::failed(const QDBusMessage& reply) const {
    const QString name = reply.errorName();
    if (name == QLatin1String(helperbus::kNotAuthorized))
        return problem(Problem::NotAuthorized, notAuthorizedText());
    // The helper would not take a value: the call's own failure, worded by its caller.
    if (name.startsWith(QLatin1String("org.zenrun.Helper1.Error.")))
        return {Problem::Refused, {}, reply.errorMessage()};
    // No such service, a bus that went away, a policy that denies us.
    return problem(Problem::Unreachable, unreachableText());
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
    return call([](Helper1Proxy& h) { return h.Version(); }).ok();
}

}  // namespace zenrun
