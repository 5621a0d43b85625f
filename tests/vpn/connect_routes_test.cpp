// Connect and the routes of the chosen mode when the routing table and the client's memory of
// it differ.
#include "vpnrig.h"

namespace zenrun::testing {
namespace {

using ConnectRoutes = VpnRig;

// The routes are checked against the table, not our memory, whenever a connect finds them
// marked as in place: a helper that restarted meanwhile removed them with its leftovers.
TEST_F(ConnectRoutes, RoutesARestartedHelperRemovedAreAddedAgain) {
    connectUp();
    ASSERT_EQ(ourRoutes(), 1u);
    const auto lan = std::vector<Ipv4Route>(sim.ipHelper.routes().begin(),
                                            sim.ipHelper.routes().begin() + systemRoutes);
    sim.ipHelper.setRoutes(lan);  // the helper's clean-up at its restart
    // Still marked (the link's end was never seen): the next connect finds them missing.
    state.link.connected = false;
    idlelayout(*form, state.link);
    connectUp();
    EXPECT_TRUE(state.link.routesAdded);
    EXPECT_EQ(ourRoutes(), 1u);
    disconnect->onDisconnectClicked();
    EXPECT_EQ(ourRoutes(), 0u);
}

}  // namespace
}  // namespace zenrun::testing
