/*
 * Answers simulated echo requests from per-address tables guarded by one mutex. Each request takes
 * its round trip from the address's script while entries remain, else from the table, and reply()
 * turns that round trip into answered or timed out. A blocking echo() sleeps on the condition
 * variable while its address is held, and startEcho() parks a held request in started_. release()
 * and releaseAll() wake the sleepers and end the parked requests through endReleased().
 */
#include "platform/sim/simicmp.h"

#include <arpa/inet.h>

#include <chrono>
#include <optional>
#include <thread>

namespace zenrun {

namespace {
// Script entries below zero map to kSilent, so only setUnusable produces kUnusable.
constexpr int kSilent = -1;
constexpr int kUnusable = -2;

// A dotted IPv4 address as its number. inet_pton takes only the usual form ("10.0.0.1", not
// "010.0.0.1" or "10.0.0.1 "), so two texts never share a key.
std::optional<quint32> ipv4key(const QString& address) {
    in_addr a{};
    if (address.contains(QChar(u'\0'))) return std::nullopt;  // the C text would end there
    if (inet_pton(AF_INET, address.toLatin1().constData(), &a) != 1) return std::nullopt;
    return a.s_addr;
}
}  // namespace

int SimIcmp::tableRtt(const QString& address) const {
    // An address that parses as IPv4 is looked up only in rtt4_, anything else only in rtt_; an
    // address in neither is silent.
    if (const std::optional<quint32> key = ipv4key(address)) return rtt4_.value(*key, kSilent);
    return rtt_.value(address, kSilent);
}

void SimIcmp::setTableRtt(const QString& address, int rtt) {
    if (const std::optional<quint32> key = ipv4key(address))
        rtt4_[*key] = rtt;
    else
        rtt_[address] = rtt;
}

int SimIcmp::nextRtt(const QString& address) {
    int rtt = tableRtt(address);
    // A script entry is used up even when the table holds another value: script {-5, 30} gives
    // silent, then 30 ms, then the table.
    if (auto it = scripts_.find(address); it != scripts_.end() && !it->isEmpty()) {
        const int scripted = it->takeFirst();
        rtt = scripted < 0 ? kSilent : scripted;
    }
    return rtt;
}

EchoReply SimIcmp::reply(int rtt, int timeoutMs) {
    if (rtt == kUnusable) return {};
    // A round trip equal to the time-out counts as unanswered: rtt 50 with timeout 50 gives
    // NoAnswer after 50 ms, and a negative time-out reports 0 ms waited.
    const bool answered = rtt >= 0 && rtt < timeoutMs;
    const int waited = answered ? rtt : std::max(timeoutMs, 0);
    return {answered ? EchoReply::Answered : EchoReply::NoAnswer, waited};
}

EchoReply SimIcmp::echo(const QString& address, int payloadBytes, int ttl, int timeoutMs) {
    int rtt = kSilent;
    bool realTime = false;
    {
        std::unique_lock lock(mu_);
        // The request is recorded before the unreachable check, so requests that fail also appear
        // in requests().
        if (recording_) requests_.append({address, payloadBytes, ttl, timeoutMs});
        if (!unreachable_.isEmpty()) {
            EchoReply failed;
            failed.reason = unreachable_;
            return failed;
        }
        rtt = nextRtt(address);
        realTime = realTime_;
        // The wait gives up mu_ while blocked, so release() can take the lock, change held_ and
        // notify; waiting_ counts this request meanwhile.
        ++waiting_;
        cv_.wait(lock, [&] { return held_.count(address) == 0; });
        --waiting_;
    }
    const EchoReply r = reply(rtt, timeoutMs);
    // The sleep runs after the lock is dropped, so other threads' requests proceed while this one
    // waits.
    if (realTime && rtt != kUnusable)
        std::this_thread::sleep_for(std::chrono::milliseconds(r.rttMs));
    return r;
}

bool SimIcmp::startEcho(const QString& address, int payloadBytes, int ttl, int timeoutMs,
                        std::function<void(const EchoReply&)> done) {
    {
        std::lock_guard lock(mu_);
        if (!loop_) return false;
        if (recording_) requests_.append({address, payloadBytes, ttl, timeoutMs});
        // The round trip of a parked request is drawn only when endReleased ends it, so a script
        // or table change made while it is held still applies.
        if (held_.count(address) != 0) {
            ++waiting_;
            started_.push_back({address, timeoutMs, std::move(done)});
            return true;
        }
    }
    int rtt = kSilent;
    {
        std::lock_guard lock(mu_);
        rtt = nextRtt(address);
    }
    // done() runs with no lock held, so it may call back into this object without blocking on mu_.
    done(reply(rtt, timeoutMs));
    return true;
}

void SimIcmp::setLoop(bool on) {
    std::lock_guard lock(mu_);
    loop_ = on;
}

// Ends the started requests no longer held, on this thread, outside the lock.
void SimIcmp::endReleased() {
    std::vector<std::pair<std::function<void(const EchoReply&)>, EchoReply>> ended;
    {
        std::lock_guard lock(mu_);
        for (auto it = started_.begin(); it != started_.end();) {
            if (held_.count(it->address) != 0) {
                ++it;
                continue;
            }
            // Callbacks are collected under the lock and run after it is released, in the order
            // the requests were started.
            ended.emplace_back(std::move(it->done), reply(nextRtt(it->address), it->timeoutMs));
            --waiting_;
            it = started_.erase(it);
        }
    }
    for (auto& [done, r] : ended) done(r);
}

void SimIcmp::setRtt(const QString& address, int rttMs) {
    std::lock_guard lock(mu_);
    setTableRtt(address, rttMs < 0 ? kSilent : rttMs);
}

void SimIcmp::setSilent(const QString& address) {
    std::lock_guard lock(mu_);
    setTableRtt(address, kSilent);
}

void SimIcmp::setUnreachable(const QString& reason) {
    std::lock_guard lock(mu_);
    unreachable_ = reason;
}

void SimIcmp::setUnusable(const QString& address) {
    std::lock_guard lock(mu_);
    setTableRtt(address, kUnusable);
}

void SimIcmp::script(const QString& address, const QList<int>& rttsMs) {
    std::lock_guard lock(mu_);
    scripts_[address] = rttsMs;
}

void SimIcmp::setRecording(bool on) {
    std::lock_guard lock(mu_);
    recording_ = on;
}

void SimIcmp::setRealTime(bool on) {
    std::lock_guard lock(mu_);
    realTime_ = on;
}

void SimIcmp::hold(const QString& address) {
    std::lock_guard lock(mu_);
    held_.insert(address);
}

void SimIcmp::release(const QString& address) {
    {
        std::lock_guard lock(mu_);
        held_.erase(address);
    }
    // Blocked echo() callers wake here; parked startEcho() callbacks run on this releasing thread.
    cv_.notify_all();
    endReleased();
}

void SimIcmp::releaseAll() {
    {
        std::lock_guard lock(mu_);
        held_.clear();
    }
    cv_.notify_all();
    endReleased();
}

QList<SimIcmp::Request> SimIcmp::requests() const {
    std::lock_guard lock(mu_);
    // A copy of its own, made under the lock: a shared one would be copied when the caller
    // first writes to it, while an echo thread may be appending to ours.
    QList<Request> copy = requests_;
    copy.detach();
    return copy;
}

int SimIcmp::waiting() const {
    std::lock_guard lock(mu_);
    return waiting_;
}

}  // namespace zenrun
