// ICMP echo with the helper's raw socket, for a user the datagram socket is closed to: each
// caller's requests are capped in rate and in how many wait at once.

#include <QThreadPool>
#include <atomic>

#include "helper/helperservice.h"
#include "platform/icmp.h"

namespace zenrun {

using namespace helperbus;

EchoAnswer HelperService::Echo(const QString& address, int payloadBytes, int ttl,
                               int timeoutMs) {
    const QString who = caller();
    if (QString why = guard::echo(address, payloadBytes, ttl, timeoutMs); !why.isEmpty()) {
        refuse(kInvalidArgument, why);
        return {};
    }
    auto& waiting = echoWaiting_[who];
    if (!waiting) waiting = std::make_shared<std::atomic<int>>(0);
    auto rate = echoRate_.try_emplace(who, kMaxEchoesPerSecond).first;
    if (waiting->load() >= kMaxEchoesWaiting || !rate->second.take()) {
        refuse(kLimitExceeded, QStringLiteral("too many echo requests"));
        return {};
    }
    setDelayedReply(true);
    const QDBusMessage call = message();
    ++*waiting;
    Icmp* icmp = h_.icmp.get();
    QDBusConnection bus = bus_;
    std::shared_ptr<std::atomic<int>> count = waiting;
    echoes_->start([=]() mutable {
        const EchoReply r = icmp->echo(address, payloadBytes, ttl, timeoutMs);
        --*count;
        bus.send(call.createReply(
            QVariant::fromValue(EchoAnswer{static_cast<int>(r.status), r.rttMs})));
    });
    return {};
}

}  // namespace zenrun
