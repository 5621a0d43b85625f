#pragma once

// What zenrun-helperd takes from a caller, whoever it is: every value is checked here before
// it reaches the routing table, a peers file, pppd, the resolver or a socket.

#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <vector>

#include "platform/iphelper.h"
#include "platform/ras.h"

namespace zenrun::guard {

// Empty when the value may be used; otherwise why not, in words (the refusal's message).

// A route the helper may add: unicast, our protocol mark, a contiguous mask with no host bits
// in the destination, and a gateway on a network directly connected to the route's interface
// (or no gateway and an interface that has such a network). `table` is the main table now.
QString routeToAdd(const Ipv4Route& route, const std::vector<Ipv4Route>& table);
// A phonebook entry's name, server and texts.
QString entry(const QString& name, const RasEntry& e);
QString entryName(const QString& name);
QString credentials(const QString& user, const QString& password);
// An adapter name as the kernel allows one; a server list of dotted quads, at most the cap.
QString adapterName(const QString& name);
QString dnsServers(const QStringList& servers);
// An echo request: a dotted quad, a payload that fits one datagram, a TTL, a time-out.
QString echo(const QString& address, int payloadBytes, int ttl, int timeoutMs);

// At most `perSecond` events in any second, per caller; the caller keeps one of these.
class Rate {
public:
    explicit Rate(int perSecond) : perSecond_(perSecond) {}
    bool take(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    int perSecond_;
    std::deque<std::chrono::steady_clock::time_point> recent_;
};

}  // namespace zenrun::guard
