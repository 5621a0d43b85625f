// The route logic on the real routing table of a private network namespace.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>

#include "core/state/clientstate.h"
#include "netcfg/routejournal.h"
#include "netcfg/routes.h"
#include "platform/ipv4.h"
#include "testnetns.h"

namespace zenrun {
namespace {

using zenrun::testing::TestNetns;

const QString kServer = QStringLiteral("10.250.0.9");

// Each test gets its own namespace with a netlink helper opened inside it, real Qt controls, and a
// temporary directory for the route journal, so the routes are added to and removed from a live
// kernel table.
struct NetnsRoutesTest : ::testing::Test {
    TestNetns ns;
    std::unique_ptr<NetlinkIpHelper> ip;
    ClientState state;
    QComboBox routeModeCombo, routeListCombo;
    QPushButton loadRoutesButton, deleteRoutesButton;
    QTemporaryDir dir;
    std::unique_ptr<Routes> routes;

    void SetUp() override {
        // A non-empty reason means the namespace could not be set up, so the test is skipped
        // rather than failed.
        if (!ns.unusable().isEmpty()) GTEST_SKIP() << ns.unusable().toStdString();
        ip = ns.openIpHelper();
        // Stops SetUp before makeRoutes dereferences a null helper.
        ASSERT_TRUE(ip) << "cannot open netlink inside " << ns.name().toStdString();
        state.account.serverHostIp = kServer;
        // With this single item, index 0 is current, and item 0 is the global mode: a host route
        // to the account's server.
        routeModeCombo.addItem(QStringLiteral("全局加速"));
        routes = makeRoutes();
    }
    // Kept separate so a test can build a second Routes on the same helper and journal path, as
    // the next start of the client would.
    std::unique_ptr<Routes> makeRoutes() {
        return std::make_unique<Routes>(state.account, state.ui, state.lines, state.link, *ip,
                                        Routes::Controls{&routeModeCombo, &routeListCombo,
                                                         &loadRoutesButton, &deleteRoutesButton},
                                        journalPath());
    }
    QString journalPath() const { return dir.path() + QStringLiteral("/routes.journal"); }
    // The whole IPv4 table across all tables, compared as text before and after so that any stray
    // change shows.
    QString table() { return ns.show({"-4", "route", "show", "table", "all"}); }
    // Trimmed so one route compares without its newline; the tests expect empty text once the
    // route to the server is gone.
    QString server() { return ns.show({"route", "show", kServer}).trimmed(); }
};

TEST_F(NetnsRoutesTest, GlobalModeRoutesTheServerThroughTheGatewayAndRemovesIt) {
    // The second pass runs on the table the first left behind; with a permanent neighbour entry
    // the interface comes from the neighbour table, without one from a route lookup.
    for (const bool neighbourKnown : {false, true}) {
        SCOPED_TRACE(neighbourKnown ? "gateway in the neighbour table" : "gateway found by lookup");
        if (neighbourKnown) {
            ASSERT_TRUE(ns.in({"neigh", "add", TestNetns::kGateway, "lladdr", "02:00:00:00:00:01",
                               "dev", "zr0", "nud", "permanent"}));
        }
        const QString before = table();
        // Loads the route list for the current mode, which must happen before the connect adds it.
        routes->onRouteModeChanged();
        routes->addroutesonconnect();
        EXPECT_TRUE(state.link.routesAdded);
        // Protocol 231 is how these tests tell this client's routes from the system's; the metric
        // is 100.
        EXPECT_EQ(server(), kServer + " via 10.200.0.254 dev zr0 proto 231 metric 100");
        routes->delroutesonteardown();
        EXPECT_FALSE(state.link.routesAdded);
        EXPECT_EQ(server(), QString());
        EXPECT_EQ(table(), before);
    }
}

TEST_F(NetnsRoutesTest, TwoThousandNetworksGoInAndComeOutLeavingTheTableAsBefore) {
    QString list = QStringLiteral("[海外加速]\n");
    for (int i = 0; i < kRouterCount; ++i)
        list +=
            QStringLiteral("r%1=10.%2.%3.0|255.255.255.0\n").arg(i).arg(100 + i / 250).arg(i % 250);
    state.lines.routeIni = IniDocument::parse(list);
    fillroutetype(routeModeCombo, state.lines.routeIni);
    // fillroutetype adds only the section names, so the global item is put in front and index 1
    // selects the section.
    routeModeCombo.insertItem(0, QStringLiteral("全局加速"));
    routeModeCombo.setCurrentIndex(1);
    routes->onRouteModeChanged();

    const QString before = table();
    routes->addroutesonconnect();
    EXPECT_EQ(routes->addedroutes().size(), static_cast<std::size_t>(kRouterCount));
    const QString ours = ns.show({"route", "show", "proto", "231"});
    // The filtered listing has one line per route, so the line count must equal the network count.
    EXPECT_EQ(ours.count(QLatin1Char('\n')), kRouterCount);
    EXPECT_TRUE(ours.contains("10.107.249.0/24 via 10.200.0.254 dev zr0 metric 100"))
        << "last network";
    routes->delroutesonteardown();
    EXPECT_EQ(table(), before);
    // The journal is deleted once every route it recorded has been removed.
    EXPECT_FALSE(QFile::exists(journalPath()));
}

// Requests go out many to a datagram and only failures are answered: each route must still
// get its own result, also when failures sit among successes across datagrams.
TEST_F(NetnsRoutesTest, BatchedChangesReportEachRoutesOwnResult) {
    const auto gateway = parseIpv4(QString::fromLatin1(TestNetns::kGateway));
    // The interface index that leads to the gateway, used for every route in the batch.
    const auto ifIndex = ip->interfaceFor(*gateway);
    ASSERT_TRUE(ifIndex);
    std::vector<Ipv4Route> batch;
    for (int i = 0; i < 300; ++i) {
        Ipv4Route r;
        r.destination = *parseIpv4(QStringLiteral("10.%1.%2.0").arg(100 + i / 250).arg(i % 250));
        r.mask = 0xFFFFFF00u;
        r.nextHop = *gateway;
        r.ifIndex = *ifIndex;
        r.protocol = kZenrunRouteProtocol;
        r.metric = 100;
        batch.push_back(r);
    }
    // Taken before: the first request, one deep inside the second datagram, the very last.
    const std::vector<std::size_t> clash = {0, 200, 299};
    // These routes are added without protocol 231 but with the same destination and metric, so the
    // kernel refuses this client's add of them with EEXIST.
    for (const std::size_t i : clash)
        ASSERT_TRUE(ns.in({"route", "add", ipv4Text(batch[i].destination) + "/24", "via",
                           TestNetns::kGateway, "dev", "zr0", "metric", "100"}));
    // One errno per route in request order, 0 for success.
    std::vector<int> results = ip->addRoutes(batch);
    ASSERT_EQ(results.size(), batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const bool clashes = std::find(clash.begin(), clash.end(), i) != clash.end();
        EXPECT_EQ(results[i], clashes ? EEXIST : 0) << "add " << i;
    }
    // Already gone when we delete: the one in the middle of the first datagram.
    ASSERT_TRUE(ns.in({"route", "del", ipv4Text(batch[64].destination) + "/24", "proto", "231"}));
    results = ip->deleteRoutes(batch);
    ASSERT_EQ(results.size(), batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const bool gone = i == 64;
        const bool clashes = std::find(clash.begin(), clash.end(), i) != clash.end();
        // A clashing route is not ours: its protocol differs, so it is not found either.
        EXPECT_EQ(results[i], gone || clashes ? ESRCH : 0) << "delete " << i;
    }
    // Every route this client added is gone, including those that followed a failure in the same
    // datagram.
    EXPECT_EQ(ns.show({"route", "show", "proto", "231"}), QString());
    // Removes the clashing system routes, which carry no protocol 231.
    for (const std::size_t i : clash)
        ASSERT_TRUE(ns.in({"route", "del", ipv4Text(batch[i].destination) + "/24"}));
}

// The first case adds a server route with the kernel's default metric, so this client's metric-100
// route can sit beside it; the second is the exact route this client would add, so nothing is
// added and the teardown must not delete it.
TEST_F(NetnsRoutesTest, RouteTheSystemAlreadyHadSurvives) {
    struct Case {
        const char* what;
        QStringList existing;  // "ip route add" arguments
        bool weAdd;
    } cases[] = {
        {"another metric", {kServer, "via", TestNetns::kGateway, "dev", "zr0"}, true},
        {"the very route we would add",
         {kServer, "via", TestNetns::kGateway, "dev", "zr0", "metric", "100"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put in place before Routes looks at the table.
        ASSERT_TRUE(ns.in(QStringList{"route", "add"} + c.existing));
        const QString before = server();
        routes->onRouteModeChanged();
        routes->addroutesonconnect();
        EXPECT_EQ(routes->addedroutes().size(), c.weAdd ? 1u : 0u);
        routes->delroutesonteardown();
        EXPECT_EQ(server(), before);
        // Removed so the next case starts from the same table.
        ASSERT_TRUE(ns.in(QStringList{"route", "del"} + c.existing));
    }
}

TEST_F(NetnsRoutesTest, RoutesOfAKilledRunAreRemovedAtTheNextStart) {
    QString out;
    // The helper adds the global route with this journal and kills itself with SIGKILL, leaving
    // both the route and the journal behind.
    ns.ip({"netns", "exec", ns.name(), ROUTES_KILLED_HELPER, journalPath(), kServer}, &out);
    ASSERT_EQ(server(), kServer + " via 10.200.0.254 dev zr0 proto 231 metric 100")
        << "the killed run should have left its route";
    // The journal of the killed run holds the one route it added.
    ASSERT_EQ(RouteJournal(journalPath()).read().size(), 1u);

    routes = makeRoutes();  // the next start
    // Reads the journal, deletes the routes that still match the table, and then deletes the
    // journal.
    routes->clearleftoverroutes();
    EXPECT_EQ(server(), QString());
    EXPECT_FALSE(QFile::exists(journalPath()));
}

}  // namespace
}  // namespace zenrun
