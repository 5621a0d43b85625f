#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;
class Helper1Proxy;

namespace zenrun {

class ServiceNotices;

// How the client waits for zenrun-helperd. A call gets an answer within kAnswerMs (plus what
// the helper itself was asked to wait, a hang-up's wait or an echo's time-out); a change waits
// longer, up to kAskingLimitMs, only while the helper says polkit is asking the user. On the
// user-interface thread the window stays usable meanwhile, so Disconnect can end the wait.
// Once a call found the helper silent, further calls fail at once until it answers again.
// Also turns the helper's news into notices: the DNS servers it put back.
class HelperWaits : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnswerMs = 10000;
    // polkit's agent may wait this long for the user's password.
    static constexpr int kAskingLimitMs = 180000;

    enum class End { Answered, Silent, Cancelled };
    struct Result {
        End end = End::Answered;
        QDBusMessage reply;
    };

    // `helper`'s signals are the helper's news; `check` asks whether a silent helper answers
    // again (its time-out is kAnswerMs).
    HelperWaits(Helper1Proxy& helper, Helper1Proxy& check, std::shared_ptr<ServiceNotices> notices);
    ~HelperWaits() override;

    // Makes the call and waits for its reply as described above; any thread.
    Result call(const std::function<QDBusPendingCall()>& send, bool change, int patienceMs);
    // Ends every wait of the user-interface thread under way now, as cancelled; how many.
    int cancel();
    // False while the helper is known to be silent: the call is not sent at all.
    bool mayCall();
    // A call went unanswered: the helper is silent until it answers a check of ours.
    void silenced();
    // True when the reply (or the error) says the helper did not answer in time.
    static bool silentReply(const QDBusMessage& reply);

private slots:
    void authorizing(bool asking);
    void nameServersRestored(const QString& adapter, const QStringList& servers);

private:
    struct Waiting {
        QEventLoop* loop = nullptr;
        bool cancelled = false;
    };
    Result waitHere(const QDBusPendingCall& pending, bool change, int patienceMs);
    Result waitAway(const QDBusPendingCall& pending, int limitMs);

    Helper1Proxy& checker_;
    std::shared_ptr<ServiceNotices> notices_;
    std::vector<Waiting*> waiting_;  // the user-interface thread's waits, innermost last
    int asking_ = 0;                 // polkit questions the helper says are open
    QElapsedTimer clock_;
    qint64 newsAt_ = -1;  // when the helper last said something of polkit
    QMutex mutex_;        // guards silent_ and check_ (echoes call from other threads)
    bool silent_ = false;
    std::optional<QDBusPendingCall> check_;
};

}  // namespace zenrun
