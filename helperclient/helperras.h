#pragma once

#include <QObject>
#include <memory>

#include "helperclient/helperlink.h"
#include "platform/ras.h"

namespace zenrun {

// Dial-up through zenrun-helperd, which hosts the pppd dial-up service as root. The entry, the
// dial, the hang-up and the queries are calls; the dial's progress arrives as the helper's
// StateChanged signal and a dropped link as LinkEnded, both on the user-interface thread, so
// connectState() and onLinkEnded behave as with the service in this process.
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

private slots:
    void stateChanged(int handle, ushort state, const QString& reason);
    void linkEnded(int handle);

private:
    int codeAndStatus(const QString& method, const QList<QVariant>& args);
    int failed(const HelperLink::Answer& a);
    bool counters(std::uint64_t& tx, std::uint64_t& rx);

    const HelperLink& link_;
    std::uint16_t state_ = kRasDisconnected;
    int latest_ = 0;
    int watched_ = 0;
    std::uint64_t xmited_ = 0, rcved_ = 0;
    std::uint64_t baseTx_ = 0, baseRx_ = 0;
    int baseOf_ = 0;  // the link the bases belong to
};

}  // namespace zenrun
