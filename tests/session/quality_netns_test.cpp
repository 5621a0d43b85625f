// The quality monitor and the quality test against the kernel's ICMP, inside a network
// namespace whose addresses are answered by the TUN responder after chosen delays, leaving
// every Nth request unanswered. Figures match what was injected; the test keeps the batch
// test's pace.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <thread>

#include "lines/icmpnetns.h"
#include "lines/qualitytest.h"
#include "lines/qualitytestform.h"
#include "session/qualitymonitor.h"
#include "sessionrig.h"

namespace zenrun {
namespace {

using testing::IcmpNetns;

void pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

struct NetnsRig : testing::SessionRig {
    std::unique_ptr<IcmpNetns> ns;
    std::unique_ptr<Icmp> simIcmp;  // kept: the simulated platform's typed reference

    bool setUp(const std::map<QString, int>& delays, const std::map<QString, int>& dropEvery) {
        ns = std::make_unique<IcmpNetns>(delays, -1, false, dropEvery);
        if (!ns->unusable().isEmpty()) return false;
        auto real = ns->openIcmp();
        if (!real) return false;
        simIcmp = std::exchange(sim.platform.icmp, std::move(real));
        return true;
    }
    QString why() const { return ns ? ns->unusable() : QStringLiteral("no echo service"); }
};

TEST(QualityNetns, MonitorFiguresMatchInjectedDelaysAndLosses) {
    NetnsRig rig;
    const QString peer = QStringLiteral("10.8.0.1");  // the simulated link's far end
    const QString server = QStringLiteral("10.200.0.9");
    if (!rig.setUp({{peer, 30}, {server, 50}}, {{peer, 5}, {server, 10}}))
        GTEST_SKIP() << rig.why().toStdString();
    rig.ns->exec({"ip", "route", "add", "10.8.0.0/24", "dev", "zrtun0", "src", "10.199.0.1"});
    rig.dialUp(server);
    rig.state.link.connected = true;
    rig.state.link.serverIp = server;
    QualityMonitor monitor(rig.state.link, rig.sim.platform);
    constexpr int kTicks = 40;
    constexpr int kBusyMachineMs = 10;
    for (int i = 0; i < kTicks; ++i) {
        rig.sim.clock.advance(1000);
        pump(100);
    }
    pump(4500);  // the last unanswered ones time out

    const struct {
        QualityPath path;
        int delay;
        int every;
    } paths[] = {{QualityPath::Tunnel, 30, 5}, {QualityPath::Direct, 50, 10}};
    for (const auto& p : paths) {
        SCOPED_TRACE(p.delay);
        const EchoSummary s = monitor.figures(p.path).tenMinutes;
        EXPECT_EQ(s.sent(), kTicks);
        EXPECT_NEAR(s.lost(), kTicks / p.every, 1);
        ASSERT_TRUE(s.minimum() && s.maximum());
        EXPECT_NEAR(*s.minimum(), p.delay, 1);
        EXPECT_NEAR(*s.average(), p.delay, 1);
        // The slowest answer may also carry a busy machine's scheduling delay, once.
        EXPECT_GE(*s.maximum(), p.delay - 1);
        EXPECT_LE(*s.maximum(), p.delay + kBusyMachineMs);
        EXPECT_LE(*s.jitter(), 1.0 + 2.0 * kBusyMachineMs / (s.received() - 1));
    }
}

TEST(QualityNetns, QualityTestKeepsTheBatchPaceAndMeasuresLoss) {
    NetnsRig rig;
    std::map<QString, int> delays;
    for (int i = 1; i <= 5; ++i) delays[QStringLiteral("10.200.1.%1").arg(i)] = 10 * i;
    if (!rig.setUp(delays, {{QStringLiteral("10.200.1.3"), 4}}))
        GTEST_SKIP() << rig.why().toStdString();
    QualityTestForm form;
    QualityTest test(rig.state.ui, rig.state.link, rig.sim.platform, form, *rig.view);
    std::vector<LineNode> lines;
    for (const auto& [address, ms] : delays) {
        auto line = std::make_shared<ps>();
        line->name = line->ip = address;
        line->delay = QStringLiteral("NA");
        lines.push_back(line);
    }
    rig.view->setLines(lines);
    test.start(lines);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (test.running() && std::chrono::steady_clock::now() < end) pump(20);
    ASSERT_FALSE(test.running());

    const QList<IcmpNetns::Arrival> arrivals = rig.ns->arrivals();
    ASSERT_EQ(arrivals.size(), 5 * QualityTest::kEchoes);
    const double seconds = (arrivals.back().ns - arrivals.front().ns) / 1e9;
    EXPECT_NEAR((arrivals.size() - 1) / seconds, 20.0, 2.0);
    // Never a burst: no second holds more than 21 of them.
    for (qsizetype i = 0; i + 21 < arrivals.size(); ++i)
        EXPECT_GE(arrivals[i + 21].ns - arrivals[i].ns, 1'000'000'000 - 20'000'000) << i;

    for (const QualityTest::Result& r : test.results()) {
        SCOPED_TRACE(r.line->ip.toStdString());
        const int delay = delays[r.line->ip];
        const bool lossy = r.line->ip == QStringLiteral("10.200.1.3");
        EXPECT_NEAR(r.summary.lost(), lossy ? QualityTest::kEchoes / 4 : 0, 1);
        ASSERT_TRUE(r.summary.average());
        EXPECT_NEAR(*r.summary.average(), delay, 1);
    }
    // The lossy line is the one not recommended, however short its delay.
    EXPECT_EQ(test.results()[static_cast<std::size_t>(test.recommended())].line->ip,
              QStringLiteral("10.200.1.1"));
}

}  // namespace
}  // namespace zenrun
