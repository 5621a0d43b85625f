#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "platform/icmp.h"

namespace zenrun {

class HelperLink;

// ICMP echo as the desktop user: the datagram ICMP socket where net.ipv4.ping_group_range lets
// this user open one (the platform's factory opens it); otherwise each echo is asked of
// zenrun-helperd, which holds a raw socket.
//
// An echo the helper could not be asked for fails with the link's worded reason. After such a
// failure the helper is asked again only after a pause, by one echo at a time; the others fail
// at once meanwhile, so that a helper that is missing or does not answer costs one wait, not
// one per echo of a speed test.
class HelperIcmp : public Icmp {
public:
    static constexpr int kRetryAfterMs = 3000;

    // `local`: the datagram socket, which then answers every echo (null: always through the
    // helper).
    explicit HelperIcmp(const HelperLink& link, std::unique_ptr<Icmp> local = nullptr);
    ~HelperIcmp() override;

    EchoReply echo(const QString& address, int payloadBytes, int ttl, int timeoutMs) override;
    // On the local socket's own loop; relayed echoes each wait in echo().
    bool startEcho(const QString& address, int payloadBytes, int ttl, int timeoutMs,
                   std::function<void(const EchoReply&)> done) override;
    // Whether echoes go through the helper (false: the local datagram socket).
    bool relayed() const { return local_ == nullptr; }

private:
    using Clock = std::chrono::steady_clock;

    const HelperLink& link_;
    std::unique_ptr<Icmp> local_;

    // The helper's state as the last relayed echo found it.
    std::mutex mu_;
    bool down_ = false;        // the last echo could not be asked of the helper
    QString downText_;         // and why, worded
    Clock::time_point retry_;  // when one echo may ask it again
    bool trying_ = false;      // that echo is on its way
};

}  // namespace zenrun
