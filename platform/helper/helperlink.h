#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QVariant>
#include <memory>

namespace zenrun {

class ServiceNotices;

// The client's end of the system bus to zenrun-helperd. Every call names its method and
// arguments; the answer is the reply's arguments or, when the call failed, what went wrong,
// already worded for the user and told to them where it is the helper's absence or a refusal
// of the system.
class HelperLink {
public:
    enum class Problem { None, Unreachable, NotAuthorized, Refused };
    struct Answer {
        Problem problem = Problem::None;
        QList<QVariant> values;
        QString text;  // worded for the user when problem != None
        bool ok() const { return problem == Problem::None; }
        QVariant at(int i) const { return i < values.size() ? values.at(i) : QVariant(); }
    };
    // How long a call may wait: a read answers at once; a change may wait for the user to
    // confirm it to polkit, or for a link to be hung up.
    enum class Wait { Read, Change };

    // `connection` is the system bus (DBUS_SYSTEM_BUS_ADDRESS where set).
    HelperLink(QDBusConnection connection, std::shared_ptr<ServiceNotices> notices);
    ~HelperLink();
    HelperLink(const HelperLink&) = delete;
    HelperLink& operator=(const HelperLink&) = delete;

    // On the user-interface thread the wait keeps the window painting; on any other thread it
    // blocks that thread only.
    Answer call(const QString& method, const QList<QVariant>& args = {},
                Wait wait = Wait::Read) const;
    // Answers when the helper is there; tells the user otherwise.
    bool probe() const;

    QDBusConnection connection() const { return connection_; }
    ServiceNotices& notices() const { return *notices_; }

    // The worded texts, for callers that show them their own way.
    QString unreachableText() const;
    QString notAuthorizedText() const;

private:
    Answer failed(const QDBusMessage& reply) const;
    void tell(const QString& text) const;

    QDBusConnection connection_;
    std::shared_ptr<ServiceNotices> notices_;
};

}  // namespace zenrun
