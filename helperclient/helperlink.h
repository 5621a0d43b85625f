#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QVariant>
#include <memory>

namespace zenrun {

class HelperWaits;
class ServiceNotices;

// The client's end of the system bus to zenrun-helperd. Every call names its method and
// arguments; the answer is the reply's arguments or, when the call failed, what went wrong,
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
    // How long a call may wait: a read answers at once; a change may wait for the user to
    // confirm it to polkit, but only while the helper says polkit is asking.
    enum class Wait { Read, Change };

    // `connection` is the system bus (DBUS_SYSTEM_BUS_ADDRESS where set).
    HelperLink(QDBusConnection connection, std::shared_ptr<ServiceNotices> notices);
    ~HelperLink();
    HelperLink(const HelperLink&) = delete;
    HelperLink& operator=(const HelperLink&) = delete;

    // On the user-interface thread the wait keeps the window usable; on any other thread it
    // blocks that thread only. `patienceMs` is how long the helper itself was asked to take
    // (a hang-up's wait), added to the usual wait.
    Answer call(const QString& method, const QList<QVariant>& args = {}, Wait wait = Wait::Read,
                int patienceMs = 0) const;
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
    std::unique_ptr<HelperWaits> waits_;
    bool ended_ = false;
};

}  // namespace zenrun
