#include "helper/helperservice.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <utility>

#include "helper1adaptor.h"
#include "platform/clock.h"
#include "platform/icmp.h"
#include "platform/registry.h"
#include "platform/routerecord.h"
#include "platform/services.h"

namespace zenrun {

using namespace helperbus;

HelperService::HelperService(HostedServices hosted, std::unique_ptr<Authorizer> authorizer,
                             QDBusConnection bus, const QString& recordPath, int idleExitMs)
    : h_(std::move(hosted)),
      bus_(std::move(bus)),
      authorizer_(std::move(authorizer)),
      record_(recordPath),
      watcher_(std::make_unique<QDBusServiceWatcher>()),
      idle_(std::make_unique<QTimer>()),
      echoes_(std::make_unique<QThreadPool>()) {
    // Owned by this object: the bus hands it the calls of org.zenrun.Helper1.
    new Helper1Adaptor(this);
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
        linkState(handle, state, reason);
    };
    h_.ras->onLinkEnded = [this](int handle) { linkEnded(handle); };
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

QString HelperService::Version() {
    caller();
    return QString::fromLatin1(kVersion);
}

void HelperService::StopClient() {
    record_.of(caller()).keepDns = true;
    record_.save();
}

}  // namespace zenrun
