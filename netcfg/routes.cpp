#include "netcfg/routes.h"

#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <cerrno>

#include "core/state/account.h"
#include "core/state/interface.h"
#include "core/state/linestate.h"
#include "core/state/linkstate.h"
#include "core/strings.h"
#include "core/textutil.h"
#include "platform/ipv4.h"
#include "platform/routerecord.h"

namespace zenrun {

namespace {
constexpr int kUnicast = 1;  // RTN_UNICAST

// A lost or late answer leaves open whether the route went in. Keeping it costs at most a
// deletion that finds nothing; dropping it could leave a route behind.
bool mayhaveadded(int result) {
    return result == 0 || result == ETIMEDOUT || result == ENOBUFS || result == EINTR;
}
}  // namespace

void fillroutetype(QComboBox& routeModeCombo, const IniDocument& routeini) {
    routeModeCombo.clear();
    routeModeCombo.addItems(routeini.sections());
    routeModeCombo.setCurrentIndex(routeModeCombo.count() > 0 ? 0 : -1);
}

void fillroutes(RouteList& table, const IniDocument& routeini, const QString& section,
                const QString& gateway) {
    clearrouters(table);
    const QStringList keys = routeini.keys(section);
    // Each key keeps its position; a key past the table's end has no place and is ignored.
    const int count = std::min<int>(static_cast<int>(keys.size()), static_cast<int>(table.size()));
    for (int i = 0; i < count; ++i) {
        const QString value = routeini.value(section, keys[i]);
        if (value.isEmpty()) continue;
        const auto fields = strings(value).split10(QStringLiteral("|"));
        if (!parseIpv4(fields[0]) || !parseIpv4Mask(fields[1])) continue;
        Route& r = table[static_cast<std::size_t>(i)];
        r.destination = fields[0];
        r.mask = fields[1];
        r.gateway = gateway;
    }
}

Routes::Routes(const Account& account, const InterfaceState& ui, const LineState& lines,
               LinkState& link, IpHelper& iphelper, Controls controls, const QString& journalPath)
    : account_(account),
      ui_(ui),
      lines_(lines),
      link_(link),
      ip_(iphelper),
      controls_(controls),
      journal_(journalPath) {}

void Routes::wire() {
    // User choices only, not the filling of the lists by the login.
    QObject::connect(controls_.routeModeCombo, &QComboBox::activated, controls_.routeModeCombo,
                     [this](int) { onRouteModeChanged(); });
    QObject::connect(controls_.routeListCombo, &QComboBox::activated, controls_.routeListCombo,
                     [this](int) { onRouteListActivated(); });
    QObject::connect(controls_.loadRoutesButton, &QPushButton::clicked, controls_.loadRoutesButton,
                     [this] { onLoadRoutesClicked(); });
    QObject::connect(controls_.deleteRoutesButton, &QPushButton::clicked,
                     controls_.deleteRoutesButton, [this] { onDeleteRoutesClicked(); });
}

// The next hop of the lowest destination in the table: normally the default route's gateway.
QString Routes::localgateway() {
    const auto table = ip_.routeTable();
    if (!table || table->empty() || table->front().nextHop == 0) return {};
    return ipv4Text(table->front().nextHop);
}

bool Routes::isglobalname(const QString& name) const {
    if (ui_.language == Language::English) return name == QLatin1String("global");
    const QString chinese = QStringLiteral("全局加速");
    return name == (ui_.language == Language::Traditional ? totraditional(chinese) : chinese);
}

void Routes::loadroutes(const QString& name) {
    if (name.isEmpty()) return;
    clearrouters(routerlist);
    if (isglobalname(name)) return;
    fillroutes(routerlist, lines_.routeIni, name, localgateway());
}

void Routes::loadglobalroute(const QString& /*ignored*/) {
    clearrouters(routerlist);
    const QString gateway = localgateway();
    if (!parseIpv4(account_.serverHostIp)) return;
    routerlist[0] = {account_.serverHostIp, QStringLiteral("255.255.255.255"), gateway};
}

void Routes::addroutes() {
    const auto table = ip_.routeTable();
    if (!table || table->empty()) return;
    const Ipv4Route& templ = table->front();
    const Route& first = routerlist[0];
    if (first.destination.isEmpty()) return;
    const auto firstHop = parseIpv4(first.gateway);
    if (!firstHop) return;
    // No interface reaches the gateway: a route would not work, so none is added.
    const auto ifIndex = ip_.interfaceFor(*firstHop);
    if (!ifIndex) return;

    forgetmissing(*table);
    std::vector<Ipv4Route> batch;
    RouteSet known(added_.begin(), added_.end());
    for (const Route& e : routerlist) {
        if (e.destination.isEmpty()) continue;
        const auto dst = parseIpv4(e.destination);
        const auto mask = parseIpv4Mask(e.mask);
        const auto hop = parseIpv4(e.gateway);
        if (!dst || !mask || !hop) continue;
        Ipv4Route r;
        r.destination = *dst;
        r.mask = *mask;
        r.nextHop = *hop;
        r.ifIndex = *ifIndex;
        r.type = kUnicast;
        r.protocol = kZenrunRouteProtocol;
        r.metric = templ.metric;
        if (known.insert(r).second) batch.push_back(r);
    }
    install(batch);
}

// The added routes the table no longer holds are forgotten: a helper that restarted took them
// out with what it found left over, or another program did. Remembering them would keep them
// from being added again.
std::vector<Ipv4Route> Routes::forgetmissing(const std::vector<Ipv4Route>& table) {
    if (added_.empty()) return {};
    const RouteSet inTable(table.begin(), table.end());
    std::vector<Ipv4Route> missing;
    std::size_t kept = 0;
    for (const Ipv4Route& r : added_) {
        if (inTable.contains(r))
            added_[kept++] = r;
        else
            missing.push_back(r);
    }
    if (missing.empty()) return {};
    added_.resize(kept);
    journal_.write(added_);
    return missing;
}

void Routes::restoremissing() {
    if (added_.empty()) return;
    const auto table = ip_.routeTable();
    if (!table) return;  // nothing known: what we remember stays as it is
    install(forgetmissing(*table));
}

void Routes::install(const std::vector<Ipv4Route>& batch) {
    if (batch.empty()) return;
    // Journal first: a kill during the additions must not leave routes nobody knows of.
    // Written once: what may have gone in stays listed, and only a batch with refused
    // routes is written again, so the journal never names a route we did not add.
    const std::size_t before = added_.size();
    added_.insert(added_.end(), batch.begin(), batch.end());
    journal_.write(added_);
    const std::vector<int> results = ip_.addRoutes(batch);
    std::size_t kept = before;
    for (std::size_t i = 0; i < batch.size(); ++i)
        if (mayhaveadded(i < results.size() ? results[i] : EIO)) added_[kept++] = batch[i];
    if (kept == added_.size()) return;
    added_.resize(kept);
    journal_.write(added_);
}

void Routes::delroutes() {
    if (added_.empty()) return;
    const std::vector<int> results = ip_.deleteRoutes(added_);
    std::vector<Ipv4Route> remaining;
    for (std::size_t i = 0; i < added_.size(); ++i) {
        const int err = i < results.size() ? results[i] : EIO;
        // Gone already (ESRCH) counts as removed; any other failure keeps it for later.
        if (err != 0 && err != ESRCH) remaining.push_back(added_[i]);
    }
    added_ = std::move(remaining);
    journal_.write(added_);
}

void Routes::onRouteModeChanged() {
    if (controls_.routeModeCombo->currentIndex() == 0)
        loadglobalroute(QStringLiteral("aa"));
    else
        loadroutes(controls_.routeModeCombo->currentText());
}

void Routes::onRouteListActivated() {
    if (controls_.routeListCombo->currentIndex() >= 0)
        loadroutes(controls_.routeListCombo->currentText());
}

void Routes::addroutesonconnect() {
    // In place already by our memory: the table says whether they still are.
    if (link_.routesAdded) return restoremissing();
    if (controls_.routeModeCombo->currentIndex() == 0 ||
        !controls_.routeModeCombo->currentText().isEmpty())
        addroutes();
    link_.routesAdded = true;
}

void Routes::delroutesonteardown() {
    if (link_.routesAdded) delroutes();
    link_.routesAdded = false;
}

void Routes::clearleftoverroutes() {
    const std::vector<Ipv4Route> left = journal_.read();
    if (left.empty()) {
        journal_.write({});
        return;
    }
    const auto table = ip_.routeTable();
    if (!table) return;  // keep the journal for the next start
    const RouteSet inTable(table->begin(), table->end());
    RouteSet seen;
    std::vector<Ipv4Route> present;
    for (const Ipv4Route& r : left)
        if (inTable.contains(r) && seen.insert(r).second) present.push_back(r);
    if (!present.empty()) ip_.deleteRoutes(present);
    journal_.write({});
}

}  // namespace zenrun
