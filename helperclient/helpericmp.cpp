#include "helperclient/helpericmp.h"

#include "helperapi/helperwire.h"
#include "helper1proxy.h"
#include "helperclient/helperlink.h"

#include <utility>

namespace zenrun {

HelperIcmp::HelperIcmp(const HelperLink& link, std::unique_ptr<Icmp> local)
    : link_(link), local_(std::move(local)) {}

HelperIcmp::~HelperIcmp() = default;

bool HelperIcmp::startEcho(const QString& address, int payloadBytes, int ttl, int timeoutMs,
                           std::function<void(const EchoReply&)> done) {
    return local_ && local_->startEcho(address, payloadBytes, ttl, timeoutMs, std::move(done));
}

EchoReply HelperIcmp::echo(const QString& address, int payloadBytes, int ttl, int timeoutMs) {
    if (local_) return local_->echo(address, payloadBytes, ttl, timeoutMs);
    EchoReply r;
    {
        std::lock_guard lock(mu_);
        if (down_) {
            if (trying_ || Clock::now() < retry_) {
                r.reason = downText_;
                return r;
            }
            trying_ = true;
        }
    }
    const HelperLink::Answer a =
        link_.call([&](Helper1Proxy& h) { return h.Echo(address, payloadBytes, ttl, timeoutMs); },
                   timeoutMs);
    // Only a helper that could not be asked (absent or silent) makes the echoes pause and
    // count as unanswered; a refused echo (over the helper's cap, an address it will not
    // take) is that echo's own failure and leaves the line as it was.
    const bool unreachable = a.problem == HelperLink::Problem::Unreachable ||
                             a.problem == HelperLink::Problem::NotAnswering;
    {
        std::lock_guard lock(mu_);
        trying_ = false;
        down_ = unreachable;
        if (down_) {
            downText_ = a.text;
            retry_ = Clock::now() + std::chrono::milliseconds(kRetryAfterMs);
        }
    }
    if (!a.ok()) {
        if (unreachable) r.reason = a.text;  // Failed: the request could not be sent
        return r;
    }
    const auto answer = a.value<helperbus::EchoAnswer>();
    if (answer.status == EchoReply::Answered || answer.status == EchoReply::NoAnswer)
        r.status = static_cast<EchoReply::Status>(answer.status);
    r.rttMs = answer.rttMs;
    return r;
}

}  // namespace zenrun
