#include "helperclient/helperiphelper.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <cerrno>

#include "helperapi/helperwire.h"
#include "helperclient/helperlink.h"

namespace zenrun {

std::optional<std::vector<Ipv4Route>> HelperIpHelper::routeTable() {
    const HelperLink::Answer a = link_.call(QStringLiteral("GetRouteTable"));
    if (!a.ok()) return std::nullopt;
    const auto routes = qdbus_cast<QList<Ipv4Route>>(a.at(0));
    return std::vector<Ipv4Route>(routes.begin(), routes.end());
}

std::optional<int> HelperIpHelper::interfaceFor(std::uint32_t gateway) {
    const HelperLink::Answer a = link_.call(QStringLiteral("GetInterfaceFor"), {gateway});
    if (!a.ok() || a.at(0).toInt() <= 0) return std::nullopt;
    return a.at(0).toInt();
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
    const QList<Ipv4Route> list(routes.begin(), routes.end());
    const HelperLink::Answer a =
        link_.call(method, {QVariant::fromValue(list)}, HelperLink::Wait::Change);
    std::vector<int> results(routes.size(), EPERM);
    if (!a.ok()) return results;
    const auto got = qdbus_cast<QList<int>>(a.at(0));
    for (qsizetype i = 0; i < got.size() && i < static_cast<qsizetype>(results.size()); ++i)
        results[static_cast<std::size_t>(i)] = got.at(i);
    return results;
}

}  // namespace zenrun
