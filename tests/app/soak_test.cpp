// A day of the assembled client on the simulated clock: signed in and connected, its link
// dropping every 20 to 40 minutes (it redials), the automatic line change every 30 minutes,
// status reports every 218 s, the line list refreshed every hour and a batch speed test every
// two hours. Every report must come at its instant, every drop must be redialled, and after
// the first hour neither the heap, the QObjects nor the threads may grow.
#include <QCoreApplication>
#include <QPushButton>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include "linefixture.h"
#include "lines/speedtest.h"
#include "server/codec.h"
#include "soakprobes.h"
#include "vpn/dialmonitor.h"

namespace zenrun::testing {
namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kReportMs = 218 * kSecond;       // statusReportTimer
constexpr qint64 kRotationMs = 30 * kMinute;      // lineRotationTimer: autoChangeEdit + 10 s
constexpr qint64 kRotationDialMs = 3 * kSecond;   // its waits: 1 s before the hang-up, 2 s after
constexpr qint64 kRedialWithinMs = 20 * kSecond;  // redialTimer, at the latest
constexpr qint64 kBackWithinMs = 25 * kSecond;    // a redial, or a rotation's dial, is up
constexpr qint64 kChunkMs = 10 * kSecond;         // the real event loop runs between chunks
// The test runs with the C library's per-thread caches off (see CMakeLists.txt): it would
// count the blocks they hold for reuse as in use, and those fill slowly over a day.
constexpr std::size_t kHeapGrowthDay = 256 * 1024;     // hour 1 -> 24
constexpr std::size_t kHeapGrowthHalfDay = 64 * 1024;  // hour 12 -> 24
constexpr unsigned kSeed = 20261213;
constexpr int kLines = 6;

struct Sample {
    qint64 ms;
    std::size_t heap;
    long long objects;
    int threads;
};

struct Soak : ClientFixture {
    Timeline timeline;
    std::vector<Sample> samples;
    std::unique_ptr<QObjectCensus> census;
    std::mt19937 random{kSeed};
    std::unique_ptr<Timer> dropper;
    QDateTime base;  // the simulated clock's zero
    QString credentials;
    int speedTests = 0;
    int speedTestsEnded = 0;  // ended by a link-up before the user stopped them

    void SetUp() override {
        // Qt's own pool lets its idle threads go after 30 s of real time, and makes them again
        // when needed: kept, what is measured does not depend on how fast this machine is.
        QThreadPool::globalInstance()->setExpiryTimeout(-1);
        census = std::make_unique<QObjectCensus>();
        ASSERT_TRUE(census->active()) << "this Qt offers no QObject hooks";
        samples.reserve(32);
        lineList = QStringLiteral("[华东电信]\n");
        for (int i = 1; i <= kLines; ++i) {
            const QString ip = QStringLiteral("10.1.0.%1").arg(i);
            // Type 0: the IP check hands out the dial account, so the link is reported.
            lineList += lineentry(QStringLiteral("上海%1").arg(i, 2, 10, QLatin1Char('0')), ip,
                                  QStringLiteral("98%,1,0"));
            sim.icmp.setRtt(ip, 20 + 7 * i);
        }
        sim.icmp.setRecording(false);
        credentials = server::encodedialuser(QStringLiteral("zrdial1")) +
                      QStringLiteral("5d3c9b27f0e61a48d9b5c03e7a2f6d19") +
                      server::encodedialpass(QStringLiteral("pw"), QStringLiteral("12345678"));
        sim.http.setHandler([this](const SimHttp::Request& r) { return answer(r); });
        sim.ras.setScript(SimRas::connectsAfter(2500));
        base = sim.clock.now().addMSecs(-sim.clock.elapsedMs());
        start();
        view().setFocusedNode(view().lines().front());
        state.options.autoChangeEnabled = true;
        state.options.autoChangeInterval = std::chrono::seconds(kRotationMs / kSecond - 10);
        state.options.autoChangeCleansBrowser = false;
        state.options.redialEnabled = true;
        state.options.redialInterval = std::chrono::seconds(kRedialWithinMs / kSecond);
        // The instant the client itself takes the link for up: the dial monitor's tick.
        form().dialStatusTimer->setHandler([this] {
            const bool was = state.link.connected;
            app->dialMonitor().onDialStatusTick();
            if (!was && state.link.connected)
                timeline.add(sim.clock.elapsedMs(), Timeline::LinkUp, state.link.handle);
        });
        dropper = sim.clock.createTimer(nextDrop());
        dropper->setHandler([this] { drop(); });
    }
    void TearDown() override { census.reset(); }

    qint64 now() const { return sim.clock.elapsedMs(); }
    qint64 at(const QDateTime& t) const { return t.isNull() ? -1 : base.msecsTo(t); }

    // The back-end: the IP checks hand out a dial account, reports are taken, the list is sent.
    HttpReply answer(const SimHttp::Request& r) {
        auto served = [](const QString& body) { return HttpReply{true, 200, body, {}}; };
        if (r.url.contains(QLatin1String("ipcheckkiv11"))) {
            timeline.add(now(), Timeline::Connect);
            return served(credentials);
        }
        if (r.url.contains(QLatin1String("ipcheckqo168"))) {
            timeline.add(now(), Timeline::Reconnect);
            return served(credentials);
        }
        if (r.url.contains(QLatin1String("statuscheck"))) {
            timeline.add(now(), Timeline::Report, state.link.handle);
            return served(QStringLiteral("ok"));
        }
        if (r.url.contains(QLatin1String("flushvpnlist"))) {
            timeline.add(now(), Timeline::Refresh);
            return served(lineList);
        }
        return HttpReply{false, 0, {}, QStringLiteral("not served here")};
    }

    int nextDrop() {
        return std::uniform_int_distribution<int>(static_cast<int>(20 * kMinute),
                                                  static_cast<int>(40 * kMinute))(random);
    }

    // The link the client holds ends by itself; while it holds none, the next second tries.
    void drop() {
        const SimRas::Connection* c = sim.ras.connection(state.link.handle);
        if (!state.link.connected || !c || !c->up || c->ended) {
            dropper->setInterval(kSecond);
            return;
        }
        timeline.add(now(), Timeline::Drop, state.link.handle);
        dropper->setInterval(nextDrop());
        sim.ras.dropLink(state.link.handle);
    }

    // The connections the simulated service saw end (all of them at the end of the run) go
    // into the timeline; it forgets them.
    void harvestLinks(bool all) {
        for (const auto& [handle, c] : sim.ras.connections())
            if (all || c.ended)
                timeline.addLink({handle, at(c.dialledAt), at(c.upAt), at(c.endedAt), c.dropped});
        sim.ras.forgetEnded();
    }

    // The sweep thread of a speed test ends within a step of the test's end.
    static int settledThreads() {
        int n = threadCount();
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            QCoreApplication::processEvents();
            const int m = threadCount();
            if (m == n) break;
            n = m;
        }
        return n;
    }

    // What the simulated platform keeps for tests is let go first, with its room: it is not
    // the client's, and a list's room would follow the busiest hour so far.
    void sample() {
        harvestLinks(false);
        sim.http.requests = {};
        sim.ras.clearCalls();
        sim.dialogs.balloons = {};
        EXPECT_TRUE(sim.dialogs.boxes.isEmpty())
            << "at " << now() << " ms: " << sim.dialogs.boxes.front().text.toStdString();
        sim.dialogs.boxes = {};
        const int threads = settledThreads();
        samples.push_back({now(), heapInUse(), census->live(), threads});
    }

    void startSpeedTest() {
        // batchSpeedTestButton is disabled while a link is up; its handler is what a click runs.
        app->speedTest().onBatchSpeedTestClicked();
        EXPECT_TRUE(state.lines.pinging) << "at " << now() << " ms";
    }

    void stopSpeedTest() {
        SpeedTest& test = app->speedTest();
        if (form().batchSpeedTestButton->text() != test.stopCaption()) {
            ++speedTestsEnded;  // a link-up ended it (the post-connect watcher)
            return;
        }
        const bool measured = waitFor([this] {
            for (const LineNode& n : view().lines()) {
                bool number = false;
                n->delay.toInt(&number);
                if (!number) return false;
            }
            return true;
        });
        EXPECT_TRUE(measured) << "speed test at " << now() << " ms measured not every line";
        test.onBatchSpeedTestClicked();
        EXPECT_FALSE(state.lines.pinging);
        ++speedTests;
    }

    void refreshLines() {
        ASSERT_TRUE(form().refreshLinesAction->isEnabled());
        form().refreshLinesAction->trigger();
    }

    // Runs the clock to `ms`, with the real event loop between chunks (the speed test's
    // results and the window's paints arrive through it).
    void runTo(qint64 ms) {
        while (now() < ms) {
            sim.clock.advance(std::min(kChunkMs, ms - now()));
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(Soak, ADayConnectedKeepsItsTimersAndDoesNotGrow) {
    const auto wallStart = std::chrono::steady_clock::now();
    struct Step {
        qint64 at;
        std::function<void()> run;
    };
    std::vector<Step> steps;
    const qint64 t0 = now();
    for (int h = 0; h < 24; ++h) {
        const qint64 hour = t0 + h * kHour;
        if (h % 2 == 0) {
            steps.push_back({hour + 10 * kMinute, [this] { startSpeedTest(); }});
            steps.push_back({hour + 15 * kMinute, [this] { stopSpeedTest(); }});
        }
        steps.push_back({hour + 40 * kMinute, [this] { refreshLines(); }});
        steps.push_back({hour + kHour, [this] { sample(); }});
    }

    form().connectButton->click();
    dropper->setEnabled(true);
    runTo(t0 + 5 * kSecond);
    ASSERT_TRUE(state.link.connected);
    sample();
    for (const Step& s : steps) {
        runTo(s.at);
        s.run();
    }
    // A line change due just before the last step ends a little later: its waits run on.
    const qint64 end = now();
    ASSERT_GE(end, t0 + kDay);
    harvestLinks(true);
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    // Status reports: every 218 s from each link-up while that link lasts, to the millisecond.
    std::vector<qint64> ties;
    const std::vector<qint64> reports = timeline.instants(Timeline::Report);
    const std::vector<qint64> owed = reportInstants(timeline, end, kReportMs, &ties);
    EXPECT_EQ(firstDifference(owed, reports).toStdString(), "")
        << owed.size() << " reports owed, " << reports.size() << " sent";

    // Line changes: every 30 min from the last Connect (the user's, or a redial's).
    const std::vector<qint64> connects = timeline.instants(Timeline::Connect);
    std::vector<qint64> rotations = timeline.instants(Timeline::Reconnect);
    for (qint64& r : rotations) r -= kRotationDialMs;
    const std::vector<qint64> due = periodicTicks(connects, end, kRotationMs, &ties);
    EXPECT_EQ(firstDifference(due, rotations).toStdString(), "")
        << due.size() << " line changes due, " << rotations.size() << " made";
    EXPECT_TRUE(ties.empty()) << "the seed puts a tick on a link's end at " << ties.front()
                              << " ms, where the order of two handlers decides: pick another";

    // Every drop is redialled, and after every end of a link the client is up again soon.
    const std::vector<qint64> drops = timeline.instants(Timeline::Drop);
    const std::vector<qint64> linkUps = timeline.instants(Timeline::LinkUp);
    auto firstFrom = [](const std::vector<qint64>& v, qint64 t) {
        const auto it = std::lower_bound(v.begin(), v.end(), t);
        return it == v.end() ? std::numeric_limits<qint64>::max() : *it;
    };
    QStringList unanswered, stayedDown;
    for (const qint64 d : drops)
        if (firstFrom(connects, d) - d > kRedialWithinMs) unanswered << QString::number(d);
    EXPECT_TRUE(unanswered.isEmpty()) << unanswered.size() << " of " << drops.size()
                                      << " drops not redialled within 20 s, the first at "
                                      << unanswered.front().toStdString() << " ms";
    EXPECT_EQ(state.link.redialCount, static_cast<int>(drops.size()));
    qint64 down = 0;
    for (const Timeline::Link& l : timeline.links()) {
        if (l.ended < 0 || l.ended >= end) continue;
        const qint64 back = std::min(firstFrom(linkUps, l.ended + 1), end) - l.ended;
        if (back > kBackWithinMs)
            stayedDown << QStringLiteral("%1 ms after link %2 ended at %3 ms")
                              .arg(back)
                              .arg(l.handle)
                              .arg(l.ended);
        if (l.up >= 0) down += back;
    }
    EXPECT_TRUE(stayedDown.isEmpty()) << stayedDown.size() << " times down for long, the first "
                                      << stayedDown.front().toStdString();

    // The day must have been the day described.
    EXPECT_GE(drops.size(), 36u);
    EXPECT_GE(rotations.size(), 24u);
    EXPECT_GE(reports.size(), 300u);
    EXPECT_EQ(timeline.instants(Timeline::Refresh).size(), 24u);
    EXPECT_GE(speedTests, 6);

    // After the first hour nothing grows.
    ASSERT_EQ(samples.size(), 25u);
    const Sample& h1 = samples[1];
    const Sample& h12 = samples[12];
    const Sample& h24 = samples[24];
    EXPECT_LE(h24.heap, h1.heap + kHeapGrowthDay);
    EXPECT_LE(h24.heap, h12.heap + kHeapGrowthHalfDay);
    QStringList objects, threads;
    for (const Sample& h : samples) {
        objects << QString::number(h.objects);
        threads << QString::number(h.threads);
    }
    for (std::size_t h = 2; h < samples.size(); ++h) {
        if (samples[h].objects > h1.objects) {
            ADD_FAILURE() << "more QObjects at hour " << h << " than at hour 1; by the hour: "
                          << objects.join(QLatin1Char(' ')).toStdString();
            break;
        }
    }
    for (std::size_t h = 2; h < samples.size(); ++h) {
        if (samples[h].threads != h1.threads) {
            ADD_FAILURE() << "other threads at hour " << h << " than at hour 1; by the hour: "
                          << threads.join(QLatin1Char(' ')).toStdString();
            break;
        }
    }

    std::printf(
        "soak: %zu reports (%zu owed), %zu line changes, %zu drops, %d redials, "
        "%zu link-ups, %zu refreshes, %d speed tests (+%d ended by a link-up), "
        "%.1f min down in all; %.1f s of real time\n",
        reports.size(), owed.size(), rotations.size(), drops.size(), state.link.redialCount,
        linkUps.size(), timeline.instants(Timeline::Refresh).size(), speedTests, speedTestsEnded,
        static_cast<double>(down) / kMinute, wallSeconds);
    for (std::size_t h = 0; h < samples.size(); ++h)
        std::printf("soak: hour %2zu  heap %8zu B  QObjects %5lld  threads %d\n", h,
                    samples[h].heap, samples[h].objects, samples[h].threads);
}

}  // namespace
}  // namespace zenrun::testing
