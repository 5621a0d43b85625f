#pragma once

#include <memory>

#include "platform/icmp.h"

namespace zenrun {

class HelperLink;
class LinuxIcmp;

// ICMP echo as the desktop user: the datagram ICMP socket where net.ipv4.ping_group_range lets
// this user open one; otherwise each echo is asked of zenrun-helperd, which holds a raw socket.
class HelperIcmp : public Icmp {
public:
    explicit HelperIcmp(const HelperLink& link);
    ~HelperIcmp() override;

    EchoReply echo(const QString& address, int payloadBytes, int ttl, int timeoutMs) override;
    // On the local socket's own loop; relayed echoes each wait in echo().
    bool startEcho(const QString& address, int payloadBytes, int ttl, int timeoutMs,
                   std::function<void(const EchoReply&)> done) override;
    // Whether echoes go through the helper (false: the local datagram socket).
    bool relayed() const { return local_ == nullptr; }

private:
    const HelperLink& link_;
    std::unique_ptr<LinuxIcmp> local_;
};

}  // namespace zenrun
