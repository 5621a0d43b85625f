/*
 * Speaks rtnetlink directly over one libnl socket: query() sends a single request and collects the
 * replies carrying its sequence number, routeTable() and interfaceFor() are built on it, and
 * change() packs route additions or deletions into batches sent as one datagram each. Every
 * request takes a fresh number from seq_, which starts from the clock, and carries the socket's
 * port, so answers to earlier requests are told apart and skipped. All calls share the socket and
 * receiveBuffer() with no locking here.
 */
#include "platform/os/net/netlinkiphelper.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <ctime>
#include <memory>

#include "platform/os/net/libnl.h"

namespace zenrun {

namespace {

// Receive timeout; a recv that waits longer fails with EAGAIN, which is reported as ETIMEDOUT.
constexpr int kReplyTimeoutSec = 5;
// Requests per datagram: should every one of them fail, their answers still fit the
// receive buffer.
constexpr std::size_t kBatch = 128;
// Socket buffer size asked for in both directions (1 MiB).
constexpr int kBufferBytes = 1 << 20;
// Size of receive_ (256 KiB); one recv reads at most this much of a datagram.
constexpr std::size_t kReceiveBytes = std::size_t{256} << 10;

struct MsgFree {
    void operator()(nl_msg* m) const { nl().nlmsg_free(m); }
};
using Msg = std::unique_ptr<nl_msg, MsgFree>;

int prefixOf(std::uint32_t mask) {
    return std::popcount(mask);
}
// Inverse of prefixOf: 24 gives ~0xFF = 0xFFFFFF00; 0 and 32 are handled apart, since shifting a
// 32-bit value by 32 is undefined.
std::uint32_t maskOf(int prefix) {
    return prefix <= 0 ? 0 : prefix >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
}

// A request for one route; destination, mask and gateway must already be valid.
Msg routeMessage(const Ipv4Route& r, bool add) {
    // With NLM_F_EXCL, adding a route that already exists fails with EEXIST instead of replacing
    // it.
    const int flags = add ? NLM_F_CREATE | NLM_F_EXCL : 0;
    Msg m(nl().nlmsg_alloc_simple(add ? RTM_NEWROUTE : RTM_DELROUTE, flags));
    if (!m) return m;
    rtmsg rt{};
    rt.rtm_family = AF_INET;
    rt.rtm_dst_len = static_cast<unsigned char>(prefixOf(r.mask));
    rt.rtm_table = RT_TABLE_MAIN;
    rt.rtm_protocol = static_cast<unsigned char>(r.protocol);
    rt.rtm_type = static_cast<unsigned char>(r.type);
    // Deleting matches any scope; a new route through a gateway reaches the whole network.
    rt.rtm_scope = add ? (r.nextHop ? RT_SCOPE_UNIVERSE : RT_SCOPE_LINK) : RT_SCOPE_NOWHERE;
    // Any failed append leaves a partial message, so an empty Msg is returned; change() then
    // leaves that route's result at EIO. Gateway and interface are only sent when set; the metric
    // always is.
    if (nl().nlmsg_append(m.get(), &rt, sizeof rt, NLMSG_ALIGNTO) < 0 ||
        nl().nla_put_u32(m.get(), RTA_DST, htonl(r.destination)) < 0 ||
        (r.nextHop && nl().nla_put_u32(m.get(), RTA_GATEWAY, htonl(r.nextHop)) < 0) ||
        (r.ifIndex > 0 &&
         nl().nla_put_u32(m.get(), RTA_OIF, static_cast<std::uint32_t>(r.ifIndex)) < 0) ||
        nl().nla_put_u32(m.get(), RTA_PRIORITY, static_cast<std::uint32_t>(r.metric)) < 0)
        return {};
    return m;
}

// An absent attribute reads as 0, so a route with no RTA_DST gets destination 0.0.0.0.
std::uint32_t attrU32(nlattr* a) {
    return a ? nl().nla_get_u32(a) : 0;
}

// The messages of one received datagram.
std::vector<nlmsghdr*> messagesOf(std::vector<char>& buf, std::size_t size) {
    std::vector<nlmsghdr*> out;
    std::size_t at = 0;
    // at never exceeds size, so the subtraction cannot wrap; a header whose length is too small or
    // runs past the data ends the walk.
    while (size - at >= sizeof(nlmsghdr)) {
        auto* h = reinterpret_cast<nlmsghdr*>(buf.data() + at);
        if (h->nlmsg_len < sizeof(nlmsghdr) || h->nlmsg_len > size - at) break;
        out.push_back(h);
        at = std::min<std::size_t>(size, at + NLMSG_ALIGN(h->nlmsg_len));
    }
    return out;
}

}  // namespace

// On any failure sock_ stays null, and every method then returns EIO or nullopt instead of
// touching the socket.
NetlinkIpHelper::NetlinkIpHelper() {
    if (!libnl()) return;
    nl_sock* sk = nl().nl_socket_alloc();
    if (!sk) return;
    if (nl().nl_connect(sk, NETLINK_ROUTE) < 0) {
        nl().nl_socket_free(sk);
        return;
    }
    nl().nl_socket_set_buffer_size(sk, kBufferBytes, kBufferBytes);
    const int fd = nl().nl_socket_get_fd(sk);
    const int on = 1;
    // With NETLINK_CAP_ACK an error answer carries only the failed request's header, not the whole
    // request.
    setsockopt(fd, SOL_NETLINK, NETLINK_CAP_ACK, &on, sizeof on);
    timeval tv{kReplyTimeoutSec, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sock_ = sk;
    port_ = nl().nl_socket_get_local_port(sk);
    seq_ = static_cast<std::uint32_t>(std::time(nullptr));
}

NetlinkIpHelper::~NetlinkIpHelper() {
    if (sock_) nl().nl_socket_free(sock_);
}

// Allocated on first use and kept for later requests.
std::vector<char>& NetlinkIpHelper::receiveBuffer() {
    if (receive_.empty()) receive_.resize(kReceiveBytes);
    return receive_;
}

// Marks the message as a request (and a dump), stamps sequence and port, then reads datagrams
// until NLMSG_DONE, an error answer, or, when not a dump, the first matching message.
int NetlinkIpHelper::query(nl_msg* msg, bool dump, const std::function<void(nlmsghdr*)>& each) {
    if (!sock_ || !msg) return EIO;
    nlmsghdr* h = nl().nlmsg_hdr(msg);
    h->nlmsg_flags |= NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
    h->nlmsg_seq = nextSeq();
    h->nlmsg_pid = port_;
    const int fd = nl().nl_socket_get_fd(sock_);
    if (send(fd, h, h->nlmsg_len, 0) < 0) return errno;
    std::vector<char>& buf = receiveBuffer();
    for (;;) {
        const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN ? ETIMEDOUT : errno;
        }
        for (nlmsghdr* r : messagesOf(buf, static_cast<std::size_t>(n))) {
            if (r->nlmsg_seq != h->nlmsg_seq) continue;  // late answer to an abandoned request
            if (r->nlmsg_type == NLMSG_DONE) return 0;
            if (r->nlmsg_type == NLMSG_ERROR) {
                const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(r));
                // The kernel sends negative errno values; an acknowledgement with error 0 yields
                // 0.
                return -e->error;
            }
            each(r);
            if (!dump) return 0;
        }
    }
}

// Dumps the IPv4 routes and keeps those of the main table, dropping cached clones. The table id is
// read from RTA_TABLE when present, since rtm_table holds only eight bits.
std::optional<std::vector<Ipv4Route>> NetlinkIpHelper::routeTable() {
    if (!sock_) return std::nullopt;
    Msg m(nl().nlmsg_alloc_simple(RTM_GETROUTE, 0));
    rtmsg req{};
    req.rtm_family = AF_INET;
    if (!m || nl().nlmsg_append(m.get(), &req, sizeof req, NLMSG_ALIGNTO) < 0) return std::nullopt;
    std::vector<Ipv4Route> rows;
    const int err = query(m.get(), true, [&](nlmsghdr* h) {
        if (h->nlmsg_type != RTM_NEWROUTE) return;
        nlattr* tb[RTA_MAX + 1];
        if (nl().nlmsg_parse(h, sizeof(rtmsg), tb, RTA_MAX, nullptr) < 0) return;
        const auto* rt = static_cast<const rtmsg*>(nl().nlmsg_data(h));
        const std::uint32_t table = tb[RTA_TABLE] ? nl().nla_get_u32(tb[RTA_TABLE]) : rt->rtm_table;
        if (rt->rtm_family != AF_INET || table != RT_TABLE_MAIN || (rt->rtm_flags & RTM_F_CLONED))
            return;
        Ipv4Route r;
        r.mask = maskOf(rt->rtm_dst_len);
        r.destination = ntohl(attrU32(tb[RTA_DST])) & r.mask;
        r.nextHop = ntohl(attrU32(tb[RTA_GATEWAY]));
        r.ifIndex = static_cast<int>(attrU32(tb[RTA_OIF]));
        r.metric = static_cast<int>(attrU32(tb[RTA_PRIORITY]));
        r.type = rt->rtm_type;
        r.protocol = rt->rtm_protocol;
        if (tb[RTA_MULTIPATH] &&
            nl().nla_len(tb[RTA_MULTIPATH]) >= static_cast<int>(sizeof(rtnexthop))) {
            // A multipath route: its first hop stands for it.
            const auto* nh = static_cast<const rtnexthop*>(nl().nla_data(tb[RTA_MULTIPATH]));
            r.ifIndex = nh->rtnh_ifindex;
            nlattr* sub[RTA_MAX + 1];
            // The hop's own attributes follow its rtnexthop header; len is what remains after that
            // header.
            const int len = nh->rtnh_len - static_cast<int>(RTNH_LENGTH(0));
            if (len > 0 && nl().nla_parse(sub, RTA_MAX, reinterpret_cast<nlattr*>(RTNH_DATA(nh)), len,
                                     nullptr) == 0)
                r.nextHop = ntohl(attrU32(sub[RTA_GATEWAY]));
        }
        rows.push_back(r);
    });
    // Any failure discards the rows already gathered.
    if (err != 0) return std::nullopt;
    std::stable_sort(rows.begin(), rows.end(), [](const Ipv4Route& a, const Ipv4Route& b) {
        return a.destination != b.destination ? a.destination < b.destination : a.mask < b.mask;
    });
    return rows;
}

// Looks the gateway up in the IPv4 neighbour cache first, skipping entries in NUD_FAILED, and
// falls back to asking the kernel for the route to that address.
std::optional<int> NetlinkIpHelper::interfaceFor(std::uint32_t gateway) {
    if (!sock_) return std::nullopt;
    std::optional<int> found;
    {
        Msg m(nl().nlmsg_alloc_simple(RTM_GETNEIGH, 0));
        ndmsg nd{};
        nd.ndm_family = AF_INET;
        if (!m || nl().nlmsg_append(m.get(), &nd, sizeof nd, NLMSG_ALIGNTO) < 0) return std::nullopt;
        query(m.get(), true, [&](nlmsghdr* h) {
            // After a match, later entries are ignored but the dump is still read to NLMSG_DONE,
            // so none of it is left for the next query.
            if (found || h->nlmsg_type != RTM_NEWNEIGH) return;
            nlattr* tb[NDA_MAX + 1];
            if (nl().nlmsg_parse(h, sizeof(ndmsg), tb, NDA_MAX, nullptr) < 0 || !tb[NDA_DST]) return;
            const auto* n = static_cast<const ndmsg*>(nl().nlmsg_data(h));
            if (n->ndm_family == AF_INET && nl().nla_len(tb[NDA_DST]) == 4 &&
                ntohl(nl().nla_get_u32(tb[NDA_DST])) == gateway && !(n->ndm_state & NUD_FAILED))
                found = n->ndm_ifindex;
        });
    }
    if (found) return found;
    // Not in the cache (yet): ask the kernel which interface it would use.
    Msg m(nl().nlmsg_alloc_simple(RTM_GETROUTE, 0));
    rtmsg rt{};
    rt.rtm_family = AF_INET;
    // A /32 destination with RTA_DST asks for the route to that one address; the answer is a
    // single RTM_NEWROUTE, hence a non-dump query.
    rt.rtm_dst_len = 32;
    if (!m || nl().nlmsg_append(m.get(), &rt, sizeof rt, NLMSG_ALIGNTO) < 0 ||
        nl().nla_put_u32(m.get(), RTA_DST, htonl(gateway)) < 0)
        return std::nullopt;
    // An error from query leaves found empty, which is what is returned.
    query(m.get(), false, [&](nlmsghdr* h) {
        nlattr* tb[RTA_MAX + 1];
        if (h->nlmsg_type == RTM_NEWROUTE &&
            nl().nlmsg_parse(h, sizeof(rtmsg), tb, RTA_MAX, nullptr) == 0 && tb[RTA_OIF])
            found = static_cast<int>(nl().nla_get_u32(tb[RTA_OIF]));
    });
    return found;
}

// change() returns one result per route, so front() is this route's.
int NetlinkIpHelper::addRoute(const Ipv4Route& route) {
    return change({route}, true).front();
}
int NetlinkIpHelper::deleteRoute(const Ipv4Route& route) {
    return change({route}, false).front();
}
std::vector<int> NetlinkIpHelper::addRoutes(const std::vector<Ipv4Route>& routes) {
    return change(routes, true);
}
std::vector<int> NetlinkIpHelper::deleteRoutes(const std::vector<Ipv4Route>& routes) {
    return change(routes, false);
}

// Results start at EIO, which routes whose message could not be built keep. Routes go out kBatch
// at a time; route i of a batch gets sequence firstSeq + (i - from) whether built or not, so a
// reply's sequence minus firstSeq indexes pending. Example: seq_ at 1000 and three routes give
// 1001 to 1003, that is k 0 to 2.
std::vector<int> NetlinkIpHelper::change(const std::vector<Ipv4Route>& routes, bool add) {
    std::vector<int> results(routes.size(), EIO);
    if (!sock_) return results;
    const int fd = nl().nl_socket_get_fd(sock_);
    std::vector<char> out;
    std::vector<char>& in = receiveBuffer();
    for (std::size_t from = 0; from < routes.size(); from += kBatch) {
        const std::size_t to = std::min(routes.size(), from + kBatch);
        const std::uint32_t firstSeq = seq_ + 1;
        std::vector<bool> pending(to - from, false);
        // Byte offset in out of the last built message, the one that asks for an acknowledgement.
        std::size_t lastPending = 0;
        out.clear();
        for (std::size_t i = from; i < to; ++i) {
            const std::uint32_t seq = nextSeq();
            Msg m = routeMessage(routes[i], add);
            if (!m) continue;
            nlmsghdr* h = nl().nlmsg_hdr(m.get());
            h->nlmsg_flags |= NLM_F_REQUEST;
            h->nlmsg_seq = seq;
            h->nlmsg_pid = port_;
            const auto* bytes = reinterpret_cast<const char*>(h);
            out.insert(out.end(), bytes, bytes + NLMSG_ALIGN(h->nlmsg_len));
            pending[i - from] = true;
            lastPending = out.size() - NLMSG_ALIGN(h->nlmsg_len);
        }
        // Nothing in this batch could be built; all of it stays EIO.
        if (out.empty()) continue;
        // The kernel answers a request without NLM_F_ACK only when it fails, and works
        // through a datagram in order: once the last request's acknowledgement is in, every
        // earlier request that sent nothing has succeeded. One receive instead of one per
        // route.
        auto* last = reinterpret_cast<nlmsghdr*>(out.data() + lastPending);
        last->nlmsg_flags |= NLM_F_ACK;
        // Index within the batch of the last built request, whose answer ends the wait.
        const std::uint32_t lastK = last->nlmsg_seq - firstSeq;
        const auto giveUp = [&](int err) {
            for (std::size_t k = 0; k < pending.size(); ++k)
                if (pending[k]) results[from + k] = err;
        };
        if (send(fd, out.data(), out.size(), 0) < 0) {
            // A failed send gives its errno to every request built in this batch.
            giveUp(errno);
            continue;
        }
        while (pending[lastK]) {
            const ssize_t n = recv(fd, in.data(), in.size(), 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                // ENOBUFS: answers were lost, so silence no longer means success.
                giveUp(errno == EAGAIN ? ETIMEDOUT : errno);
                break;
            }
            for (nlmsghdr* r : messagesOf(in, static_cast<std::size_t>(n))) {
                // Unsigned subtraction: a reply to another batch or request wraps to a large k and
                // fails the bound check.
                const std::uint32_t k = r->nlmsg_seq - firstSeq;
                if (r->nlmsg_type != NLMSG_ERROR || k >= pending.size() || !pending[k]) continue;
                results[from + k] = -static_cast<const nlmsgerr*>(NLMSG_DATA(r))->error;
                pending[k] = false;
            }
            // Requests after lastK were never built and keep EIO.
            if (!pending[lastK])
                for (std::size_t k = 0; k < lastK; ++k)
                    if (pending[k]) {
                        results[from + k] = 0;
                        pending[k] = false;
                    }
        }
    }
    return results;
}

}  // namespace zenrun
