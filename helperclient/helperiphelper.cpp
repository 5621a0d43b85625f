/*
 * Reads and changes the IPv4 routing table through zenrun-helperd. Reads are typed calls on the
 * generated proxy. Additions and deletions all go through change, which sends the whole batch as
 * one route block and decodes the per-route results from the reply.
 */
#include "helperclient/helperiphelper.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <cerrno>

#include "helperapi/helperwire.h"
#include "helper1proxy.h"
#include "helperclient/helperlink.h"

namespace zenrun {

std::optional<std::vector<Ipv4Route>> HelperIpHelper::routeTable() {
    const HelperLink::Answer a = link_.call([](Helper1Proxy& h) { return h.GetRouteTable(); });
    if (!a.ok()) return std::nullopt;
    return helperbus::RouteBlock{a.value<QByteArray>()}.routes();
}

std::optional<int> HelperIpHelper::interfaceFor(std::uint32_t gateway) {
    const HelperLink::Answer a = link_.call([&](Helper1Proxy& h) { return h.GetInterfaceFor(gateway); });
    const int ifIndex = a.value<int>();
    // A failed call leaves no values, so value<int> gives 0; that, like any index at or below
    // zero, means no interface.
    if (!a.ok() || ifIndex <= 0) return std::nullopt;
    return ifIndex;
}

int HelperIpHelper::addRoute(const Ipv4Route& route) {
    return addRoutes({route}).front();
}

int HelperIpHelper::deleteRoute(const Ipv4Route& route) {
    return deleteRoutes({route}).front();
}

std::vector<int> HelperIpHelper::addRoutes(const std::vector<Ipv4Route>& routes) {
    return change(QStringLiteral("AddRoutes"), routes);
}

std::vector<int> HelperIpHelper::deleteRoutes(const std::vector<Ipv4Route>& routes) {
    return change(QStringLiteral("DeleteRoutes"), routes);
}

std::vector<int> HelperIpHelper::change(const QString& method,
                                        const std::vector<Ipv4Route>& routes) {
    if (routes.empty()) return {};
    const HelperLink::Answer a = link_.change(method, {helperbus::RouteBlock::of(routes).bytes});
    // Any failure of the call, refusals included, fails the whole batch: three routes give EPERM,
    // EPERM, EPERM.
    if (!a.ok()) return std::vector<int>(routes.size(), EPERM);
    return helperbus::RouteFailures{a.value<QByteArray>()}.results(routes.size());
}

}  // namespace zenrun
