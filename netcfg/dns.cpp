/*
 * Reads and sets the DNS servers of two adapters: the local one, found by the gateway of route
 * entry 0, and the dial-up one, found by the client address of the link's projection. getlocaldns
 * records the local adapter's servers and their kind in DnsState so that putback can restore them
 * later. Every change goes through write, which checks the list and marks the state changed.
 * applychoice turns a settings choice into setpair, putback or nothing, and swallows DnsError;
 * tell reports the outcome through onChanged in the user's language.
 */
#include "netcfg/dns.h"

#include "core/langtext.h"
#include "core/logcategories.h"
#include "core/state/dnsstate.h"
#include "core/state/interface.h"
#include "core/state/linkstate.h"
#include "platform/dns.h"
#include "platform/ipv4.h"
#include "platform/ras.h"

namespace zenrun {

namespace {
// A value that write does not parse: it becomes an empty server list, which putback uses to return
// a leased adapter to its lease's servers.
const QString kRemoveHandSet = QStringLiteral("aa");
}

std::optional<QStringList> parsednslist(const QString& dnsipgroup) {
    QStringList out;
    for (const QString& item : dnsipgroup.split(QLatin1Char(','))) {
        const QString addr = item.trimmed();
        if (!parseIpv4(addr)) return std::nullopt;
        out << addr;
    }
    return out;
}

Dns::Dns(const InterfaceState& ui, const LinkState& link, DnsState& dnsState, AdapterDns& adapters,
         Ras* ras, const RouteList& routerlist)
    : ui_(ui),
      link_(link),
      dnsState_(dnsState),
      adapters_(adapters),
      ras_(ras),
      routerlist_(routerlist) {}

// Without entry 0 there is no local gateway to recognise the local adapter by.
bool Dns::noroutes() const {
    return routerlist_.empty() || routerlist_[0].destination.isEmpty();
}

std::optional<QString> Dns::localadapter() {
    if (noroutes()) return std::nullopt;
    const QString gateway = routerlist_[0].gateway;
    // The first adapter whose gateway equals the route's gateway is taken; adapters without a
    // gateway are skipped, so an empty route gateway matches none of them.
    for (const NetAdapter& a : adapters_.adapters())
        if (!a.gateway.isEmpty() && a.gateway == gateway) return a.name;
    return std::nullopt;
}

// The address must be the link's own: 10.0.0.1 is not found in an adapter holding 10.0.0.12.
std::optional<QString> Dns::vpnadapter() {
    if (noroutes() || !ras_) return std::nullopt;
    const auto projection = ras_->ipProjection(link_.handle);
    if (!projection || projection->clientAddress.isEmpty()) return std::nullopt;
    for (const NetAdapter& a : adapters_.adapters())
        if (a.addresses.contains(projection->clientAddress)) return a.name;
    return std::nullopt;
}

void Dns::getlocaldns() {
    const auto adapter = localadapter();
    if (!adapter) return;
    // Hand-set servers take priority; only when none are set are the lease's servers recorded,
    // with the kind Dhcp so that putback removes the hand setting instead of writing them back.
    const QStringList handSet = adapters_.nameServers(*adapter);
    dnsState_.localDnsIp = handSet.join(QLatin1Char(','));
    dnsState_.localDnsKind = DnsKind::Static;
    if (!dnsState_.localDnsIp.isEmpty()) return;
    dnsState_.localDnsIp = adapters_.leaseNameServers(*adapter).join(QLatin1Char(','));
    dnsState_.localDnsKind = DnsKind::Dhcp;
}

std::optional<QString> Dns::write(const std::optional<QString>& adapter,
                                  const QString& dnsipgroup) {
    if (noroutes()) return std::nullopt;
    // The list is checked before the adapter, so a bad list returns nullopt even when an adapter
    // was found.
    std::optional<QStringList> servers;
    if (dnsipgroup == kRemoveHandSet)
        servers = QStringList{};
    else
        servers = parsednslist(dnsipgroup);
    if (!servers) return std::nullopt;
    // When no adapter was found, nothing is written, but the state is still marked changed;
    // callers learn what was written from the returned value.
    if (adapter) adapters_.setNameServers(*adapter, *servers);
    dnsState_.changed = true;
    return adapter;
}

void Dns::setlocaldns(const QString& dnsipgroup) {
    if (noroutes()) return;
    write(localadapter(), dnsipgroup);
}

void Dns::setvpndns(const QString& dnsipgroup) {
    if (noroutes()) return;
    write(vpnadapter(), dnsipgroup);
}

void Dns::tell(const QString& english, const QString& chinese, const QStringList& args) const {
    if (!onChanged) return;
    QString text = langtext(ui_.language, english, chinese);
    // Each argument fills the lowest remaining placeholder, so args must be given in %1, %2 order.
    for (const QString& a : args) text = text.arg(a);
    onChanged(text);
}

// The local adapter, then the tunnel's: a failing write skips the rest of the pair, and the
// user still hears of the adapter already written.
void Dns::setpair(const QString& dnsipgroup) {
    if (noroutes()) return;
    QStringList written;
    // Reports only when at least one adapter was written; the servers are parsed again only for
    // display.
    const auto told = [&] {
        if (written.isEmpty()) return;
        tell(QStringLiteral("DNS servers set to %1 (%2)"),
             QStringLiteral("DNS 服务器已设为 %1（%2）"),
             {parsednslist(dnsipgroup).value_or(QStringList{}).join(QStringLiteral(", ")),
              written.join(QStringLiteral(", "))});
    };
    try {
        if (auto a = write(localadapter(), dnsipgroup)) written << *a;
        if (auto a = write(vpnadapter(), dnsipgroup)) written << *a;
    } catch (const DnsError&) {
        told();
        throw;
    }
    told();
}

// Only what this run changed is put back, and only on the local adapter.
void Dns::putback() {
    if (!dnsState_.changed || noroutes()) return;
    if (dnsState_.localDnsKind == DnsKind::Static) {
        // A static setting is written back as captured, so its text must still parse as an IPv4
        // list.
        if (auto a = write(localadapter(), dnsState_.localDnsIp))
            tell(QStringLiteral("DNS servers of %1 put back as they were: %2"),
                 QStringLiteral("%1 的 DNS 服务器已恢复原设置：%2"),
                 {*a, parsednslist(dnsState_.localDnsIp)
                          .value_or(QStringList{})
                          .join(QStringLiteral(", "))});
    } else if (dnsState_.localDnsKind == DnsKind::Dhcp) {
        if (auto a = write(localadapter(), kRemoveHandSet))
            tell(QStringLiteral("DNS servers of %1 put back: the system's own"),
                 QStringLiteral("%1 的 DNS 服务器已恢复为系统原有设置"), {*a});
    }
}

QString Dns::serversof(DnsChoice choice) {
    switch (choice) {
        case DnsChoice::Google:
            return QStringLiteral("8.8.8.8,8.8.4.4");
        case DnsChoice::OpenDns:
            return QStringLiteral("208.67.222.222,208.67.220.220");
        case DnsChoice::Secure:
            return QStringLiteral("114.114.114.119,114.114.115.119");
        default:
            return {};
    }
}

void Dns::applychoice(DnsChoice choice, const QString& custom) {
    try {
        switch (choice) {
            case DnsChoice::Keep:
                return;
            case DnsChoice::Restore:
                putback();
                return;
            case DnsChoice::Custom:
                setpair(custom);
                return;
            default:
                // Only Google, OpenDns and Secure reach this branch, and each has a fixed pair in
                // serversof.
                setpair(serversof(choice));
                return;
        }
    } catch (const DnsError& e) {
        // DNS failures are not reported; the setting simply stays as it was.
        qCDebug(lcDns) << "DNS servers not changed:" << e.what();
    }
}

}  // namespace zenrun
