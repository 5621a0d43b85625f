/*
 * Tracks which interface and gateway carry IPv4 traffic out, through two netlink sockets. One is
 * joined to the link, address and route groups and only signals change; the other dumps the link,
 * address and route tables when asked. noticed drains the event socket and restarts a single-shot
 * quiet timer, capped so that a burst settles within longestMs. settle then calls look, compares
 * the result with seen_, and calls onChange when they differ. look picks the main-table default
 * route of least priority that does not go through a point-to-point or loopback link, then adds
 * that link's state and addresses.
 */
#include "platform/os/net/routewatch.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

namespace zenrun {

namespace {
// Only warnings and above log by default, so the qCInfo lines below stay silent unless the
// category is enabled.
Q_LOGGING_CATEGORY(lcRoutes, "zenrun.systemevents", QtWarningMsg)

constexpr int kReadTimeoutMs = 2000;  // a table read the kernel never finishes is given up

// A link's name, IFF_ flags and ARPHRD_ type, keyed by ifindex in Tables.
struct LinkInfo {
    QString name;
    unsigned flags = 0;
    unsigned short type = 0;
};

struct DefaultRoute {
    int oif = 0;
    QString gateway;
    std::uint32_t priority = 0;
};

// addresses holds "a.b.c.d/prefix" strings per ifindex; defaults holds IPv4 default routes of the
// main table.
struct Tables {
    std::map<int, LinkInfo> links;
    std::map<int, QStringList> addresses;
    std::vector<DefaultRoute> defaults;
};

QString ipv4(const void* data) {
    char buf[INET_ADDRSTRLEN] = {};
    // Turns 4 bytes in network order into a dotted quad; gives empty on failure.
    return inet_ntop(AF_INET, data, buf, sizeof buf) ? QString::fromLatin1(buf) : QString();
}

// Every attribute of one message, by type (the last of a type wins).
std::map<int, const rtattr*> attributes(const rtattr* rta, int len) {
    std::map<int, const rtattr*> out;
    // RTA_OK checks each attribute against the bytes left, so a truncated message ends the walk.
    for (; RTA_OK(rta, len); rta = RTA_NEXT(rta, len)) out[rta->rta_type] = rta;
    return out;
}

template <typename T>
std::optional<T> value(const std::map<int, const rtattr*>& a, int type) {
    const auto it = a.find(type);
    // An attribute shorter than T counts as absent. memcpy reads the value without assuming
    // alignment.
    if (it == a.end() || RTA_PAYLOAD(it->second) < sizeof(T)) return std::nullopt;
    T v;
    std::memcpy(&v, RTA_DATA(it->second), sizeof v);
    return v;
}

QString addressAttr(const std::map<int, const rtattr*>& a, int type) {
    const auto it = a.find(type);
    // Only 4-byte payloads are taken, so any other length gives an empty string.
    if (it == a.end() || RTA_PAYLOAD(it->second) != 4) return {};
    return ipv4(RTA_DATA(it->second));
}

void addLink(Tables& t, const nlmsghdr* h) {
    const auto* ifi = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
    // len is the byte count after the fixed header, where the attributes start.
    const int len = static_cast<int>(h->nlmsg_len) - static_cast<int>(NLMSG_LENGTH(sizeof *ifi));
    const auto a = attributes(IFLA_RTA(ifi), len);
    LinkInfo info;
    if (const auto it = a.find(IFLA_IFNAME); it != a.end()) {
        const auto* name = static_cast<const char*>(RTA_DATA(it->second));
        // strnlen stops at the payload's end, so a name without a NUL is still read within its
        // attribute.
        info.name = QString::fromLocal8Bit(
            name, static_cast<qsizetype>(strnlen(name, RTA_PAYLOAD(it->second))));
    }
    info.flags = ifi->ifi_flags;
    info.type = ifi->ifi_type;
    t.links[ifi->ifi_index] = info;
}

void addAddress(Tables& t, const nlmsghdr* h) {
    const auto* ifa = static_cast<const ifaddrmsg*>(NLMSG_DATA(h));
    if (ifa->ifa_family != AF_INET) return;
    const int len = static_cast<int>(h->nlmsg_len) - static_cast<int>(NLMSG_LENGTH(sizeof *ifa));
    const auto a = attributes(IFA_RTA(ifa), len);
    QString local = addressAttr(a, IFA_LOCAL);
    // IFA_LOCAL, the interface's own address, is preferred; on a point-to-point link IFA_ADDRESS
    // is the peer's.
    if (local.isEmpty()) local = addressAttr(a, IFA_ADDRESS);
    if (local.isEmpty()) return;
    t.addresses[static_cast<int>(ifa->ifa_index)].append(local + QLatin1Char('/') +
                                                         QString::number(ifa->ifa_prefixlen));
}

void addRoute(Tables& t, const nlmsghdr* h) {
    const auto* rt = static_cast<const rtmsg*>(NLMSG_DATA(h));
    // Only IPv4 unicast routes with a destination length of 0, which are default routes, go on.
    if (rt->rtm_family != AF_INET || rt->rtm_dst_len != 0 || rt->rtm_type != RTN_UNICAST) return;
    const int len = static_cast<int>(h->nlmsg_len) - static_cast<int>(NLMSG_LENGTH(sizeof *rt));
    const auto a = attributes(RTM_RTA(rt), len);
    // RTA_TABLE holds 32-bit table ids that the 8-bit rtm_table cannot; rtm_table is used when it
    // is absent.
    const std::uint32_t table = value<std::uint32_t>(a, RTA_TABLE).value_or(rt->rtm_table);
    if (table != RT_TABLE_MAIN) return;
    DefaultRoute r;
    r.oif = value<int>(a, RTA_OIF).value_or(0);
    r.gateway = addressAttr(a, RTA_GATEWAY);
    // A route without a priority counts as 0, the best metric.
    r.priority = value<std::uint32_t>(a, RTA_PRIORITY).value_or(0);
    // A route over several next hops: its first one stands for it.
    if (const auto it = a.find(RTA_MULTIPATH); r.oif == 0 && it != a.end()) {
        const auto* nh = static_cast<const rtnexthop*>(RTA_DATA(it->second));
        const int nhLen = static_cast<int>(RTA_PAYLOAD(it->second));
        if (RTNH_OK(nh, nhLen)) {
            r.oif = nh->rtnh_ifindex;
            const auto nha =
                attributes(RTNH_DATA(nh), nh->rtnh_len - static_cast<int>(RTNH_LENGTH(0)));
            r.gateway = addressAttr(nha, RTA_GATEWAY);
        }
    }
    // A route with no output interface, even after the multipath step, is dropped.
    if (r.oif != 0) t.defaults.push_back(r);
}

// Reads one table of the kernel (a dump request) and hands each entry to `each`.
template <typename Header, typename Each>
bool dump(int fd, unsigned short type, unsigned char family, std::uint32_t seq, Each each) {
    struct {
        nlmsghdr h;
        Header body;
    } req{};
    req.h.nlmsg_len = NLMSG_LENGTH(sizeof(Header));
    req.h.nlmsg_type = type;
    req.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    req.h.nlmsg_seq = seq;
    *reinterpret_cast<unsigned char*>(&req.body) = family;  // each header starts with it
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd, &req, req.h.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) <
        0)
        return false;
    // A dump arrives over several recv calls; the loop runs until NLMSG_DONE, an error or a failed
    // read.
    std::vector<char> buf(std::size_t{64} * 1024);
    for (;;) {
        const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        // SO_RCVTIMEO on the query socket makes a stalled dump end here with false instead of
        // blocking.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        const auto size = static_cast<std::size_t>(n);
        for (std::size_t at = 0; at + sizeof(nlmsghdr) <= size;) {
            const auto* h = reinterpret_cast<const nlmsghdr*>(buf.data() + at);
            // A length that does not fit in what was received ends the parsing of this datagram.
            if (h->nlmsg_len < sizeof(nlmsghdr) || h->nlmsg_len > size - at) break;
            at += NLMSG_ALIGN(h->nlmsg_len);
            if (h->nlmsg_seq != seq) continue;  // the answer to an earlier, abandoned read
            if (h->nlmsg_type == NLMSG_DONE) return true;
            // An error message fails the whole read, so look returns nullopt.
            if (h->nlmsg_type == NLMSG_ERROR) return false;
            each(h);
        }
    }
}

bool pointToPoint(const LinkInfo& l) {
    // Loopback counts too, so a default route over lo is never taken as the way out.
    return (l.flags & IFF_POINTOPOINT) || l.type == ARPHRD_PPP || (l.flags & IFF_LOOPBACK);
}

}  // namespace

QString RouteWatch::WayOut::text() const {
    if (interface.isEmpty()) return QStringLiteral("none");
    return QStringLiteral("%1 via %2 (%3) %4")
        .arg(interface, gateway.isEmpty() ? QStringLiteral("-") : gateway,
             up ? QStringLiteral("up") : QStringLiteral("down"), addresses.join(QLatin1Char(' ')));
}

RouteWatch::Sockets RouteWatch::openSockets() {
    Sockets s;
    // Non-blocking, so it can be drained without waiting. If the bind fails, the socket is closed
    // and isOpen turns false.
    s.events = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    sockaddr_nl groups{};
    groups.nl_family = AF_NETLINK;
    groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    if (s.events >= 0 && bind(s.events, reinterpret_cast<sockaddr*>(&groups), sizeof groups) < 0) {
        close(s.events);
        s.events = -1;
    }
    s.query = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (s.query >= 0) {
        // 2000 ms gives {2 s, 0 µs}.
        const timeval limit{kReadTimeoutMs / 1000, suseconds_t{kReadTimeoutMs % 1000} * 1000};
        setsockopt(s.query, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    return s;
}

RouteWatch::RouteWatch(Sockets sockets, int quietMs, int longestMs)
    : sockets_(sockets), quietMs_(quietMs), longestMs_(longestMs) {
    quiet_.setSingleShot(true);
    QObject::connect(&quiet_, &QTimer::timeout, &quiet_, [this] { settle(); });
    if (!isOpen()) {
        qCInfo(lcRoutes) << "rtnetlink unavailable: network changes go unnoticed";
        return;
    }
    // The first look runs before watching starts; a failed read leaves an empty WayOut.
    seen_ = look().value_or(WayOut{});
    qCInfo(lcRoutes) << "way out:" << seen_.text();
    notifier_ = std::make_unique<QSocketNotifier>(sockets_.events, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { noticed(); });
}

RouteWatch::~RouteWatch() {
    // The notifier goes before the descriptor it watches is closed.
    notifier_.reset();
    if (sockets_.events >= 0) close(sockets_.events);
    if (sockets_.query >= 0) close(sockets_.query);
}

// The notices only say "look again"; the tables are read once the burst is over.
void RouteWatch::noticed() {
    char buf[16384];
    for (;;) {
        const ssize_t n = recv(sockets_.events, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        break;  // empty, or ENOBUFS after an overrun: the look covers both
    }
    // burst_ restarts only when no quiet timer is pending, that is, at the first notice of a
    // burst.
    if (!quiet_.isActive()) burst_.start();
    const qint64 left = longestMs_ - burst_.elapsed();
    // The delay is min(quietMs, longestMs − elapsed), never below 0. With 1000 and 5000 and 4600
    // ms elapsed it is 400 ms; at 5200 ms it is 0.
    quiet_.start(static_cast<int>(std::clamp<qint64>(left, 0, quietMs_)));
}

void RouteWatch::settle() {
    const std::optional<WayOut> now = look();
    // seen_ stays as it was, so the next notice is compared with the last good reading.
    if (!now) {
        qCInfo(lcRoutes) << "cannot read the routing tables; looking again at the next notice";
        return;
    }
    // All four fields are compared, so a change of state or address alone is reported.
    if (*now == seen_) return;
    qCInfo(lcRoutes) << "way out changed from" << seen_.text() << "to" << now->text();
    seen_ = *now;
    if (onChange) onChange();
}

std::optional<RouteWatch::WayOut> RouteWatch::look() const {
    // The counter is shared by every instance and goes up for each dump, so dump skips replies to
    // an earlier read that was given up.
    static std::uint32_t seq = 0;
    Tables t;
    const int fd = sockets_.query;
    if (!dump<ifinfomsg>(fd, RTM_GETLINK, AF_UNSPEC, ++seq,
                         [&](const nlmsghdr* h) { addLink(t, h); }) ||
        !dump<ifaddrmsg>(fd, RTM_GETADDR, AF_INET, ++seq,
                         [&](const nlmsghdr* h) { addAddress(t, h); }) ||
        !dump<rtmsg>(fd, RTM_GETROUTE, AF_INET, ++seq, [&](const nlmsghdr* h) { addRoute(t, h); }))
        return std::nullopt;

    // The way out: the default route of least metric through an interface that is no tunnel.
    const DefaultRoute* best = nullptr;
    bool tunnelDefault = false;
    for (const DefaultRoute& r : t.defaults) {
        const auto link = t.links.find(r.oif);
        if (link == t.links.end()) continue;
        if (pointToPoint(link->second)) {
            tunnelDefault = true;
            continue;
        }
        // Strict < keeps the first of routes with equal priority.
        if (!best || r.priority < best->priority) best = &r;
    }
    WayOut out;
    int index = 0;
    if (best) {
        index = best->oif;
        out.gateway = best->gateway;
        out.interface = t.links[index].name;
    } else if (tunnelDefault && !seen_.interface.isEmpty()) {
        // A tunnel took the default route: the traffic still leaves where it did.
        out.gateway = seen_.gateway;
        // Carried over from the last look and found again by name. If that interface is gone,
        // index stays 0 and the state and addresses stay empty.
        out.interface = seen_.interface;
        for (const auto& [i, l] : t.links)
            if (l.name == out.interface) index = i;
    }
    // Checked with count first, because operator[] would add an entry for a missing index.
    if (index != 0 && t.links.count(index)) {
        const unsigned flags = t.links[index].flags;
        out.up = (flags & IFF_UP) && (flags & IFF_RUNNING);
        out.addresses = t.addresses[index];
        // Sorted so that a different order in the dump does not read as a change.
        out.addresses.sort();
    }
    return out;
}

}  // namespace zenrun
