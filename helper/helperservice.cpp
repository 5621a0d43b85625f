#include "helper/helperservice.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/clock.h"
#include "platform/os/dialup/pppdras.h"
#include "platform/os/dialup/procservices.h"
#include "platform/os/net/linuxicmp.h"
#include "platform/regstore.h"
#include "platform/routerecord.h"

namespace zenrun {

using namespace helperbus;

HelperService::HelperService(HostedServices hosted, QDBusConnection bus,
                             const QString& recordPath, int idleExitMs)
    : h_(std::move(hosted)),
      bus_(std::move(bus)),
      polkit_(bus_),
      record_(recordPath),
      watcher_(std::make_unique<QDBusServiceWatcher>()),
      idle_(std::make_unique<QTimer>()),
      echoes_(std::make_unique<QThreadPool>()) {
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& name) { clientGone(name); });
    idle_->setSingleShot(true);
    idle_->setInterval(idleExitMs);
    connect(idle_.get(), &QTimer::timeout, this, [this] {
        if (record_.clients().empty() && !anyLink()) QCoreApplication::quit();
    });
    // An echo waits on its own thread; the callers' caps bound how many wait at once.
    echoes_->setMaxThreadCount(4 * kMaxEchoesWaiting);
    h_.ras->onStateChanged = [this](int handle, std::uint16_t state, const QString& reason) {
        for (const auto& [client, c] : record_.clients())
            if (c.links.count(handle))
                emitTo(client, QStringLiteral("StateChanged"),
                       {handle, QVariant::fromValue(static_cast<ushort>(state)), reason});
    };
    h_.ras->onLinkEnded = [this](int handle) {
        for (auto& [client, c] : record_.clients())
            if (c.links.count(handle)) emitTo(client, QStringLiteral("LinkEnded"), {handle});
        for (const auto& [client, c] : record_.clients())
            if (c.links.count(handle)) record_.of(client).links.erase(handle);
        armIdleExit();
    };
    armIdleExit();
}

HelperService::~HelperService() {
    echoes_->waitForDone();
}

void HelperService::cleanUpLeftovers() {
    const ChangeRecord::Leftovers left = record_.load();
    if (!left.routes.empty()) {
        const std::vector<Ipv4Route> table = currentTable();
        const RouteSet inTable(table.begin(), table.end());
        std::vector<Ipv4Route> present;
        for (const Ipv4Route& r : left.routes)
            if (inTable.count(r)) present.push_back(r);
        if (!present.empty()) h_.routes->deleteRoutes(present);
    }
    restoreDns(left.dnsBefore);
    // Links dialled and peers files written by a helper (or a root client) that was killed.
    h_.ras->cleanupLeftovers();
    record_.save();
}

void HelperService::undoAll() {
    QStringList clients;
    for (const auto& entry : record_.clients()) clients << entry.first;
    for (const QString& client : clients) {
        qInfo("zenrun-helperd: stopping; undoing what %s left changed", qPrintable(client));
        watcher_->removeWatchedService(client);
        undo(client, record_.of(client));
        record_.forget(client);
    }
    echoRate_.clear();
    echoWaiting_.clear();
    record_.save();
    // The clients hear of the DNS servers put back before this process ends: the bus has the
    // signals once it answered a later message of this connection.
    bus_.interface()->isServiceRegistered(QString::fromLatin1(kService));
}

// --- Plumbing

QString HelperService::caller() {
    const QString who = message().service();
    if (!record_.has(who)) {
        record_.of(who);
        watcher_->addWatchedService(who);
        idle_->stop();
        // Gone before the watch began: no notice would come.
        if (!bus_.interface()->isServiceRegistered(who).value()) {
            QTimer::singleShot(0, this, [this, who] { clientGone(who); });
        }
    }
    return who;
}

QDBusMessage HelperService::refusal(const QDBusMessage& call, const char* error,
                                    const QString& why) const {
    return call.createErrorReply(QString::fromLatin1(error), why);
}

void HelperService::refuse(const char* error, const QString& why) {
    sendErrorReply(QString::fromLatin1(error), why);
}

void HelperService::authorized(const char* action,
                               std::function<QDBusMessage(const QDBusMessage&)> work) {
    setDelayedReply(true);
    const QDBusMessage call = message();
    const QString who = caller();
    const bool interactive = call.isInteractiveAuthorizationAllowed();
    const int generation = cancels_[who];
    // polkit answers at once unless it asks the user: past a moment the caller is told, so its
    // wait may last as long as the question does, and told again when it is answered.
    auto asking = std::make_shared<Asking>(Asking::Pending);
    if (interactive)
        QTimer::singleShot(kAskingNoticeMs, this, [this, who, asking] {
            if (*asking != Asking::Pending || !record_.has(who)) return;
            *asking = Asking::Told;
            emitTo(who, QStringLiteral("Authorizing"), {true});
        });
    polkit_.check(
        QString::fromLatin1(action), who, interactive,
        [this, call, who, generation, asking, work = std::move(work)](PolkitCheck::Answer answer) {
            if (*asking == Asking::Told && record_.has(who))
                emitTo(who, QStringLiteral("Authorizing"), {false});
            *asking = Asking::Answered;
            if (answer != PolkitCheck::Answer::Allowed) {
                bus_.send(refusal(call, kNotAuthorized,
                                  answer == PolkitCheck::Answer::Denied
                                      ? QStringLiteral("polkit refused the change")
                                      : QStringLiteral("polkit could not be asked")));
                return;
            }
            // The caller left while polkit thought: nothing of it is done.
            if (!record_.has(who)) return;
            // The caller gave up on it (Disconnect): done later, it would surprise the user.
            if (const auto c = cancels_.find(who); c != cancels_.end() && c->second != generation) {
                bus_.send(refusal(call, kFailed, QStringLiteral("cancelled by the caller")));
                return;
            }
            bus_.send(work(call));
        });
}

void HelperService::CancelPending() {
    ++cancels_[caller()];
}

void HelperService::emitTo(const QString& client, const QString& name,
                           const QList<QVariant>& args) {
    QDBusMessage signal = QDBusMessage::createTargetedSignal(
        client, QString::fromLatin1(kPath), QString::fromLatin1(kInterface), name);
    signal.setArguments(args);
    bus_.send(signal);
}

bool HelperService::anyLink() const {
    for (const auto& [client, c] : record_.clients())
        if (!c.links.empty()) return true;
    return false;
}

void HelperService::armIdleExit() {
    if (record_.clients().empty() && !anyLink())
        idle_->start();
    else
        idle_->stop();
}

void HelperService::clientGone(const QString& client) {
    watcher_->removeWatchedService(client);
    echoRate_.erase(client);
    echoWaiting_.erase(client);
    cancels_.erase(client);
    if (!record_.has(client)) return;
    qInfo("zenrun-helperd: %s left the bus; undoing what it left changed", qPrintable(client));
    undo(client, record_.of(client));
    record_.forget(client);
    record_.save();
    armIdleExit();
}

void HelperService::undo(const QString& client, ClientChanges& c) {
    (void)client;
    // A hang-up waits for pppd while the loop runs on, and a link that ends meanwhile is erased
    // from the client's links: walk a list of our own.
    const auto links = std::exchange(c.links, {});
    for (const auto& [handle, entry] : links) h_.ras->disconnectEx(handle);
    for (const QString& name : c.entries) {
        h_.ras->setEntryName(name);
        h_.ras->deletePhonebook();
    }
    c.entries.clear();
    if (!c.routes.empty()) h_.routes->deleteRoutes(c.routes);
    c.routes.clear();
    if (!c.keepDns) restoreDns(c.dnsBefore);
    c.dnsBefore.clear();
}

std::vector<Ipv4Route> HelperService::currentTable() {
    return h_.routes->routeTable().value_or(std::vector<Ipv4Route>{});
}

QString HelperService::Version() {
    caller();
    return QString::fromLatin1(kVersion);
}

void HelperService::StopClient() {
    record_.of(caller()).keepDns = true;
    record_.save();
}

// --- Routes

QList<Ipv4Route> HelperService::GetRouteTable() {
    caller();
    const auto table = h_.routes->routeTable();
    if (!table) {
        refuse(kFailed, QStringLiteral("the routing table cannot be read"));
        return {};
    }
    return {table->begin(), table->end()};
}

int HelperService::GetInterfaceFor(uint gateway) {
    caller();
    return h_.routes->interfaceFor(gateway).value_or(0);
}

QList<int> HelperService::AddRoutes(const QList<Ipv4Route>& routes) {
    if (routes.size() > kMaxRoutesPerCall) {
        refuse(kLimitExceeded, QStringLiteral("too many routes in one call"));
        return {};
    }
    authorized(kActionConnect, [this, routes](const QDBusMessage& call) {
        const std::vector<Ipv4Route> table = currentTable();
        QList<int> results;
        std::vector<Ipv4Route> taken;
        std::vector<qsizetype> where;
        for (qsizetype i = 0; i < routes.size(); ++i) {
            const bool ok = guard::routeToAdd(routes[i], table).isEmpty();
            results.push_back(ok ? 0 : EINVAL);
            if (ok) {
                taken.push_back(routes[i]);
                where.push_back(i);
            }
        }
        if (!taken.empty()) {
            // Written first: a helper killed among the additions still knows them.
            if (!record_.save(taken))
                return refusal(call, kFailed, QStringLiteral("the change record cannot be kept"));
            const std::vector<int> done = h_.routes->addRoutes(taken);
            ClientChanges& c = record_.of(call.service());
            bool all = true;
            for (std::size_t k = 0; k < taken.size(); ++k) {
                const int err = k < done.size() ? done[k] : EIO;
                results[where[k]] = err;
                if (err == 0) c.routes.push_back(taken[k]);
                all = all && err == 0;
            }
            // Written again only when the kernel refused some: the record already says the rest.
            if (!all) record_.save();
        }
        return call.createReply(QVariant::fromValue(results));
    });
    return {};
}

QList<int> HelperService::DeleteRoutes(const QList<Ipv4Route>& routes) {
    if (routes.size() > kMaxRoutesPerCall) {
        refuse(kLimitExceeded, QStringLiteral("too many routes in one call"));
        return {};
    }
    authorized(kActionConnect, [this, routes](const QDBusMessage& call) {
        ClientChanges& c = record_.of(call.service());
        // Only what this client added: never the system's routes nor another client's.
        const RouteSet mine(c.routes.begin(), c.routes.end());
        QList<int> results;
        std::vector<Ipv4Route> ours;
        std::vector<qsizetype> where;
        for (qsizetype i = 0; i < routes.size(); ++i) {
            const bool owned = mine.count(routes[i]) != 0;
            results.push_back(owned ? 0 : EPERM);
            if (owned) {
                ours.push_back(routes[i]);
                where.push_back(i);
            }
        }
        const std::vector<int> done = h_.routes->deleteRoutes(ours);
        RouteSet gone;
        for (std::size_t k = 0; k < ours.size(); ++k) {
            const int err = k < done.size() ? done[k] : EIO;
            results[where[k]] = err;
            if (err == 0 || err == ESRCH) gone.insert(ours[k]);
        }
        std::erase_if(c.routes, [&](const Ipv4Route& r) { return gone.count(r) != 0; });
        record_.save();
        return call.createReply(QVariant::fromValue(results));
    });
    return {};
}

// --- ICMP

int HelperService::Echo(const QString& address, int payloadBytes, int ttl, int timeoutMs,
                        int& rttMs) {
    rttMs = 0;
    const QString who = caller();
    if (QString why = guard::echo(address, payloadBytes, ttl, timeoutMs); !why.isEmpty()) {
        refuse(kInvalidArgument, why);
        return 0;
    }
    auto& waiting = echoWaiting_[who];
    if (!waiting) waiting = std::make_shared<std::atomic<int>>(0);
    auto rate = echoRate_.try_emplace(who, kMaxEchoesPerSecond).first;
    if (waiting->load() >= kMaxEchoesWaiting || !rate->second.take()) {
        refuse(kLimitExceeded, QStringLiteral("too many echo requests"));
        return 0;
    }
    setDelayedReply(true);
    const QDBusMessage call = message();
    ++*waiting;
    LinuxIcmp* icmp = h_.icmp.get();
    QDBusConnection bus = bus_;
    std::shared_ptr<std::atomic<int>> count = waiting;
    echoes_->start([=]() mutable {
        const EchoReply r = icmp->echo(address, payloadBytes, ttl, timeoutMs);
        --*count;
        bus.send(call.createReply({static_cast<int>(r.status), r.rttMs}));
    });
    return 0;
}

}  // namespace zenrun
