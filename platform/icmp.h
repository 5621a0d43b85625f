#pragma once

#include <QString>
#include <functional>

namespace zenrun {

// One ICMP echo request and what became of it.
struct EchoReply {
    enum Status {
        Answered,  // a matching echo reply came back; rttMs holds the round trip
        NoAnswer,  // nothing came back in time; rttMs holds the time waited (>= the time-out)
        Failed,    // the request could not be sent: unusable address, no socket
    };
    Status status = Failed;
    int rttMs = 0;  // whole milliseconds, truncated
    // Failed: why, worded for the user, where the service has more to say than that the
    // request could not be sent (the service that sends it cannot be reached).
    QString reason{};
};

// The ICMP echo service. A call blocks its thread until the reply or the time-out; any number
// of threads may call at once and their requests do not disturb each other.
class Icmp {
public:
    virtual ~Icmp() = default;
    // `address` is an IPv4 address in dotted form; `payloadBytes` the data after the ICMP
    // header; `ttl` the IP time to live.
    virtual EchoReply echo(const QString& address, int payloadBytes, int ttl, int timeoutMs) = 0;

    // The same request without a thread waiting for it: sends and returns; `done` runs once
    // with the reply, on a thread of the service's (before this returns when nothing could be
    // sent). Many requests wait on the service's one loop. False where the service cannot do
    // this (nothing sent, `done` never runs): the caller then waits in echo() instead.
    virtual bool startEcho(const QString& /*address*/, int /*payloadBytes*/, int /*ttl*/,
                           int /*timeoutMs*/, std::function<void(const EchoReply&)> /*done*/) {
        return false;
    }
};

}  // namespace zenrun
