// The route logic as the assembled client drives it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/clientapp.h"
#include "core/state/clientstate.h"
#include "netcfg/routejournal.h"
#include "netcfg/routetable.h"
#include "platform/ipv4.h"
#include "platform/sim/simplatform.h"
#include "ui/mainwindow.h"

namespace zenrun {
namespace {

// Turns dotted text into the numeric form that Ipv4Route fields hold.
std::uint32_t ip(const char* text) {
    return *parseIpv4(QString::fromLatin1(text));
}

TEST(ClientRoutes, StartClearsLeftoversAndTheWindowDrivesTheRoutes) {
    SimPlatform sim;
    QTemporaryDir dir;
    sim.platform.stateDir = dir.path();
    // This route uses a protocol other than kZenrunRouteProtocol, so start must keep it.
    const Ipv4Route gatewayRoute{0, 0, ip("192.168.1.1"), 2, 1, 3, 100};
    const Ipv4Route leftover{
        ip("1.0.0.0"), ip("255.0.0.0"), ip("192.168.1.1"), 2, 1, kZenrunRouteProtocol, 100};
    sim.ipHelper.setRoutes({gatewayRoute, leftover});
    // The journal lists the leftover as a route this client added, which is how start knows to
    // remove it.
    ASSERT_TRUE(RouteJournal(dir.path() + QStringLiteral("/routes.journal")).write({leftover}));

    ClientState state;
    ClientApp app(state, sim.platform, {false});
    app.seams().exitProcess = [](int) {};
    // Replaces the login window by setting signed-in state directly, with the server address the
    // routes point at.
    app.seams().showLogin = [&] {
        state.account.signedIn = true;
        state.account.serverHostIp = QStringLiteral("203.0.113.7");
        state.ui.firstShow = FirstShow::Running;
    };
    ASSERT_TRUE(app.start());
    EXPECT_EQ(sim.ipHelper.routes().size(), 1u) << "the leftover route is gone";

    // The first show applies the route mode; the hidden buttons add and remove its routes.
    app.shell().onFirstShowTick();
    app.mainForm().loadRoutesButton->click();
    ASSERT_EQ(sim.ipHelper.routes().size(), 2u);
    EXPECT_EQ(sim.ipHelper.routes().back().destination, ip("203.0.113.7"));
    // Routes added by the hidden button do not mark the state as added by a connect.
    EXPECT_FALSE(state.link.routesAdded);
    app.mainForm().deleteRoutesButton->click();
    EXPECT_EQ(sim.ipHelper.routes().size(), 1u);

    // Closing the window removes routes a connect added.
    app.mainForm().loadRoutesButton->click();
    // Set by hand, as a connect would set it, so that closing has routes to remove.
    state.link.routesAdded = true;
    app.shell().onClosed();
    EXPECT_EQ(sim.ipHelper.routes().size(), 1u);
    EXPECT_FALSE(state.link.routesAdded);
}

}  // namespace
}  // namespace zenrun
