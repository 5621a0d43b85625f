#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "helper/clientrecord.h"
#include "helper/guards.h"
#include "helper/authorizer.h"
#include "helperapi/helperwire.h"
#include "platform/dns.h"
#include "platform/iphelper.h"
#include "platform/ras.h"

class QDBusServiceWatcher;
class QThreadPool;
class QTimer;

namespace zenrun {

class Clock;
class Icmp;
class Registry;
class Services;

// The privileged services the client may ask for: the system's own in the helper, simulated
// ones in tests.
struct HostedServices {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<IpHelper> routes;
    std::unique_ptr<Ras> ras;
    std::unique_ptr<AdapterDns> dns;
    std::unique_ptr<Services> services;
    std::unique_ptr<Registry> machine;  // the dial-up parameters key
    std::unique_ptr<Icmp> icmp;         // must be safe to call from many threads at once
};

// The object /org/zenrun/Helper1 on the system bus, interface org.zenrun.Helper1
// (helperapi/org.zenrun.Helper1.xml; its adaptor is generated). Every changing call is put to
// the authorizer (polkit) first and answered when it has, but for a client taking back its own
// routes; every value is checked whoever asks. Each client's changes are recorded and undone
// when the client leaves the bus without ending cleanly. A client's links have objects of
// their own, whose signals go to that client alone.
class HelperService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    HelperService(HostedServices hosted, std::unique_ptr<Authorizer> authorizer,
                  QDBusConnection bus, const QString& recordPath, int idleExitMs);
    ~HelperService() override;

    // Undoes what a helper that was killed left behind (routes, DNS, peers files, links).
    void cleanUpLeftovers();
    // The service is being stopped (systemctl stop, the package's removal): every client's
    // links, peers files, routes and DNS are undone now, since nothing may be left for a next
    // start that might never come.
    void undoAll();

    // The calls of org.zenrun.Helper1, as the generated adaptor hands them over. A call that
    // is refused or answered later returns a value nobody reads.
    QString Version();

    // Routes (helperroutes.cpp): plans and tables travel as a RouteBlock's bytes, the failed ones
    // as RouteFailures' bytes.
    QByteArray GetRouteTable();
    int GetInterfaceFor(uint gateway);
    QByteArray AddRoutes(const QByteArray& routes);
    QByteArray DeleteRoutes(const QByteArray& routes);

    // Dial-up (helperdialup.cpp)
    // Whether a dial can start here at all (kernel PPP, pppd, pptp or xl2tpd): a read.
    helperbus::DialAnswer CheckDialUp(bool l2tp);
    helperbus::Dialled Connect(const QVariantMap& request);
    ushort Disconnect(const QDBusObjectPath& link);
    helperbus::LinkCounters GetCounters(const QDBusObjectPath& link);

    // DNS
    QList<zenrun::NetAdapter> ListAdapters();
    QStringList GetNameServers(const QString& adapter);
    QStringList GetLeaseNameServers(const QString& adapter);
    void SetNameServers(const QString& adapter, const QStringList& servers);
    void RestoreNameServers(const QString& adapter);

    // The L2TP daemon, its repair and the machine-wide preparation (helperdialuphost.cpp)
    helperbus::DialUpHostState GetDialUpHost();
    bool PrepareL2tp(bool prohibitIpSec);
    void RepairDialUp(qlonglong pid);

    // ICMP echo with the helper's raw socket, for a user the datagram socket is closed to.
    helperbus::EchoAnswer Echo(const QString& address, int payloadBytes, int ttl, int timeoutMs);

    // The client ends cleanly: the DNS servers it set stay set; the rest is undone as usual.
    void StopClient();
    // The caller no longer waits for its calls under way: what of them still waits on polkit
    // is refused when polkit answers, not done.
    void CancelPending();

signals:
    // To the caller of a change: polkit is asking the user (true), or has answered (false).
    void Authorizing(bool asking);
    // To every client: the helper put an adapter's DNS servers back as they were before a
    // client changed them (the client vanished, or the helper is being stopped).
    void NameServersRestored(const QString& adapter, const QStringList& servers);

private:
    // The caller of the call being handled, watched from its first call on.
    QString caller();
    // Runs `work` once polkit allows `action` for the caller; the reply is `work`'s. The call
    // is answered later: the helper keeps serving others meanwhile.
    void authorized(const char* action, std::function<QDBusMessage(const QDBusMessage&)> work);
    void refuse(const char* error, const QString& why);
    QDBusMessage refusal(const QDBusMessage& call, const char* error, const QString& why) const;
    bool ownsEntry(const QString& client, const QString& name) const;
    // The caller's link of that object; 0 when it has none there.
    int linkOf(const QString& client, const QDBusObjectPath& link) const;
    // Who dialled a link, and the entry it dialled; empty when nobody.
    std::pair<QString, QString> ownerOf(int handle) const;
    void emitTo(const QString& client, const QString& name, const QList<QVariant>& args);
    void emitLink(const QString& client, const QString& entry, const QString& name,
                  const QList<QVariant>& args);
    void linkState(int handle, std::uint16_t state, const QString& reason);
    void linkEnded(int handle);
    void removeEntry(ClientChanges& c, const QString& name);
    void clientGone(const QString& client);
    void undo(const QString& client, ClientChanges& c);
    void restoreDns(const std::map<QString, QStringList>& before);
    // An adapter's servers as they were before any client still on the bus changed them.
    QStringList serversBefore(const QString& client, const QString& adapter);
    bool anyLink() const;
    helperbus::DialAnswer answer(int code) const;
    void armIdleExit();
    std::vector<Ipv4Route> currentTable();
    // The routes of a block, refused as a call when over the cap or torn.
    std::optional<std::vector<Ipv4Route>> plan(const helperbus::RouteBlock& block);
    // An adapter's servers by one of the DNS service's two lists, refused or failed as a call.
    QStringList readServers(const QString& adapter,
                            QStringList (AdapterDns::*list)(const QString&));

    HostedServices h_;
    QDBusConnection bus_;
    std::unique_ptr<Authorizer> authorizer_;
    ChangeRecord record_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    std::unique_ptr<QTimer> idle_;
    std::unique_ptr<QThreadPool> echoes_;
    std::map<QString, guard::Rate> echoRate_;
    std::map<QString, std::shared_ptr<std::atomic<int>>> echoWaiting_;
    std::map<QString, int> cancels_;  // each client's CancelPending calls so far
    enum class Asking { Pending, Told, Answered };
    static constexpr int kAskingNoticeMs = 500;
};

}  // namespace zenrun
