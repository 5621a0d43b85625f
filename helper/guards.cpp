/*
 * Checks the values a caller hands the helper; each check returns an empty string to allow or a
 * refusal message. Routes are tested for mask shape and host bits, and a gateway must lie inside a
 * link route of the same interface in the given table. Name, entry and credential checks cap
 * lengths at the bus text limit before any pppd check runs. Rate is a sliding one-second window of
 * accepted event times.
 */
#include "helper/guards.h"

#include "helperapi/helperwire.h"
#include "platform/dns.h"
#include "platform/ipv4.h"
#include "platform/os/dialup/pppdoptions.h"

namespace zenrun::guard {

namespace {
// The route type accepted as unicast, both for the route added and for the link routes that make a
// gateway reachable.
constexpr int kUnicast = 1;

bool contiguous(std::uint32_t mask) {
    // ~mask is the host part, and adding one clears its low run of ones, so the AND is zero only
    // when those ones are contiguous. For 0xFFFFFF00: 0xFF+1=0x100, AND 0, so it passes. For
    // 0xFF00FF00: 0x00FF00FF & 0x00FF0100 = 0x00FF0000, so it fails. Mask 0 wraps to 0 and passes.
    return (~mask & (~mask + 1)) == 0;
}

bool within(std::uint32_t address, const Ipv4Route& net) {
    return (address & net.mask) == net.destination;
}

// A network the kernel reaches without a gateway: a link route of the interface.
bool connected(std::uint32_t address, int ifIndex, const std::vector<Ipv4Route>& table) {
    for (const Ipv4Route& r : table)
        if (r.nextHop == 0 && r.type == kUnicast && r.ifIndex == ifIndex && r.mask != 0 &&
            within(address, r))
            return true;
    return false;
}

QString text(const QString& what, const QString& value) {
    // size() counts UTF-16 units, not bytes.
    if (value.size() > helperbus::kMaxText) return what + QStringLiteral(" is too long");
    return {};
}
}  // namespace

QString routeToAdd(const Ipv4Route& route, const std::vector<Ipv4Route>& table) {
    if (route.type != kUnicast) return QStringLiteral("only unicast routes are added");
    if (route.protocol != kZenrunRouteProtocol)
        return QStringLiteral("a route must carry this program's protocol mark");
    if (!contiguous(route.mask)) return QStringLiteral("the mask is not contiguous");
    if ((route.destination & ~route.mask) != 0)
        return QStringLiteral("the destination has bits outside its mask");
    // Mask 0 passes both checks above, so the default route is refused only here.
    if (route.mask == 0) return QStringLiteral("the default route is not ours to change");
    if (route.ifIndex <= 0) return QStringLiteral("no interface named");
    if (route.metric < 0) return QStringLiteral("a negative metric");
    if (route.nextHop == 0) {
        // A route with no gateway only needs some non-default route without a gateway on the same
        // interface.
        for (const Ipv4Route& r : table)
            if (r.ifIndex == route.ifIndex && r.nextHop == 0 && r.mask != 0) return {};
        return QStringLiteral("the interface has no directly connected network");
    }
    if (!connected(route.nextHop, route.ifIndex, table))
        return QStringLiteral("the gateway is not on a network directly connected to the interface");
    return {};
}

QString entryName(const QString& name) {
    // Length is checked first, so the pppd check never sees an over-long name.
    if (QString why = text(QStringLiteral("the entry name"), name); !why.isEmpty()) return why;
    return pppd::checkEntryName(name);
}

QString entry(const QString& name, const RasEntry& e) {
    if (QString why = entryName(name); !why.isEmpty()) return why;
    for (const auto& [what, value] :
         {std::pair{QStringLiteral("the server"), e.phoneNumber},
          std::pair{QStringLiteral("the device type"), e.deviceType},
          std::pair{QStringLiteral("the device name"), e.deviceName}})
        if (QString why = text(what, value); !why.isEmpty()) return why;
    // Device type and name are only length-checked; only the server goes to the pppd check.
    return pppd::checkServer(e.phoneNumber);
}

QString credentials(const QString& user, const QString& password) {
    for (const auto& [what, value] : {std::pair{QStringLiteral("user name"), user},
                                      std::pair{QStringLiteral("password"), password}}) {
        if (QString why = text(what, value); !why.isEmpty()) return why;
        // For each value, length comes before the pppd check, and the user name before the
        // password; the first failure is returned.
        if (QString why = pppd::checkSecret(what, value); !why.isEmpty()) return why;
    }
    return {};
}

QString adapterName(const QString& name) {
    // IFNAMSIZ less the terminator; no slash, no white space, not "." or "..".
    if (name.isEmpty() || name.size() > 15 || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return QStringLiteral("not an adapter name");
    for (const QChar c : name)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == QLatin1Char('/') ||
            c == QLatin1Char(':'))
            return QStringLiteral("not an adapter name");
    return {};
}

QString dnsServers(const QStringList& servers) {
    if (servers.size() > helperbus::kMaxDnsServers) return QStringLiteral("too many DNS servers");
    for (const QString& s : servers)
        if (!isIpv4(s)) return QStringLiteral("not an IPv4 address: ") + s.left(64);
    return {};
}

QString echo(const QString& address, int payloadBytes, int ttl, int timeoutMs) {
    if (!isIpv4(address)) return QStringLiteral("not an IPv4 address");
    // The payload plus 8 bytes must stay within 65507, so 65499 passes and 65500 is refused.
    if (payloadBytes < 0 || payloadBytes > 65507 - 8) return QStringLiteral("payload out of range");
    if (ttl < 1 || ttl > 255) return QStringLiteral("TTL out of range");
    if (timeoutMs < 1 || timeoutMs > 10000) return QStringLiteral("time-out out of range");
    return {};
}

bool Rate::take(std::chrono::steady_clock::time_point now) {
    // Times a full second old leave the window. With perSecond 3 and events at 0, 0.2 and 0.5 s, a
    // take at 0.9 s is refused, but one at 1.0 s drops the first event and succeeds.
    while (!recent_.empty() && now - recent_.front() >= std::chrono::seconds(1))
        recent_.pop_front();
    // A refused event is not recorded, so refusals never lengthen the wait; a perSecond of 0 or
    // less refuses every event.
    if (static_cast<int>(recent_.size()) >= perSecond_) return false;
    recent_.push_back(now);
    return true;
}

}  // namespace zenrun::guard
