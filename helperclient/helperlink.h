#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QDBusPendingCall>
#include <QVariant>
#include <functional>
#include <memory>

class Helper1Proxy;

namespace zenrun {

class HelperWaits;
class ServiceNotices;

// The client's end of the system bus to zenrun-helperd. Every call is one of the generated
// proxy's typed methods; the answer is its reply or, when the call failed, what went wrong,
// already worded for the user and told to them where it is the helper's absence, its silence
// or a refusal of the system.
class HelperLink {
public:
    enum class Problem { None, Unreachable, NotAnswering, NotAuthorized, Refused, Cancelled };
    struct Answer {
        Problem problem = Problem::None;
        QList<QVariant> values;
        QString text;  // worded for the user when problem != None (empty when cancelled)
        bool ok() const { return problem == Problem::None; }
        // The call's one answer as its type (every method of the interface has at most one);
        // a default value when the call failed.
        template <class T>
        T value() const {
            return values.isEmpty() ? T() : qdbus_cast<T>(values.constFirst());
        }
    };

    // `connection` is the system bus (DBUS_SYSTEM_BUS_ADDRESS where set).
    HelperLink(QDBusConnection connection, std::shared_ptr<ServiceNotices> notices);
    ~HelperLink();
    HelperLink(const HelperLink&) = delete;
    HelperLink& operator=(const HelperLink&) = delete;

    // A read: `send` makes the call on the generated proxy it is handed. On the user-interface
    // thread the wait keeps the window usable; on any other thread it blocks that thread only.
    // `patienceMs` is how long the helper itself was asked to take (an echo's time-out), added
    // to the usual wait.
    using Send = std::function<QDBusPendingCall(Helper1Proxy&)>;
    Answer call(const Send& send, int patienceMs = 0) const;
    // A change, which polkit may ask the user to confirm: the call carries the flag that lets
    // it, which Qt 6.4's generated proxies cannot set, so it is named here (a method of
    // Helper1Proxy, with the arguments its XML gives it). It may wait while polkit asks.
    Answer change(const QString& method, const QList<QVariant>& args, int patienceMs = 0) const;
    // Answers when the helper is there; tells the user otherwise.
    bool probe() const;
    // Ends the waits under way at once (their calls answer Cancelled) and has the helper drop
    // what of them still waits on polkit: the user pressed Disconnect.
    void cancelWaits() const;
    // The client ends cleanly: the helper keeps the DNS servers it set (the user's choice) and
    // undoes the rest. Once; it never waits on a helper that does not answer.
    void endClient();

    QDBusConnection connection() const { return connection_; }
    ServiceNotices& notices() const { return *notices_; }

    // The worded texts, for callers that show them their own way.
    QString unreachableText() const;
    QString notAnsweringText() const;
    QString notAuthorizedText() const;

private:
    Answer failed(const QDBusMessage& reply) const;
    Answer problem(Problem p, const QString& text) const;  // told to the user
    void tell(const QString& text) const;
    QDBusMessage methodCall(const QString& method) const;

    QDBusConnection connection_;
    std::shared_ptr<ServiceNotices> notices_;
    Answer answer(const std::function<QDBusPendingCall()>& send, bool change,
                  int patienceMs) const;

    std::unique_ptr<Helper1Proxy> reads_;
    std::unique_ptr<Helper1Proxy> checks_;  // whether a silent helper answers again
    std::unique_ptr<HelperWaits> waits_;
    bool ended_ = false;
};

}  // namespace zenrun
