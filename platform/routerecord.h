#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/iphelper.h"

namespace zenrun {

// Route identity: what tells two routes apart for deletion (Ipv4Route::sameRoute), as a hash
// set, so that lists of thousands are matched without walking one per route.
struct RouteIdentityHash {
    std::size_t operator()(const Ipv4Route& r) const;
};
struct SameRouteIdentity {
    bool operator()(const Ipv4Route& a, const Ipv4Route& b) const { return a.sameRoute(b); }
};
using RouteSet = std::unordered_set<Ipv4Route, RouteIdentityHash, SameRouteIdentity>;

// The one text form of a route in the files that remember what was installed (the client's
// journal, the helper's change record): one line of seven fields,
//   "DESTINATION MASK NEXT-HOP IFINDEX TYPE PROTOCOL METRIC"
// addresses as dotted quads, the rest decimal.
QByteArray routeRecord(const Ipv4Route& route);  // without the line break
void appendRouteRecord(QByteArray& out, const Ipv4Route& route);  // the same, added to `out`
// A line's fields, blanks around and between them allowed; empty unless all seven are there
// and valid (strict dotted quads, a contiguous mask, numbers that fit).
std::optional<Ipv4Route> parseRouteRecord(QByteArrayView line);

// Whole files of such lines; a line that is not a whole, valid route is skipped.
QByteArray routeRecords(const std::vector<Ipv4Route>& routes);
std::vector<Ipv4Route> parseRouteRecords(QByteArrayView text);

}  // namespace zenrun
