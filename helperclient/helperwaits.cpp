/*
 * Waits for zenrun-helperd's replies in two ways. On the thread that owns this object it runs a
 * nested QEventLoop, so the window stays live and cancel() can end the wait; any other thread
 * polls the pending call with short sleeps. The user-interface waits are kept in waiting_, and the
 * Authorizing signal feeds asking_ and newsAt_, which stretch a change's wait while polkit asks.
 * mayCall and silenced share silent_ and check_ under mutex_: after one unanswered call, calls are
 * refused until a Version echo through the checker gets a real reply.
 */
#include "helperclient/helperwaits.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "helper1proxy.h"
#include "helperapi/helperwire.h"
#include "platform/notices.h"

namespace zenrun {

namespace {
constexpr int kCheckEveryMs = 200;
// How often a worker thread, which has no event loop of its own, looks whether its answer came.
constexpr int kWorkerLookMs = 1;
}  // namespace

HelperWaits::HelperWaits(Helper1Proxy& helper, Helper1Proxy& check,
                         std::shared_ptr<ServiceNotices> notices)
    : checker_(check), notices_(std::move(notices)) {
    clock_.start();
    connect(&helper, &Helper1Proxy::Authorizing, this, &HelperWaits::authorizing);
    connect(&helper, &Helper1Proxy::NameServersRestored, this,
            &HelperWaits::nameServersRestored);
}

HelperWaits::~HelperWaits() = default;

// Only the bus's no-reply and time-out errors count as silence; any other error is an answer and
// goes back to the caller as it came.
bool HelperWaits::silentReply(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage) return false;
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
           name == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

HelperWaits::Result HelperWaits::call(const std::function<QDBusPendingCall()>& send, bool change,
                                      int patienceMs) {
    // The nested loop needs a QCoreApplication and this object's own thread. Anywhere else no
    // events can run, so the wait gets a fixed limit: a change's full polkit limit or kAnswerMs,
    // plus the patience.
    if (QCoreApplication::instance() && QThread::currentThread() == thread())
        return waitHere(send(), change, patienceMs);
    // A worker's call (an echo) is a read: polkit is never asked for it.
    return waitAway(send(), (change ? kAskingLimitMs : kAnswerMs) + patienceMs);
}

HelperWaits::Result HelperWaits::waitAway(const QDBusPendingCall& pending, int limitMs) {
    // The bus's thread completes the call; this thread only looks.
    QElapsedTimer waited;
    waited.start();
    // A call that finishes only after limitMs is abandoned as silent.
    while (!pending.isFinished()) {
        if (waited.elapsed() >= limitMs) return {End::Silent, {}};
        QThread::msleep(kWorkerLookMs);
    }
    const QDBusMessage reply = pending.reply();
    return {silentReply(reply) ? End::Silent : End::Answered, reply};
}

HelperWaits::Result HelperWaits::waitHere(const QDBusPendingCall& pending, bool change,
                                          int patienceMs) {
    // Example: a change with patienceMs 0 may wait up to 180000 ms, but while polkit is not asking
    // it quits after 10000 ms without news; a plain call has 10000 ms for both limits.
    const qint64 quietLimit = kAnswerMs + patienceMs;
    const qint64 limit = (change ? kAskingLimitMs : kAnswerMs) + patienceMs;
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    Waiting w{&loop, false};
    waiting_.push_back(&w);
    const qint64 start = clock_.elapsed();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock_.elapsed();
        // Quiet is counted from the helper's last word of polkit, not only from the start.
        const qint64 quietFrom = std::max(start, newsAt_);
        const bool asking = change && asking_ > 0;
        // The hard limit always ends the wait; the quiet limit is skipped only for a change while
        // the helper says polkit is asking.
        if (now - start >= limit || (!asking && now - quietFrom >= quietLimit)) loop.quit();
    });
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    check.start(kCheckEveryMs);
    if (!watcher.isFinished()) loop.exec();
    std::erase(waiting_, &w);
    if (waiting_.empty()) asking_ = 0;  // every question of ours has been settled
    if (w.cancelled) return {End::Cancelled, {}};
    // A finished call is judged by its reply even if the timer quit the loop in the same turn;
    // only an unfinished one falls through as silent.
    if (watcher.isFinished()) {
        const QDBusMessage reply = watcher.reply();
        return {silentReply(reply) ? End::Silent : End::Answered, reply};
    }
    return {End::Silent, {}};
}

// Each marked wait returns Cancelled from its own waitHere once control unwinds back to its exec.
int HelperWaits::cancel() {
    for (Waiting* w : waiting_) {
        w->cancelled = true;
        w->loop->exit();
    }
    return static_cast<int>(waiting_.size());
}

bool HelperWaits::mayCall() {
    QMutexLocker lock(&mutex_);
    if (!silent_) return true;
    // While the echo is still out, calls fail at once without waiting for it.
    if (!check_ || !check_->isFinished()) return false;
    if (!silentReply(check_->reply())) {
        // It answers again (or is gone, which the call itself will say).
        silent_ = false;
        check_.reset();
        return true;
    }
    // Still silent: another echo is sent, and this call is refused.
    check_ = checker_.Version();
    return false;
}

void HelperWaits::silenced() {
    QMutexLocker lock(&mutex_);
    if (silent_) return;
    silent_ = true;
    // Only the first silence sends an echo; further silences while silent send none.
    check_ = checker_.Version();
}

void HelperWaits::authorizing(bool asking) {
    // Counts open polkit questions, never below zero, and either kind of news restarts the quiet
    // limit from now.
    if (asking)
        ++asking_;
    else
        asking_ = std::max(0, asking_ - 1);
    newsAt_ = clock_.elapsed();
}

void HelperWaits::nameServersRestored(const QString& adapter, const QStringList& servers) {
    const ServiceNotices& n = *notices_;
    const QString list = servers.isEmpty() ? n.text(QStringLiteral("the system's own"),
                                                    QStringLiteral("系统原有设置"))
                                           : servers.join(QStringLiteral(", "));
    n.news(n.text(QStringLiteral("The Zenrun service put back the DNS servers of %1: %2"),
                  QStringLiteral("Zenrun 服务已恢复 %1 的 DNS 服务器：%2"))
               .arg(adapter, list));
}

}  // namespace zenrun
