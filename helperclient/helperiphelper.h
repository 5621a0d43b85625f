#pragma once

#include <QString>

#include "platform/iphelper.h"

namespace zenrun {

class HelperLink;

// The routing table through zenrun-helperd. Reads are calls; additions and deletions go in
// batches, one call each. When the helper cannot be reached or refuses, every route of the
// batch fails with EPERM and the user is told why.
class HelperIpHelper : public IpHelper {
public:
    explicit HelperIpHelper(const HelperLink& link) : link_(link) {}

    std::optional<std::vector<Ipv4Route>> routeTable() override;
    std::optional<int> interfaceFor(std::uint32_t gateway) override;
    int addRoute(const Ipv4Route& route) override;
    int deleteRoute(const Ipv4Route& route) override;
    std::vector<int> addRoutes(const std::vector<Ipv4Route>& routes) override;
    std::vector<int> deleteRoutes(const std::vector<Ipv4Route>& routes) override;

private:
    std::vector<int> change(const QString& method, const std::vector<Ipv4Route>& routes);

    const HelperLink& link_;
};

}  // namespace zenrun
