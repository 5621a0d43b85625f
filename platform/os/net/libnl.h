#pragma once

#include <netlink/addr.h>
#include <netlink/attr.h>
#include <netlink/cache.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/socket.h>

namespace zenrun {

// The functions of libnl (libnl-3 and libnl-route-3) this program calls.
#define ZENRUN_LIBNL_FUNCTIONS(X)                                                              \
    X(nl_addr_get_binary_addr) X(nl_addr_get_family) X(nl_addr_get_len) X(nl_cache_free)      \
    X(nl_cache_get_first) X(nl_cache_get_next) X(nl_connect) X(nl_socket_add_memberships)      \
    X(nl_socket_alloc) X(nl_socket_disable_seq_check) X(nl_socket_free) X(nl_socket_get_fd)    \
    X(nl_socket_get_local_port) X(nl_socket_set_buffer_size) X(nl_socket_set_nonblocking)      \
    X(nla_data) X(nla_get_u32) X(nla_len) X(nla_parse) X(nla_put_u32) X(nlmsg_alloc_simple)    \
    X(nlmsg_append) X(nlmsg_data) X(nlmsg_free) X(nlmsg_hdr) X(nlmsg_parse)                    \
    X(rtnl_addr_alloc_cache) X(rtnl_addr_get_family) X(rtnl_addr_get_flags)                    \
    X(rtnl_addr_get_ifindex) X(rtnl_addr_get_local) X(rtnl_addr_get_peer)                      \
    X(rtnl_link_alloc_cache) X(rtnl_link_get_flags) X(rtnl_link_get_ifindex)                   \
    X(rtnl_link_get_kernel) X(rtnl_link_get_name) X(rtnl_link_get_stat) X(rtnl_link_put)

// libnl, loaded when first asked for. Only a client run as root and the helper talk
// rtnetlink through it; a client run as the desktop user, or in the demo, never maps it.
struct LibNl {
#define ZENRUN_LIBNL_POINTER(name) decltype(&::name) name = nullptr;
    ZENRUN_LIBNL_FUNCTIONS(ZENRUN_LIBNL_POINTER)
#undef ZENRUN_LIBNL_POINTER
};

// The loaded functions; null when the libraries cannot be loaded (why is logged, once).
// Safe from any thread.
const LibNl* libnl();
// For code that runs only once libnl() has answered (behind a socket it opened).
inline const LibNl& nl() { return *libnl(); }

}  // namespace zenrun
