/*
 * Pings for a client without rights: through its own datagram ICMP socket when the kernel allows
 * one, otherwise by asking the helper over its link. Asynchronous echoes work only with the local
 * socket and fail without it.
 */
#include "platform/helper/helpericmp.h"

#include "platform/helper/helperlink.h"
#include "platform/linux/linuxicmp.h"

namespace zenrun {

// Only a datagram socket is kept, as it needs no rights; any other outcome leaves local_ null.
HelperIcmp::HelperIcmp(const HelperLink& link) : link_(link) {
    auto local = std::make_unique<LinuxIcmp>();
    if (local->open(true) && local->mode() == LinuxIcmp::Mode::Datagram) local_ = std::move(local);
}

HelperIcmp::~HelperIcmp() = default;

bool HelperIcmp::startEcho(const QString& address, int payloadBytes, int ttl, int timeoutMs,
                           std::function<void(const EchoReply&)> done) {
    return local_ && local_->startEcho(address, payloadBytes, ttl, timeoutMs, std::move(done));
}

EchoReply HelperIcmp::echo(const QString& address, int payloadBytes, int ttl, int timeoutMs) {
    if (local_) return local_->echo(address, payloadBytes, ttl, timeoutMs);
    const HelperLink::Answer a =
        link_.call(QStringLiteral("Echo"), {address, payloadBytes, ttl, timeoutMs},
                   HelperLink::Wait::Read, timeoutMs);
    EchoReply r;
    if (!a.ok()) return r;  // Failed: the request could not be sent
    const int status = a.at(0).toInt();
    // A status outside these two keeps the reply's default status; the round trip is taken
    // regardless.
    if (status == EchoReply::Answered || status == EchoReply::NoAnswer)
        r.status = static_cast<EchoReply::Status>(status);
    r.rttMs = a.at(1).toInt();
    return r;
}

}  // namespace zenrun
