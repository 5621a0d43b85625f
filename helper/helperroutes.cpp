// The helper's route calls. A client adds only routes the guards allow and deletes only the
// ones it added; each is in the change record before the kernel has it.

#include <cerrno>

#include "helper/helperservice.h"
#include "platform/routerecord.h"

namespace zenrun {

using namespace helperbus;

std::vector<Ipv4Route> HelperService::currentTable() {
    return h_.routes->routeTable().value_or(std::vector<Ipv4Route>{});
}

QByteArray HelperService::GetRouteTable() {
    caller();
    const auto table = h_.routes->routeTable();
    if (!table) {
        refuse(kFailed, QStringLiteral("the routing table cannot be read"));
        return {};
    }
    return RouteBlock::of(*table).bytes;
}

int HelperService::GetInterfaceFor(uint gateway) {
    caller();
    return h_.routes->interfaceFor(gateway).value_or(0);
}

std::optional<std::vector<Ipv4Route>> HelperService::plan(const RouteBlock& block) {
    caller();
    if (block.count() > kMaxRoutesPerCall) {
        refuse(kLimitExceeded, QStringLiteral("too many routes in one call"));
        return std::nullopt;
    }
    auto routes = block.routes();
    if (!routes) refuse(kInvalidArgument, QStringLiteral("not a whole number of route records"));
    return routes;
}

QByteArray HelperService::AddRoutes(const QByteArray& block) {
    auto plan = this->plan({block});
    if (!plan) return {};
    authorized(kActionConnect, [this, routes = std::move(*plan)](const QDBusMessage& call) {
        const std::vector<Ipv4Route> table = currentTable();
        std::vector<int> results;
        results.reserve(routes.size());
        std::vector<Ipv4Route> taken;
        std::vector<std::size_t> where;
        for (std::size_t i = 0; i < routes.size(); ++i) {
            const bool ok = guard::routeToAdd(routes[i], table).isEmpty();
            results.push_back(ok ? 0 : EINVAL);
            if (ok) {
                taken.push_back(routes[i]);
                where.push_back(i);
            }
        }
        if (!taken.empty()) {
            // Written first: a helper killed among the additions still knows them.
            if (!record_.append(taken))
                return refusal(call, kFailed, QStringLiteral("the change record cannot be kept"));
            const std::vector<int> done = h_.routes->addRoutes(taken);
            ClientChanges& c = record_.of(call.service());
            bool all = true;
            for (std::size_t k = 0; k < taken.size(); ++k) {
                const int err = k < done.size() ? done[k] : EIO;
                results[where[k]] = err;
                if (err == 0) c.routes.push_back(taken[k]);
                all = all && err == 0;
            }
            // Written again only when the kernel refused some: the record already says the rest.
            if (!all) record_.save();
        }
        return call.createReply(RouteFailures::of(results).bytes);
    });
    return {};
}

// Not put to polkit: a client deletes only what it added, which the helper undoes anyway the
// moment the client leaves the bus; asking would grant nothing and cost every disconnect.
QByteArray HelperService::DeleteRoutes(const QByteArray& block) {
    auto plan = this->plan({block});
    if (!plan) return {};
    const std::vector<Ipv4Route>& routes = *plan;
    ClientChanges& c = record_.of(caller());
    // Only what this client added: never the system's routes nor another client's.
    const RouteSet mine(c.routes.begin(), c.routes.end());
    std::vector<int> results;
    results.reserve(routes.size());
    std::vector<Ipv4Route> ours;
    std::vector<std::size_t> where;
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const bool owned = mine.count(routes[i]) != 0;
        results.push_back(owned ? 0 : EPERM);
        if (owned) {
            ours.push_back(routes[i]);
            where.push_back(i);
        }
    }
    const std::vector<int> done = h_.routes->deleteRoutes(ours);
    RouteSet gone;
    for (std::size_t k = 0; k < ours.size(); ++k) {
        const int err = k < done.size() ? done[k] : EIO;
        results[where[k]] = err;
        if (err == 0 || err == ESRCH) gone.insert(ours[k]);
    }
    std::erase_if(c.routes, [&](const Ipv4Route& r) { return gone.count(r) != 0; });
    if (!gone.empty()) record_.save();
    return RouteFailures::of(results).bytes;
}

}  // namespace zenrun
