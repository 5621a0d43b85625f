/*
 * Watches interface state over two rtnetlink sockets: query_ serves find(), which reads one
 * interface's flags, byte counters and first IPv4 address on demand, while events_ joins the link
 * and IPv4-address groups so a Qt socket notifier calls drain() and then onChange whenever the
 * kernel reports a change. Either socket may be missing: without query_ find() finds nothing, and
 * without events_ no change is reported.
 */
#include "platform/os/net/netlinklinks.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <QSocketNotifier>
#include <cerrno>

#include "platform/os/net/libnl.h"

namespace zenrun {

namespace {

// Empty text for null, non-IPv4 or unprintable addresses.
QString ipv4Text(nl_addr* a) {
    if (!a || nl().nl_addr_get_family(a) != AF_INET || nl().nl_addr_get_len(a) != 4) return {};
    char buf[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, nl().nl_addr_get_binary_addr(a), buf, sizeof buf)) return {};
    return QString::fromLatin1(buf);
}

}  // namespace

NetlinkLinks::NetlinkLinks() {
    if (!libnl()) return;
    nl_sock* q = nl().nl_socket_alloc();
    if (!q) return;
    if (nl().nl_connect(q, NETLINK_ROUTE) < 0) {
        nl().nl_socket_free(q);
        return;
    }
    query_ = q;

    nl_sock* ev = nl().nl_socket_alloc();
    if (!ev) return;
    // Multicast notices answer no request of ours, so libnl's sequence check is turned off.
    nl().nl_socket_disable_seq_check(ev);
    if (nl().nl_connect(ev, NETLINK_ROUTE) < 0 ||
        nl().nl_socket_add_memberships(ev, RTNLGRP_LINK, RTNLGRP_IPV4_IFADDR, 0) < 0) {
        nl().nl_socket_free(ev);
        return;
    }
    // Nonblocking, so drain() stops once the queue is empty.
    nl().nl_socket_set_nonblocking(ev);
    events_ = ev;
    notifier_ = std::make_unique<QSocketNotifier>(nl().nl_socket_get_fd(ev), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        drain();
        if (onChange) onChange();
    });
}

NetlinkLinks::~NetlinkLinks() {
    // The notifier goes first so its handler cannot run on freed sockets.
    notifier_.reset();
    if (events_) nl().nl_socket_free(events_);
    if (query_) nl().nl_socket_free(query_);
}

// The notices only say "look again"; their content is read back through find().
void NetlinkLinks::drain() {
    char buf[16384];
    const int fd = nl().nl_socket_get_fd(events_);
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        // Contents are discarded; the loop only empties the socket.
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        break;  // empty, or ENOBUFS after an overrun: a fresh look covers both
    }
}

std::optional<NetlinkLinks::Link> NetlinkLinks::find(const QString& ifname) const {
    if (!query_ || ifname.isEmpty()) return std::nullopt;
    rtnl_link* link = nullptr;
    if (nl().rtnl_link_get_kernel(query_, 0, ifname.toLocal8Bit().constData(), &link) < 0 || !link)
        return std::nullopt;
    Link out;
    out.index = nl().rtnl_link_get_ifindex(link);
    const unsigned flags = nl().rtnl_link_get_flags(link);
    // Up only when both administratively up and running.
    out.up = (flags & IFF_UP) && (flags & IFF_RUNNING);
    out.txBytes = nl().rtnl_link_get_stat(link, RTNL_LINK_TX_BYTES);
    out.rxBytes = nl().rtnl_link_get_stat(link, RTNL_LINK_RX_BYTES);
    // Releases the reference that rtnl_link_get_kernel handed out.
    nl().rtnl_link_put(link);

    nl_cache* cache = nullptr;
    // The whole address cache is fetched on each call and the interface's first IPv4 entry taken;
    // if it cannot be read, the link is still returned with local and peer empty.
    if (nl().rtnl_addr_alloc_cache(query_, &cache) == 0) {
        for (nl_object* o = nl().nl_cache_get_first(cache); o; o = nl().nl_cache_get_next(o)) {
            auto* a = reinterpret_cast<rtnl_addr*>(o);
            if (nl().rtnl_addr_get_ifindex(a) != out.index || nl().rtnl_addr_get_family(a) != AF_INET)
                continue;
            out.local = ipv4Text(nl().rtnl_addr_get_local(a));
            out.peer = ipv4Text(nl().rtnl_addr_get_peer(a));
            break;
        }
        nl().nl_cache_free(cache);
    }
    return out;
}

}  // namespace zenrun
