// Latency probing against real ICMP: the echo service of this machine's kernel and the batch
// speed test of the assembled client, inside a network namespace whose test addresses are
// answered by the TUN responder after delays chosen here. Root only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "linefixture.h"
#include "lines/icmpnetns.h"
#include "lines/speedtest.h"

using namespace zenrun;
using namespace zenrun::testing;

namespace {

using Clock = std::chrono::steady_clock;

// The kernel stamps the reply when it arrives; what is left is the lateness of the sending
// thread and of the responder, which is rarely over a millisecond or two. On a loaded machine
// a single round trip can still come back several milliseconds late now and then, so the
// tight bound is asserted on the best of several round trips; each single one only has to be
// at least the injected delay and far from any other line's delay (a reply credited to the
// wrong request would be off by 45 ms or more).
constexpr int kLateMs = 3;
constexpr int kStrayMs = 40;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

const std::map<QString, int> kDelays = {
    {"10.200.0.1", 5}, {"10.200.0.2", 50}, {"10.200.0.3", 120}, {"10.200.0.4", 480}};

// --- the echo service on its own ---

struct LinuxIcmp_ : ::testing::TestWithParam<bool> {};

TEST_P(LinuxIcmp_, RoundTripsOfConcurrentRequestsOnOneSocket) {
    const bool datagram = GetParam();
    auto delays = kDelays;
    delays["10.200.0.9"] = -1;
    IcmpNetns ns(delays, -1, datagram);
    if (!ns.unusable().isEmpty()) GTEST_SKIP() << ns.unusable().toStdString();
    auto icmp = ns.openIcmp(datagram);
    ASSERT_TRUE(icmp);
    EXPECT_EQ(icmp->mode(), datagram ? LinuxIcmp::Mode::Datagram : LinuxIcmp::Mode::Raw);

    // Three rounds, all lines at once: every reply finds its own request.
    std::map<int, int> best;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::pair<int, EchoReply>> results(kDelays.size());
        std::vector<std::thread> threads;
        std::size_t i = 0;
        for (const auto& [address, ms] : kDelays) {
            threads.emplace_back([&icmp, &results, i, address = address, ms = ms] {
                results[i] = {ms, icmp->echo(address, 56, 64, 2000)};
            });
            ++i;
        }
        const auto silentStart = Clock::now();
        const EchoReply silent = icmp->echo(QStringLiteral("10.200.0.9"), 56, 64, 600);
        const auto silentTook = Clock::now() - silentStart;
        for (std::thread& t : threads) t.join();
        for (const auto& [ms, reply] : results) {
            SCOPED_TRACE(ms);
            EXPECT_EQ(reply.status, EchoReply::Answered);
            EXPECT_GE(reply.rttMs, ms);
            EXPECT_LT(reply.rttMs, ms + kStrayMs);
            const auto [it, first] = best.try_emplace(ms, reply.rttMs);
            if (!first) it->second = std::min(it->second, reply.rttMs);
        }
        EXPECT_EQ(silent.status, EchoReply::NoAnswer);
        EXPECT_GE(silent.rttMs, 600);
        EXPECT_GE(silentTook, std::chrono::milliseconds(600));
    }
    for (const auto& [ms, rtt] : best) EXPECT_LE(rtt, ms + kLateMs) << "best of three, " << ms;
    EXPECT_EQ(icmp->echo(QStringLiteral("not an address"), 56, 64, 100).status, EchoReply::Failed);
    EXPECT_EQ(icmp->echo(QStringLiteral("10.200.0.1"), 56, 0, 100).status, EchoReply::Failed);
}

// Requests started without a waiting thread: the socket's own loop ends each one once, with
// its round trip or, for the silent line, at its time-out; a callback may start the next.
TEST_P(LinuxIcmp_, StartedRequestsEndOnTheSocketsLoop) {
    const bool datagram = GetParam();
    auto delays = kDelays;
    delays["10.200.0.9"] = -1;
    IcmpNetns ns(delays, -1, datagram);
    if (!ns.unusable().isEmpty()) GTEST_SKIP() << ns.unusable().toStdString();
    auto icmp = ns.openIcmp(datagram);
    ASSERT_TRUE(icmp);

    std::mutex mu;
    std::condition_variable cv;
    std::map<QString, std::vector<std::pair<EchoReply, Clock::duration>>> got;
    const auto start = Clock::now();
    std::function<void(const QString&, int)> send = [&](const QString& address, int again) {
        ASSERT_TRUE(icmp->startEcho(address, 56, 64, address.endsWith(".9") ? 600 : 2000,
                                    [&, address, again](const EchoReply& reply) {
                                        if (again > 0) send(address, again - 1);
                                        std::lock_guard lock(mu);
                                        got[address].push_back({reply, Clock::now() - start});
                                        cv.notify_all();
                                    }));
    };
    for (const auto& [address, ms] : delays) send(address, 1);  // each twice, one after the other
    {
        std::unique_lock lock(mu);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const auto& [address, ms] : delays)
                if (got[address].size() < 2) return false;
            return true;
        }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing ends twice
    std::lock_guard lock(mu);
    for (const auto& [address, ms] : delays) {
        SCOPED_TRACE(address.toStdString());
        ASSERT_EQ(got[address].size(), 2u);
        for (const auto& [reply, at] : got[address]) {
            if (ms < 0) {
                EXPECT_EQ(reply.status, EchoReply::NoAnswer);
                EXPECT_GE(reply.rttMs, 600);
                continue;
            }
            EXPECT_EQ(reply.status, EchoReply::Answered);
            EXPECT_GE(reply.rttMs, ms);
            EXPECT_LT(reply.rttMs, ms + kStrayMs);
        }
        EXPECT_GE(got[address][1].second, std::chrono::milliseconds(ms < 0 ? 1200 : 2 * ms));
    }

    // What cannot be sent ends before the call returns.
    EchoReply bad;
    bad.status = EchoReply::Answered;
    EXPECT_TRUE(icmp->startEcho(QStringLiteral("not an address"), 56, 64, 100,
                                [&bad](const EchoReply& r) { bad = r; }));
    EXPECT_EQ(bad.status, EchoReply::Failed);
}

TEST_P(LinuxIcmp_, AgreesWithFping) {
    IcmpNetns ns(kDelays, -1, GetParam());
    if (!ns.unusable().isEmpty()) GTEST_SKIP() << ns.unusable().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("fping")).isEmpty())
        GTEST_SKIP() << "fping is not installed";
    auto icmp = ns.openIcmp(GetParam());
    ASSERT_TRUE(icmp);
    QStringList args = {"fping", "-q", "-C", "3", "-p", "600", "-t", "2000"};
    for (const auto& [address, ms] : kDelays) args << address;
    const QString out = ns.exec(args);
    for (const auto& [address, ms] : kDelays) {
        SCOPED_TRACE(address.toStdString());
        const QRegularExpressionMatch m = QRegularExpression(QRegularExpression::escape(address) +
                                                             QStringLiteral(R"(\s*:\s*([\d. ]+))"))
                                              .match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        double best = 1e9;
        for (const QString& v : m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            best = std::min(best, v.toDouble());
        // Best of three on our side too.
        int ours = INT_MAX;
        for (int i = 0; i < 3; ++i) {
            const EchoReply reply = icmp->echo(address, 56, 64, 2000);
            ASSERT_EQ(reply.status, EchoReply::Answered);
            ours = std::min(ours, reply.rttMs);
        }
        EXPECT_NEAR(ours, best, 1.0 + kLateMs) << out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sockets, LinuxIcmp_, ::testing::Values(false, true), [](const auto& info) {
    return std::string(info.param ? "Datagram" : "Raw");
});

// --- the batch speed test of the client ---

struct BatchNetns : ClientFixture {
    std::unique_ptr<IcmpNetns> ns;
    std::unique_ptr<Icmp> simIcmp;  // kept: the simulated platform's typed reference
    std::map<const ps*, qint64> firstResultNs;
    std::map<const ps*, std::vector<int>> shownDelays;  // every number a row showed

    // Lines named after their addresses; the client probes through the namespace.
    bool setUp(const std::map<QString, int>& delays, const QStringList& order) {
        ns = std::make_unique<IcmpNetns>(delays);
        if (!ns->unusable().isEmpty()) return false;
        auto real = ns->openIcmp();
        if (!real) return false;
        simIcmp = std::exchange(sim.platform.icmp, std::move(real));
        lineList = QStringLiteral("[test]\n");
        for (const QString& address : order)
            lineList += lineentry(address, address, QStringLiteral("50%,1,1"));
        start();
        // One signal repaints the rows of several results; a row in between that has none
        // yet still shows "NA".
        QObject::connect(&model(), &QAbstractItemModel::dataChanged, &model(),
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             for (int r = from.row(); r <= to.row(); ++r) {
                                 const LineNode n = model().node(r);
                                 if (!n || n->delay == QLatin1String("NA")) continue;
                                 firstResultNs.try_emplace(n.get(), nowNs());
                                 bool number = false;
                                 const int delay = n->delay.toInt(&number);
                                 if (number) shownDelays[n.get()].push_back(delay);
                             }
                         });
        return true;
    }
    void TearDown() override {
        app.reset();  // waits for the probes still in flight
        ns.reset();
    }
    // The smallest and the largest delay a row showed; {INT_MAX, INT_MIN} when none.
    std::pair<int, int> shownRange(const LineNode& line) {
        const std::vector<int>& v = shownDelays[line.get()];
        if (v.empty()) return {INT_MAX, INT_MIN};
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        return {*lo, *hi};
    }
    qint64 firstArrival(const QString& address) {
        for (const auto& a : ns->arrivals())
            if (a.address == address) return a.ns;
        return -1;
    }
    void toggle() { form().batchSpeedTestButton->click(); }
};

TEST_F(BatchNetns, DelaysAreNinetyPercentOfTheRoundTripAndASilentLineIsUnknown) {
    auto delays = kDelays;
    delays["10.200.0.9"] = -1;
    QStringList order;
    for (const auto& [address, ms] : delays) order << address;
    if (!setUp(delays, order)) GTEST_SKIP() << (ns ? ns->unusable() : QString()).toStdString();
    state.ui.language = Language::English;
    form().batchSpeedTestButton->setText(app->speedTest().startCaption());
    const LineNode silent = row(QStringLiteral("10.200.0.9"));
    toggle();
    ASSERT_TRUE(waitFor([&] { return silent->losttimes >= 2; }, 20000));
    toggle();
    for (const auto& [address, ms] : kDelays) {
        SCOPED_TRACE(address.toStdString());
        // 90 % of the round trip, which is never shorter than the injected delay; the best
        // pass is within a millisecond or so of it (truncation, a little lateness).
        const auto [lowest, highest] = shownRange(row(address));
        EXPECT_GE(lowest, ms * 9 / 10);
        EXPECT_LE(lowest, ms * 9 / 10 + kLateMs);
        EXPECT_LT(highest, (ms + kStrayMs) * 9 / 10);
        EXPECT_EQ(row(address)->delay.toInt(), shownDelays[row(address).get()].back());
        EXPECT_EQ(row(address)->losttimes, 0);
    }
    EXPECT_EQ(silent->delay, QStringLiteral("Unknown"));
    const qint64 waited = firstResultNs[silent.get()] - firstArrival(QStringLiteral("10.200.0.9"));
    EXPECT_GE(waited, 3990'000'000LL) << waited;
    // One loss per pass: every probe of the silent line that had timed out when the test
    // stopped was counted once.
    int timedOut = 0;
    const qint64 stopped = nowNs();
    for (const auto& a : ns->arrivals())
        if (a.address == QLatin1String("10.200.0.9") && a.ns + 4000'000'000LL < stopped) ++timedOut;
    EXPECT_GE(silent->losttimes, timedOut - 1);
    EXPECT_LE(silent->losttimes, timedOut);
}

TEST_F(BatchNetns, OneRequestEvery50msAndSilentLinesDoNotHoldUpTheOthers) {
    std::map<QString, int> delays;
    QStringList order;
    for (int i = 0; i < 40; ++i) {
        const QString silent = QStringLiteral("10.200.1.%1").arg(i + 1);
        const QString answering = QStringLiteral("10.200.2.%1").arg(i + 1);
        delays[silent] = -1;
        delays[answering] = 20;
        order << silent << answering;
    }
    if (!setUp(delays, order)) GTEST_SKIP() << (ns ? ns->unusable() : QString()).toStdString();
    toggle();
    int most = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            most = std::max(most, app->speedTest().workers());
            return ns->arrivals().size() >= 120;  // a pass and a half
        },
        30000));
    toggle();
    EXPECT_LE(most, SpeedTest::kMaxWorkers);

    const auto arrivals = ns->arrivals();
    std::vector<double> gaps;
    for (qsizetype i = 1; i < arrivals.size(); ++i)
        gaps.push_back((arrivals[i].ns - arrivals[i - 1].ns) / 1e6);
    const double seconds = (arrivals.back().ns - arrivals.front().ns) / 1e9;
    const double perSecond = (arrivals.size() - 1) / seconds;
    std::sort(gaps.begin(), gaps.end());
    const double median = gaps[gaps.size() / 2];
    const auto near =
        std::count_if(gaps.begin(), gaps.end(), [](double g) { return g >= 25 && g <= 75; });
    EXPECT_NEAR(perSecond, 20.0, 2.0);
    EXPECT_NEAR(median, 50.0, 10.0);
    EXPECT_GE(near, static_cast<long>(gaps.size() * 8 / 10)) << "gaps far from 50 ms";

    // Every answering line shows its delay soon after its request arrived, silent lines
    // before it or not: never less than 90 % of 20 ms, never near a silent line's 4 s, and
    // typically right at it.
    std::vector<int> lowest;
    for (int i = 0; i < 40; ++i) {
        const QString address = QStringLiteral("10.200.2.%1").arg(i + 1);
        SCOPED_TRACE(address.toStdString());
        const LineNode line = row(address);
        ASSERT_TRUE(line);
        const auto [lo, hi] = shownRange(line);
        EXPECT_GE(lo, 18);
        EXPECT_LT(hi, (20 + kStrayMs) * 9 / 10);
        lowest.push_back(lo);
        ASSERT_TRUE(firstResultNs.count(line.get()));
        EXPECT_LT(firstResultNs[line.get()] - firstArrival(address), 1000'000'000LL);
    }
    std::sort(lowest.begin(), lowest.end());
    EXPECT_LE(lowest[lowest.size() / 2], 18 + kLateMs) << "median of the answering lines";
}

TEST_F(BatchNetns, StoppingWhileProbesAreInFlightKeepsTheLastValues) {
    if (!setUp({{"10.200.0.4", 480}, {"10.200.0.9", -1}}, {"10.200.0.4", "10.200.0.9"}))
        GTEST_SKIP() << (ns ? ns->unusable() : QString()).toStdString();
    const LineNode slow = row(QStringLiteral("10.200.0.4"));
    const LineNode silent = row(QStringLiteral("10.200.0.9"));
    model().setDelay(slow, QStringLiteral("77"));
    model().setDelay(silent, QStringLiteral("66"));
    toggle();
    ASSERT_TRUE(waitFor([&] { return ns->arrivals().size() >= 2; }, 5000));
    toggle();
    waitFor([] { return false; }, 800);  // the slow line's answer came back meanwhile
    EXPECT_GE(ns->arrivals().size(), 2);
    EXPECT_EQ(slow->delay, QStringLiteral("77"));
    EXPECT_EQ(silent->delay, QStringLiteral("66"));
    EXPECT_EQ(silent->losttimes, 0);
}

}  // namespace
