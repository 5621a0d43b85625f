#pragma once

#include <QObject>
#include <QVariantMap>
#include <map>
#include <memory>

#include "helperclient/helperlink.h"
#include "platform/ras.h"

class QDBusServiceWatcher;
class HelperLinkProxy;

namespace zenrun {

// Dial-up through zenrun-helperd, which hosts the pppd dial-up service as root, in the shape
// the connect logic drives it. The entry and its credentials stay here until they are stored
// (putDialProps): then one Connect writes, dials and follows the link in the helper, and the
// password never comes back. The dial's progress, the link's addresses and its end arrive as
// the link object's signals, on the user-interface thread, and are kept here: connectState(),
// currentStatusEx(), ipProjection() and onLinkEnded behave as with the service in this
// process without asking the helper. Only the counters and the hang-up are calls.
//
// When the helper cannot be reached or the system refuses, a call fails with
// kServiceUnreachable or kNotAuthorized and statusStr() says so in the user's language.
class HelperRas : public QObject, public Ras {
    Q_OBJECT
public:
    explicit HelperRas(const HelperLink& link);
    ~HelperRas() override;

    int putAllEntryProps(const QString& name) override;
    int putDialProps(const QString& name) override;
    int validateName(const QString& name) override;
    QString phoneNumberOf(const QString& name) override;

    int getDialParams() override;
    int connectEx(int& handle) override;
    int checkDialUp(bool l2tp) override;
    std::uint16_t connectState() const override { return state_; }
    void currentStatusEx(int handle) override;
    void disconnectEx(int handle, int waitMs = 3000, int pollMs = 50) override;
    int deletePhonebook() override;
    Active getConnection() override;
    std::optional<RasProjection> ipProjection(int handle) override;

    void watch(int slot, int handle) override;
    void refreshCounters() override;
    void resetPerfStats() override;
    std::uint64_t bytesXmited() const override { return xmited_; }
    std::uint64_t bytesRcved() const override { return rcved_; }

private:
    // A link asked of the helper, as its object's signals tell it.
    struct Link {
        QString path;
        QString entry;
        std::uint16_t state = 0;
        bool over = false;  // ended, hung up, never dialled, or the helper is gone
        std::optional<RasProjection> projection;
        HelperLinkProxy* proxy = nullptr;  // while followed
    };
    int failed(const HelperLink::Answer& a);
    bool counters(std::uint64_t& tx, std::uint64_t& rx);
    void follow(int handle);
    void unfollow(Link& l);
    void stateChanged(int handle, ushort state, const QString& reason);
    void up(int handle, const QVariantMap& projection);
    void ended(int handle, ushort state);
    void helperGone();

    const HelperLink& link_;
    std::unique_ptr<QDBusServiceWatcher> helperWatch_;
    std::map<QString, RasEntry> entries_;  // written here, not yet dialled or deleted
    std::map<int, Link> links_;
    int nextHandle_ = 0;
    // What the last Connect said of the dial itself, for connectEx to return.
    int dialCode_ = 0;
    int dialled_ = 0;  // the handle of the last Connect that went through
    std::uint16_t state_ = kRasDisconnected;
    int latest_ = 0;
    int watched_ = 0;
    std::uint64_t xmited_ = 0, rcved_ = 0;
    std::uint64_t baseTx_ = 0, baseRx_ = 0;
    int baseOf_ = 0;  // the link the bases belong to
};

}  // namespace zenrun
