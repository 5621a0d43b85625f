#include "netcfg/routes.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <cerrno>

#include "core/state/clientstate.h"
#include "core/textutil.h"
#include "netcfg/routejournal.h"
#include "platform/ipv4.h"
#include "platform/sim/simiphelper.h"

namespace zenrun {
namespace {

// Dereferences the parse result unchecked, so it is only given literal addresses that parse.
std::uint32_t ip(const char* text) {
    return *parseIpv4(QString::fromLatin1(text));
}

// A host behind 192.168.1.1 on interface 2, like a home network.
struct RoutesTest : testing::Test {
    ClientState state;
    SimIpHelper sim;
    QComboBox routeModeCombo, routeListCombo;
    QPushButton loadRoutesButton, deleteRoutesButton;
    QTemporaryDir dir;
    std::unique_ptr<Routes> routes;
    const Ipv4Route defaultRoute{0, 0, ip("192.168.1.1"), 2, 1, 3, 100};
    const Ipv4Route lanRoute{ip("192.168.1.0"), ip("255.255.255.0"), 0, 2, 1, 2, 100};

    void SetUp() override {
        sim.setRoutes({lanRoute, defaultRoute});
        state.account.serverHostIp = QStringLiteral("203.0.113.7");
        routes = std::make_unique<Routes>(state.account, state.ui, state.lines, state.link, sim,
                                          Routes::Controls{&routeModeCombo, &routeListCombo,
                                                           &loadRoutesButton, &deleteRoutesButton},
                                          journalPath());
        // Connects the combo box signals to Routes, which the tests that emit activated rely on.
        routes->wire();
    }
    // The state subdirectory does not exist yet, so the journal is only found here if writing it
    // creates the directory.
    QString journalPath() const { return dir.path() + QStringLiteral("/state/routes.journal"); }
    void loadList(const char* text) {
        state.lines.routeIni = IniDocument::parse(QString::fromUtf8(text));
    }

    // "index:destination/mask" for every filled entry.
    QStringList filled() const {
        QStringList out;
        // An empty destination marks an unused slot; the index is kept so that gaps left by
        // skipped entries show.
        for (std::size_t i = 0; i < routes->routerlist.size(); ++i) {
            const Route& r = routes->routerlist[i];
            if (!r.destination.isEmpty())
                out << QStringLiteral("%1:%2/%3").arg(i).arg(r.destination, r.mask);
        }
        return out;
    }
    // Rows carrying this client's protocol mark; the fixture's system rows use other protocols.
    std::vector<Ipv4Route> ours() const {
        std::vector<Ipv4Route> out;
        for (const Ipv4Route& r : sim.routes())
            if (r.protocol == kZenrunRouteProtocol) out.push_back(r);
        return out;
    }
};

TEST_F(RoutesTest, ModesFollowSectionOrderAndItemZeroIsGlobal) {
    loadList(
        "[全局加速]\nx=9.9.9.0|255.255.255.0\n[海外加速]\na=1.0.0.0|255.0.0.0\nb=2.0.0.0|255.255.0."
        "0\n");
    fillroutetype(routeModeCombo, state.lines.routeIni);
    ASSERT_EQ(routeModeCombo.count(), 2);
    EXPECT_EQ(routeModeCombo.itemText(0), QStringLiteral("全局加速"));
    EXPECT_EQ(routeModeCombo.itemText(1), QStringLiteral("海外加速"));
    EXPECT_EQ(routeModeCombo.currentIndex(), 0);

    routeModeCombo.setCurrentIndex(1);
    // Emitted as a user's pick would be; the handler connected by wire reloads routerlist.
    emit routeModeCombo.activated(1);
    EXPECT_EQ(filled(), (QStringList{"0:1.0.0.0/255.0.0.0", "1:2.0.0.0/255.255.0.0"}));
    // The gateway is filled from the default route's next hop.
    EXPECT_EQ(routes->routerlist[1].gateway, QStringLiteral("192.168.1.1"));

    routeModeCombo.setCurrentIndex(0);
    emit routeModeCombo.activated(0);
    EXPECT_EQ(filled(), QStringList{"0:203.0.113.7/255.255.255.255"});
    EXPECT_EQ(routes->routerlist[0].gateway, QStringLiteral("192.168.1.1"));
}

TEST_F(RoutesTest, EntriesKeepTheirKeyPosition) {
    struct Case {
        const char* section;
        QStringList expected;
    } cases[] = {
        {"a=1.0.0.0|255.0.0.0\nb=2.0.0.0\nc=3.0.0.0|255.0.0.0\n",
         {"0:1.0.0.0/255.0.0.0", "2:3.0.0.0/255.0.0.0"}},
        {"a=1.0.0.0||255.0.0.0\n", {"0:1.0.0.0/255.0.0.0"}},
        {"a=|255.0.0.0\nb=\nc=3.0.0.0|255.0.0.0|junk\n", {"2:3.0.0.0/255.0.0.0"}},
        // Not dotted quads: skipped, never some address such as 0.0.0.0.
        {"a=1.0.0.256|255.0.0.0\nb=1.2.3|255.0.0.0\nc=x.0.0.0|255.0.0.0\nd=1.0.0.0|255.0.255.0\n"
         "e=1.0.0.0|255.0.0.0.0\nf=-1.0.0.0|255.0.0.0\ng=4.0.0.0|255.0.0.0\n",
         {"6:4.0.0.0/255.0.0.0"}},
    };
    for (const Case& c : cases) {
        loadList((std::string("[mode]\n") + c.section).c_str());
        // Each call replaces the whole previous list; otherwise entries from an earlier case would
        // still show.
        routes->loadroutes(QStringLiteral("mode"));
        EXPECT_EQ(filled(), c.expected) << c.section;
    }
}

// Entry b has no mask, so two routes result, each using the default route's next hop and metric.
TEST_F(RoutesTest, GapAddsOnlyFilledEntriesWithTheFirstRowsMetric) {
    loadList("[mode]\na=1.0.0.0|255.0.0.0\nb=2.0.0.0\nc=3.0.0.0|255.0.0.0\n");
    routes->loadroutes(QStringLiteral("mode"));
    routes->addroutes();
    ASSERT_EQ(ours().size(), 2u);
    for (const Ipv4Route& r : ours()) {
        EXPECT_EQ(r.nextHop, ip("192.168.1.1"));
        EXPECT_EQ(r.ifIndex, 2);  // no neighbour entry: the interface the table leads to
        EXPECT_EQ(r.metric, 100);
        EXPECT_EQ(r.type, 1);
    }
}

// Language index 2 takes "global" as the global name, 0 and 1 take the simplified name, and 3 the
// traditional one. A name that matches clears the table even though a section of that name exists,
// while one that does not match loads its section.
TEST_F(RoutesTest, GlobalNameOfTheLanguageLeavesTheTableEmpty) {
    loadList("[global]\na=1.0.0.0|255.0.0.0\n[全局加速]\na=1.0.0.0|255.0.0.0\n");
    struct Case {
        int langindex;
        QString name;
        bool empty;
    } cases[] = {
        {2, QStringLiteral("global"), true},   {0, QStringLiteral("全局加速"), true},
        {1, QStringLiteral("全局加速"), true}, {3, totraditional(QStringLiteral("全局加速")), true},
        {1, QStringLiteral("global"), false},  {2, QStringLiteral("全局加速"), false},
    };
    for (const Case& c : cases) {
        routes->loadglobalroute(QStringLiteral("aa"));  // something to clear
        state.ui.language = languageFromIndex(c.langindex);
        routes->loadroutes(c.name);
        EXPECT_EQ(filled().isEmpty(), c.empty) << c.langindex << " " << c.name.toStdString();
    }
}

// An empty name returns early, leaving the server route loaded before it in place.
TEST_F(RoutesTest, EmptyNameKeepsTheTable) {
    routes->loadglobalroute(QStringLiteral("aa"));
    routes->loadroutes(QString());
    EXPECT_EQ(filled(), QStringList{"0:203.0.113.7/255.255.255.255"});
}

// Without sections there is no mode to select (index -1); the connect still marks routes as added,
// but calls add zero times.
TEST_F(RoutesTest, RouteListWithoutSectionsNeverAddsRoutes) {
    loadList("; nothing but a comment\n");
    fillroutetype(routeModeCombo, state.lines.routeIni);
    EXPECT_EQ(routeModeCombo.count(), 0);
    EXPECT_EQ(routeModeCombo.currentIndex(), -1);
    routes->onRouteModeChanged();
    routes->addroutesonconnect();
    EXPECT_TRUE(state.link.routesAdded);
    EXPECT_EQ(sim.addCalls(), 0);
}

// A choice in the route list combo loads the section named by its text.
TEST_F(RoutesTest, GameChoiceLoadsItsSection) {
    loadList("[game]\na=5.0.0.0|255.0.0.0\n");
    routeListCombo.addItem(QStringLiteral("game"));
    routeListCombo.setCurrentIndex(0);
    emit routeListCombo.activated(0);
    EXPECT_EQ(filled(), QStringList{"0:5.0.0.0/255.0.0.0"});
}

// The neighbour entry puts the gateway on interface 11, which wins over the interface 2 given by
// the table.
TEST_F(RoutesTest, InterfaceComesFromTheNeighbourCacheFirst) {
    sim.setNeighbour(ip("192.168.1.1"), 11);
    routes->loadglobalroute(QStringLiteral("aa"));
    routes->addroutes();
    ASSERT_EQ(ours().size(), 1u);
    EXPECT_EQ(ours()[0].ifIndex, 11);
    EXPECT_EQ(ours()[0].mask, 0xFFFFFFFFu);
}

// Neither table yields a gateway the code uses: in the first the only next hop lies on no listed
// network, and the second has no default route.
TEST_F(RoutesTest, NothingIsAddedWithoutAUsableGateway) {
    struct Case {
        const char* what;
        std::vector<Ipv4Route> table;
    } cases[] = {
        {"gateway unreachable", {{0, 0, ip("10.9.9.9"), 0, 1, 3, 0}}},
        {"first row without next hop",
         {lanRoute, {ip("192.168.2.0"), ip("255.255.255.0"), ip("192.168.1.1"), 2, 1, 3, 0}}},
    };
    for (const Case& c : cases) {
        sim.setRoutes(c.table);
        routes->loadglobalroute(QStringLiteral("aa"));
        routes->addroutes();
        EXPECT_TRUE(ours().empty()) << c.what;
    }
}

// With the table unreadable no gateway is found and nothing is added, yet the flag is still set;
// the second connect sees it and does nothing, and the teardown clears it.
TEST_F(RoutesTest, FailingAddStillMarksRoutesAddedSoTheTeardownRuns) {
    routes->loadglobalroute(QStringLiteral("aa"));
    sim.setTableReadable(false);
    routes->addroutesonconnect();
    EXPECT_TRUE(state.link.routesAdded);
    EXPECT_EQ(sim.addCalls(), 0);
    routes->addroutesonconnect();  // already marked: nothing more
    EXPECT_EQ(sim.addCalls(), 0);
    routes->delroutesonteardown();
    EXPECT_FALSE(state.link.routesAdded);
}

// What the client remembers is checked against the table before a connect relies on it: a
// helper that restarted has removed this client's routes as leftovers of a vanished client.
TEST_F(RoutesTest, RoutesTheTableLostAreAddedAgainAtTheNextConnect) {
    // The table as a restarted helper leaves it: this client's route is gone.
    const std::vector<Ipv4Route> system = {lanRoute, defaultRoute};
    routeModeCombo.addItem(QStringLiteral("全局加速"));
    routes->onRouteModeChanged();
    routes->addroutesonconnect();
    ASSERT_EQ(ours().size(), 1u);

    // Still marked as added (no tear-down ran): the connect adds what went, and only that.
    sim.setRoutes(system);
    routes->addroutesonconnect();
    EXPECT_EQ(ours().size(), 1u);
    EXPECT_EQ(routes->addedroutes().size(), 1u);
    EXPECT_EQ(RouteJournal(journalPath()).read().size(), 1u);
    // Taken after the re-add so the next connect can be shown to add nothing.
    const int adds = sim.addCalls();
    routes->addroutesonconnect();  // in place: nothing to do
    EXPECT_EQ(sim.addCalls(), adds);

    // A tear-down the helper could not carry out is remembered; the restart removed the
    // route anyway, and the next connect must not take the memory for the route.
    sim.failDelete(ip("203.0.113.7"), EPERM);
    routes->delroutesonteardown();
    EXPECT_FALSE(state.link.routesAdded);
    ASSERT_EQ(routes->addedroutes().size(), 1u);
    // An errno of 0 lifts the failure again.
    sim.failDelete(ip("203.0.113.7"), 0);
    sim.setRoutes(system);
    // The remembered route is checked against the table, found missing and added once; memory and
    // journal still hold one route, not two.
    routes->addroutesonconnect();
    EXPECT_EQ(ours().size(), 1u);
    EXPECT_EQ(routes->addedroutes().size(), 1u);
    routes->delroutesonteardown();
    EXPECT_TRUE(ours().empty());
    EXPECT_FALSE(QFile::exists(journalPath()));

    // An unreadable table proves nothing: the memory stays as it is.
    routes->addroutesonconnect();
    // Only the connect that follows the teardown-free add meets the unreadable table.
    sim.setTableReadable(false);
    routes->addroutesonconnect();
    EXPECT_EQ(routes->addedroutes().size(), 1u);
    sim.setTableReadable(true);
    routes->delroutesonteardown();
    EXPECT_TRUE(ours().empty());
}

TEST_F(RoutesTest, OneFailedAdditionDoesNotStopTheOthers) {
    loadList("[mode]\na=1.0.0.0|255.0.0.0\nb=2.0.0.0|255.0.0.0\nc=3.0.0.0|255.0.0.0\n");
    routeModeCombo.addItems({QStringLiteral("全局加速"), QStringLiteral("mode")});
    routeModeCombo.setCurrentIndex(1);
    routes->onRouteModeChanged();
    sim.failAdd(ip("2.0.0.0"), ENETUNREACH);
    routes->addroutesonconnect();
    EXPECT_EQ(ours().size(), 2u);
    EXPECT_EQ(RouteJournal(journalPath()).read().size(), 2u) << "the refused route left it";
    routes->delroutesonteardown();
    EXPECT_TRUE(ours().empty());
    EXPECT_EQ(sim.deleteCalls(), 2);  // the failed one is not ours to delete
}

TEST_F(RoutesTest, TeardownRemovesOnlyWhatThisClientAdded) {
    // The system already routes the server itself, once with another metric and next hop
    // and once exactly as we would: both must survive.
    const Ipv4Route own{ip("203.0.113.7"), 0xFFFFFFFF, ip("192.168.1.254"), 2, 1, 4, 0};
    // Identical to what the mode entries would add apart from the protocol, so adding it is
    // refused as a clash.
    const Ipv4Route same{ip("10.1.0.0"), ip("255.255.0.0"), ip("192.168.1.1"), 2, 1, 4, 100};
    sim.setRoutes({lanRoute, defaultRoute, own, same});
    loadList("[mode]\na=10.1.0.0|255.255.0.0\nb=10.1.0.0|255.255.0.0\n");
    routes->loadroutes(QStringLiteral("mode"));
    routes->addroutes();  // the duplicate is added once; the clash with `same` is refused
    EXPECT_TRUE(ours().empty());
    routes->loadglobalroute(QStringLiteral("aa"));
    routes->addroutes();
    routes->addroutes();  // the hidden button pressed twice adds nothing more
    ASSERT_EQ(ours().size(), 1u);
    routes->delroutes();
    EXPECT_TRUE(ours().empty());
    EXPECT_EQ(sim.deleteCalls(), 1);
    EXPECT_EQ(sim.routes().size(), 4u);  // own and same still there
}

// The journal keeps the order of addedroutes, entry by entry.
TEST_F(RoutesTest, JournalFollowsTheAddedRoutes) {
    loadList("[mode]\na=1.0.0.0|255.0.0.0\nb=2.0.0.0|255.0.0.0\n");
    routes->loadroutes(QStringLiteral("mode"));
    routes->addroutes();
    const std::vector<Ipv4Route> journal = RouteJournal(journalPath()).read();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_TRUE(journal[0].sameRoute(routes->addedroutes()[0]));
    EXPECT_TRUE(journal[1].sameRoute(routes->addedroutes()[1]));
    routes->delroutes();
    EXPECT_FALSE(QFile::exists(journalPath()));
}

// Through the helper there is no journal: the routes go in and out the same, no file is
// written, and the start leaves the table alone.
TEST_F(RoutesTest, WithoutAJournalPathNothingIsJournalled) {
    // An empty journal path turns journalling off.
    routes = std::make_unique<Routes>(
        state.account, state.ui, state.lines, state.link, sim,
        Routes::Controls{&routeModeCombo, &routeListCombo, &loadRoutesButton, &deleteRoutesButton},
        QString());
    routes->wire();
    routes->clearleftoverroutes();
    // With no journal there is nothing to read, so no delete is attempted.
    EXPECT_EQ(sim.deleteCalls(), 0);
    loadList("[mode]\na=1.0.0.0|255.0.0.0\n");
    routes->loadroutes(QStringLiteral("mode"));
    routes->addroutes();
    // Two system rows plus the one added.
    EXPECT_EQ(sim.routes().size(), 3u);
    routes->delroutes();
    EXPECT_EQ(sim.routes().size(), 2u);
    // Not even the state subdirectory was created.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// left is journalled and still in the table unchanged, so it is deleted. changed is journalled
// with metric 100 but now sits in the table at metric 50, so it is left alone; that is why exactly
// one delete is made.
TEST_F(RoutesTest, LeftoverRoutesAreRemovedOnlyWhenTheyStillMatch) {
    const Ipv4Route left{
        ip("1.0.0.0"), ip("255.0.0.0"), ip("192.168.1.1"), 2, 1, kZenrunRouteProtocol, 100};
    Ipv4Route changed = left;  // the same destination, now on another metric: not ours any more
    changed.destination = ip("2.0.0.0");
    Ipv4Route changedNow = changed;
    changedNow.metric = 50;
    sim.setRoutes({lanRoute, defaultRoute, left, changedNow});
    ASSERT_TRUE(RouteJournal(journalPath()).write({left, changed}));

    routes->clearleftoverroutes();
    EXPECT_EQ(sim.routes().size(), 3u);
    EXPECT_EQ(sim.deleteCalls(), 1);
    // The journal goes even though one journalled route stayed in the table.
    EXPECT_FALSE(QFile::exists(journalPath()));
}

// A journal write killed between writing its temporary and the rename leaves the temporary;
// the next start removes it once it is old enough to belong to no running write.
TEST_F(RoutesTest, AKilledJournalWritesTemporaryGoesAtTheNextStart) {
    // The suffixes of stale and fresh are six letters or digits, the form of a save temporary;
    // other has a different form.
    const QString stale = journalPath() + QStringLiteral(".aB3dE9");
    const QString fresh = journalPath() + QStringLiteral(".Zz0Yy1");
    const QString other = journalPath() + QStringLiteral(".keep-me");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(journalPath()).absolutePath()));
    for (const QString& name : {stale, fresh, other}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1.0.0.0 255.0");
        f.flush();
        if (name == stale) {
            // Only stale is aged 120 seconds; fresh keeps the current time and so may belong to a
            // write still under way.
            f.setFileTime(QDateTime::currentDateTime().addSecs(-120),
                          QFileDevice::FileModificationTime);
        }
    }
    routes->clearleftoverroutes();
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(fresh)) << "may be a write still running";
    EXPECT_TRUE(QFile::exists(other)) << "not a temporary of ours";
}

// Without a readable table no journalled route can be checked for a match, so the journal is kept
// for a later start.
TEST_F(RoutesTest, UnreadableTableKeepsTheJournalForLater) {
    const Ipv4Route left{
        ip("1.0.0.0"), ip("255.0.0.0"), ip("192.168.1.1"), 2, 1, kZenrunRouteProtocol, 100};
    ASSERT_TRUE(RouteJournal(journalPath()).write({left}));
    sim.setTableReadable(false);
    routes->clearleftoverroutes();
    EXPECT_TRUE(QFile::exists(journalPath()));
}

}  // namespace
}  // namespace zenrun
