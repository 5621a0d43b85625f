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
// (helperapi/org.zenrun.Helper1.xml). Every changing call is put to the authorizer (polkit)
// first and answered when it has; every value is checked whoever asks. Each client's changes are recorded and
// undone when the client leaves the bus without ending cleanly.
class HelperService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zenrun.Helper1")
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

public slots:
    QString Version();

    // Routes
    QList<zenrun::Ipv4Route> GetRouteTable();
    int GetInterfaceFor(uint gateway);
    QList<int> AddRoutes(const QList<zenrun::Ipv4Route>& routes);
    QList<int> DeleteRoutes(const QList<zenrun::Ipv4Route>& routes);

    // Dial-up (helperdialup.cpp)
    // A failure answers its code, the service's text (English, for logs) and its reason
    // (RasReason), which the client words in the user's language.
    int WriteEntry(const QString& name, const zenrun::RasEntry& entry, QString& status,
                   int& reason);
    int SetEntryCredentials(const QString& name, const QString& user, const QString& password,
                            QString& status, int& reason);
    int GetEntryNameStatus(const QString& name);
    QString GetEntryServer(const QString& name);
    int GetDialParams(const QString& name, QString& user, QString& password, QString& status,
                      int& reason);
    int Dial(const QString& name, int& handle, QString& status, int& reason);
    // Whether a dial can start here at all (kernel PPP, pppd, pptp or xl2tpd): a read.
    int CheckDialUp(bool l2tp, QString& status, int& reason);
    ushort GetLinkState(int handle);
    ushort HangUp(int handle, int waitMs, int pollMs);
    int DeleteEntry(const QString& name, QString& status, int& reason);
    QString GetConnection(int& handle);
    bool GetProjection(int handle, QString& client, QString& server, QString& interfaceName);
    qulonglong GetCounters(int handle, qulonglong& received);

    // DNS
    QList<zenrun::NetAdapter> ListAdapters();
    QStringList GetNameServers(const QString& adapter);
    QStringList GetLeaseNameServers(const QString& adapter);
    void SetNameServers(const QString& adapter, const QStringList& servers);
    void RestoreNameServers(const QString& adapter);

    // The L2TP daemon, its repair and the dial-up parameter (helperdialup.cpp)
    QString GetDialUpHost(QString& marker, QStringList& services, bool& installed);
    void StopDialUpHost(qlonglong pid);
    void StartService(const QString& name);
    bool GetDialUpParametersKey();
    void AddDialUpParametersKey();
    bool GetDialUpParameter(const QString& name, int& value);
    void SetDialUpParameter(const QString& name, int value);

    // ICMP echo with the helper's raw socket, for a user the datagram socket is closed to.
    int Echo(const QString& address, int payloadBytes, int ttl, int timeoutMs, int& rttMs);

    // The client ends cleanly: the DNS servers it set stay set; the rest is undone as usual.
    void StopClient();
    // The caller no longer waits for its calls under way: what of them still waits on polkit
    // is refused when polkit answers, not done.
    void CancelPending();

signals:
    void StateChanged(int handle, ushort state, const QString& reason);
    void LinkEnded(int handle);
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
    bool ownsLink(const QString& client, int handle) const;
    void emitTo(const QString& client, const QString& name, const QList<QVariant>& args);
    void clientGone(const QString& client);
    void undo(const QString& client, ClientChanges& c);
    void restoreDns(const std::map<QString, QStringList>& before);
    // An adapter's servers as they were before any client still on the bus changed them.
    QStringList serversBefore(const QString& client, const QString& adapter);
    bool anyLink() const;
    // The reply of a call that answers (code, status, reason).
    QDBusMessage coded(const QDBusMessage& call, int code) const;
    void armIdleExit();
    std::vector<Ipv4Route> currentTable();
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
