// The way-out watch on rtnetlink, inside a network namespace the test creates: a swapped
// default route is reported once, after the burst of notices has settled; changes elsewhere,
// and a tunnel that takes the default route and gives it back, are not; the interface under
// the tunnel going down is. Needs root; skips otherwise.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "testnetns.h"
#include "platform/os/net/routewatch.h"

namespace zenrun::testing {
namespace {

// Runs the event loop for `ms`, or until `done` holds.
bool runFor(
    int ms, const std::function<bool()>& done = [] { return false; }) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Generous for a loaded machine: the watch itself reports about one second after a burst.
constexpr int kNoticeLimitMs = 15000;
// How long a test listens for a report that must not come: past the quiet time and then some.
constexpr int kSilenceMs = 3000;

struct RouteWatchNetns : ::testing::Test {
    TestNetns ns;
    std::unique_ptr<RouteWatch> watch;
    int changes = 0;
    QElapsedTimer sinceChange;  // started by the test at the change it makes
    qint64 noticedAfterMs = -1;

    void SetUp() override {
        if (!ns.unusable().isEmpty()) GTEST_SKIP() << ns.unusable().toStdString();
        // The sockets belong to the namespace of the thread that opened them.
        RouteWatch::Sockets sockets;
        ns.runInside([&] { sockets = RouteWatch::openSockets(); });
        watch = std::make_unique<RouteWatch>(sockets);
        ASSERT_TRUE(watch->isOpen());
        watch->onChange = [this] {
            ++changes;
            noticedAfterMs = sinceChange.isValid() ? sinceChange.elapsed() : -1;
        };
    }
    void ip(QStringList args) { ASSERT_TRUE(ns.in(args)) << args.join(' ').toStdString(); }
    // Waits for the one report a change must give, then makes sure no second follows.
    void expectOneReport() {
        const int before = changes;
        ASSERT_TRUE(runFor(kNoticeLimitMs, [&] { return changes > before; }))
            << "no report; way out still " << watch->wayOut().text().toStdString();
        runFor(kSilenceMs);
        EXPECT_EQ(changes, before + 1) << "one report for one change";
    }
    void expectNoReport() {
        const int before = changes;
        runFor(kSilenceMs);
        EXPECT_EQ(changes, before) << "reported: " << watch->wayOut().text().toStdString();
    }
};

TEST_F(RouteWatchNetns, ASwappedDefaultRouteIsReportedOnceAfterTheBurst) {
    EXPECT_EQ(watch->wayOut().text(), QStringLiteral("zr0 via 10.200.0.254 (up) 10.200.0.1/24"));

    sinceChange.start();
    // "replace" swaps the route of the same metric in one step.
    ip({"route", "replace", "default", "via", "10.200.1.254", "dev", "zr2", "metric", "100"});
    expectOneReport();
    EXPECT_EQ(watch->wayOut().text(), QStringLiteral("zr2 via 10.200.1.254 (up) 10.200.1.1/24"));
    EXPECT_GE(noticedAfterMs, RouteWatch::kQuietMs / 2) << "reported before the burst settled";
    std::printf("[ figure ] route swap to report: %lld ms\n",
                static_cast<long long>(noticedAfterMs));

    // A flapping burst (down, up, new address, route back) is one report too.
    sinceChange.start();
    ip({"link", "set", "zr2", "down"});
    ip({"link", "set", "zr2", "up"});
    ip({"addr", "add", "10.200.1.7/24", "dev", "zr2"});
    ip({"route", "replace", "default", "via", "10.200.1.254", "dev", "zr2", "metric", "100"});
    expectOneReport();
    EXPECT_EQ(watch->wayOut().text(),
              QStringLiteral("zr2 via 10.200.1.254 (up) 10.200.1.1/24 10.200.1.7/24"));
    std::printf("[ figure ] burst of four changes to report: %lld ms\n",
                static_cast<long long>(noticedAfterMs));
}

TEST_F(RouteWatchNetns, ChangesBesideTheWayOutAreNotReported) {
    ip({"addr", "add", "10.200.1.9/24", "dev", "zr2"});
    ip({"link", "add", "zr8", "type", "veth", "peer", "name", "zr9"});
    ip({"link", "set", "zr8", "up"});
    ip({"link", "set", "zr9", "up"});
    ip({"addr", "add", "10.201.0.1/24", "dev", "zr9"});
    ip({"route", "add", "10.9.0.0/16", "via", "10.200.1.254", "dev", "zr2"});
    ip({"route", "add", "10.200.9.9/32", "via", TestNetns::kGateway, "dev", "zr0"});
    // A default route that loses to ours by its metric.
    ip({"route", "add", "default", "via", "10.200.1.254", "dev", "zr2", "metric", "500"});
    expectNoReport();
}

// pppd's replacedefaultroute: the tunnel takes the default route and gives it back at the
// hang-up. Neither is a change of the way out; the interface under the tunnel going down is.
TEST_F(RouteWatchNetns, TheTunnelsOwnRoutesAreNotReportedTheInterfaceUnderItIs) {
    if (!ns.in({"tuntap", "add", "dev", "ppp9", "mode", "tun"}))
        GTEST_SKIP() << "no TUN device here";
    ip({"link", "set", "ppp9", "up"});
    ip({"addr", "add", "10.64.0.2", "peer", "10.64.0.1", "dev", "ppp9"});
    ip({"route", "add", "10.200.5.5/32", "via", TestNetns::kGateway, "dev", "zr0"});
    ip({"route", "del", "default", "via", TestNetns::kGateway, "dev", "zr0"});
    ip({"route", "add", "default", "dev", "ppp9", "metric", "1"});
    expectNoReport();
    EXPECT_EQ(watch->wayOut().text(), QStringLiteral("zr0 via 10.200.0.254 (up) 10.200.0.1/24"));

    sinceChange.start();
    ip({"link", "set", "zr1", "down"});  // the cable is pulled: zr0 loses its carrier
    expectOneReport();
    EXPECT_EQ(watch->wayOut().text(), QStringLiteral("zr0 via 10.200.0.254 (down) 10.200.0.1/24"));
    ip({"link", "set", "zr1", "up"});
    expectOneReport();

    // The hang-up: the default route comes back, the tunnel goes.
    ip({"route", "add", "default", "via", TestNetns::kGateway, "dev", "zr0", "metric", "100"});
    ip({"link", "del", "ppp9"});
    expectNoReport();
}

}  // namespace
}  // namespace zenrun::testing
