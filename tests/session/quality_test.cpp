// The connection-quality monitor on the simulated clock: scripted series of answers through
// the tunnel and outside it, the figures and the graph's series, gaps, marks and bands as
// worked out by hand, and a ring that stays at ten minutes however long the link is up.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <map>

#include "session/qualitymonitor.h"
#include "session/qualityplot.h"
#include "session/qualitywindow.h"
#include "sessionrig.h"

namespace zenrun {
namespace {

using testing::SessionRig;
using PlotRun = QualityPlot::Run;

// Tests script answers for kPeer as the tunnel path and for kServer as the direct path;
// RequestsAreTheBatchTestsEcho expects the monitor to echo them in that order each second.
const QString kPeer = QStringLiteral("10.8.0.1");    // the simulated link's far end
const QString kServer = QStringLiteral("10.1.0.1");  // the line dialled

// Each test builds its own Rig, so the clock, the scripts and the recorded requests start fresh.
// The monitor is made only after dialUp has spent its two virtual seconds, and the tests expect
// seconds() to count just the seconds advanced after that.
struct Rig : SessionRig {
    std::unique_ptr<QualityMonitor> monitor;

    Rig() {
        sim.icmp.setLoop(true);
        dialUp(kServer);
        // dialUp records only the handle, the entry name and the start time, so connected and
        // serverIp are set by hand before the monitor is built from state.link.
        state.link.connected = true;
        state.link.serverIp = kServer;
        monitor = std::make_unique<QualityMonitor>(state.link, sim.platform);
    }
    // Widens to qint64 before multiplying; a day of 86,400 seconds becomes 86,400,000 virtual
    // milliseconds.
    void seconds(int n) { sim.clock.advance(qint64{n} * 1000); }
};

// What a path should come to; nullopt where no value exists.
struct Expect {
    // The number of seconds that fall in the window, whether answered or lost; lossPercent is the
    // integer share of those that were lost.
    int sent;
    int lossPercent;
    // Left as nullopt when no answer fell in the window, because then there is no minimum,
    // maximum, average or jitter.
    std::optional<int> minimum, maximum;
    std::optional<double> average, jitter;
};

// ASSERT_EQ on has_value returns from the helper on a mismatch, so an empty optional is never
// dereferenced. Averages and jitters are fractions such as 2200/70, so they are compared within
// 1e-9, while the integer fields must match exactly.
void expectSummary(const EchoSummary& s, const Expect& e, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(s.sent(), e.sent);
    EXPECT_EQ(s.lossPercent(), e.lossPercent);
    EXPECT_EQ(s.minimum(), e.minimum);
    EXPECT_EQ(s.maximum(), e.maximum);
    ASSERT_EQ(s.average().has_value(), e.average.has_value());
    if (e.average) {
        EXPECT_NEAR(*s.average(), *e.average, 1e-9);
    }
    ASSERT_EQ(s.jitter().has_value(), e.jitter.has_value());
    if (e.jitter) {
        EXPECT_NEAR(*s.jitter(), *e.jitter, 1e-9);
    }
}

// repeat(-1, 30) gives thirty lost seconds in a row.
QList<int> repeat(int value, int n) {
    return QList<int>(n, value);
}

// The direct series must be as long as the tunnel series, because the clock is advanced once per
// tunnel value. tunnelRuns lists each run of consecutive answers by its first second, and
// tunnelLost lists every second whose value is -1.
struct Series {
    const char* name;
    QList<int> tunnel;  // one round trip a second, -1 lost
    // None of the direct series has a loss, so the direct plot is expected to be a single run from
    // second 0 with no lost marks.
    QList<int> direct;
    Expect tunnelMinute, tunnelTen, directTen;
    QList<PlotRun> tunnelRuns;
    QList<qint64> tunnelLost;
};

TEST(QualityMonitor, FiguresSeriesGapsAndMarksOfScriptedSeries) {
    // Answers fall at seconds 0, 4, 5, 8 and 9, so 5 of 10 are lost (50%). That gives three runs,
    // starting at 0, 4 and 8.
    const QList<int> bursty = {10, -1, -1, -1, 10, 12, -1, -1, 10, 10};
    QList<int> fivePercent = repeat(20, 20);
    // One loss in twenty is 5%, and it splits the run into seconds 0-9 and 11-19.
    fivePercent[10] = -1;
    // 40 seconds with 30 lost is 75%. The lost marks cover seconds 5 to 34, and the second run
    // starts at 35.
    const QList<int> gap = repeat(15, 5) + repeat(-1, 30) + repeat(15, 5);
    // Ten slow seconds, then a minute of fast ones: the minute sees only the fast ones.
    const QList<int> slowThenFast = repeat(100, 10) + repeat(20, 60);
    // Each Expect reads {sent, loss %, min, max, average, jitter}. For "clean", 20 22 20 24 20
    // averages 106/5 = 21.2, and the steps 2, 2, 4 and 4 give a jitter of 12/4 = 3.0.
    const Series cases[] = {
        {"clean",
         {20, 22, 20, 24, 20},
         repeat(30, 5),
         {5, 0, 20, 24, 21.2, 3.0},
         {5, 0, 20, 24, 21.2, 3.0},
         {5, 0, 30, 30, 30.0, 0.0},
         {{0, {20, 22, 20, 24, 20}}},
         {}},
        {"5% loss",
         fivePercent,
         repeat(30, 20),
         {20, 5, 20, 20, 20.0, 0.0},
         {20, 5, 20, 20, 20.0, 0.0},
         {20, 0, 30, 30, 30.0, 0.0},
         {{0, repeat(20, 10)}, {11, repeat(20, 9)}},
         {10}},
        // Answers 10 10 12 10 10: jitter (0 + 2 + 2 + 0) / 4.
        {"bursts",
         bursty,
         repeat(30, 10),
         {10, 50, 10, 12, 10.4, 1.0},
         {10, 50, 10, 12, 10.4, 1.0},
         {10, 0, 30, 30, 30.0, 0.0},
         {{0, {10}}, {4, {10, 12}}, {8, {10, 10}}},
         {1, 2, 3, 6, 7}},
        {"one long gap",
         gap,
         repeat(30, 40),
         {40, 75, 15, 15, 15.0, 0.0},
         {40, 75, 15, 15, 15.0, 0.0},
         {40, 0, 30, 30, 30.0, 0.0},
         {{0, repeat(15, 5)}, {35, repeat(15, 5)}},
         [] {
             // Seconds 5 through 34, matching the thirty losses scripted into gap.
             QList<qint64> s;
             for (qint64 i = 5; i < 35; ++i) s << i;
             return s;
         }()},
        // 10 x 100 + 60 x 20 over 70; the one step of 80 ms over 69 differences.
        {"minute and ten minutes",
         slowThenFast,
         repeat(30, 70),
         {60, 0, 20, 20, 20.0, 0.0},
         {70, 0, 20, 100, 2200.0 / 70, 80.0 / 69},
         {70, 0, 30, 30, 30.0, 0.0},
         {{0, slowThenFast}},
         {}},
    };
    for (const Series& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.sim.icmp.script(kPeer, c.tunnel);
        rig.sim.icmp.script(kServer, c.direct);
        // Advances exactly one simulated second per scripted value, so the monitor takes one
        // sample per entry.
        rig.seconds(static_cast<int>(c.tunnel.size()));
        ASSERT_EQ(rig.monitor->seconds(), c.tunnel.size());
        const PathFigures tunnel = rig.monitor->figures(QualityPath::Tunnel);
        expectSummary(tunnel.minute, c.tunnelMinute, "tunnel, minute");
        expectSummary(tunnel.tenMinutes, c.tunnelTen, "tunnel, ten minutes");
        expectSummary(rig.monitor->figures(QualityPath::Direct).tenMinutes, c.directTen,
                      "direct, ten minutes");
        // last is nullopt and lastLost is true only when the final scripted second was lost.
        const int newest = c.tunnel.back();
        EXPECT_EQ(tunnel.last, newest < 0 ? std::nullopt : std::optional<int>(newest));
        EXPECT_EQ(tunnel.lastLost, newest < 0);

        // The plot is always kSeconds wide and ends at the current second, so for these short
        // series first lies before second zero.
        const QualityPlot plot = QualityPlot::of(*rig.monitor);
        EXPECT_EQ(plot.end, c.tunnel.size());
        EXPECT_EQ(plot.end - plot.first, QualityMonitor::kSeconds);
        EXPECT_EQ(plot.runs[0], c.tunnelRuns);
        EXPECT_EQ(plot.lost[0], c.tunnelLost);
        EXPECT_EQ(plot.runs[1], (QList<PlotRun>{{0, c.direct}}));
        EXPECT_TRUE(plot.lost[1].isEmpty());
        // The link never drops in these cases, so no band is expected.
        EXPECT_TRUE(plot.bands.isEmpty());
    }
}

TEST(QualityMonitor, FiguresAsText) {
    Rig rig;
    // The tunnel has four answers in five (20% loss) averaging 86/4 = 21.5, with steps of 2, 2 and
    // 4 giving 8/3, printed as 2.7. The direct path ends with a loss, so its first line reads
    // "last lost".
    rig.sim.icmp.script(kPeer, {20, 22, -1, 24, 20});
    rig.sim.icmp.script(kServer, {30, 30, 30, 30, -1});
    rig.seconds(5);
    const std::pair<Language, QStringList> cases[] = {
        {Language::English,
         {"Through the tunnel: last 20 ms", "  1 min: loss 20%, 20/21.5/24 ms, jitter 2.7 ms",
          "  10 min: loss 20%, 20/21.5/24 ms, jitter 2.7 ms", "Direct: last lost",
          "  1 min: loss 20%, 30/30/30 ms, jitter 0 ms",
          "  10 min: loss 20%, 30/30/30 ms, jitter 0 ms"}},
        {Language::Simplified,
         {"隧道内：最近 20 ms", "  1 分钟：丢包 20%，20/21.5/24 ms，抖动 2.7 ms",
          "  10 分钟：丢包 20%，20/21.5/24 ms，抖动 2.7 ms", "直连：最近一次丢失",
          "  1 分钟：丢包 20%，30/30/30 ms，抖动 0 ms",
          "  10 分钟：丢包 20%，30/30/30 ms，抖动 0 ms"}},
    };
    for (const auto& [language, lines] : cases)
        EXPECT_EQ(rig.monitor->figureLines(language), lines);
    // For Traditional only the heading line is checked.
    EXPECT_EQ(rig.monitor->figureLines(Language::Traditional)[0],
              QStringLiteral("隧道內：最近 20 ms"));
}

TEST(QualityMonitor, DropAndRedialIsABandWithNothingSent) {
    Rig rig;
    rig.sim.icmp.setRtt(kPeer, 25);
    rig.sim.icmp.setRtt(kServer, 40);
    rig.seconds(5);  // seconds 0-4 up
    // state.link.connected stays true, so the seconds that follow count as a dropped link rather
    // than one the user ended.
    rig.sim.ras.dropLink(rig.state.link.handle);
    const auto sentBefore = rig.sim.icmp.requests().size();
    rig.seconds(2);       // 5, 6: dropped, the redial not yet started
    rig.dialUp(kServer);  // 7, 8: dialling
    // No echo goes out during the four seconds 5-8 while the link is down or redialling.
    EXPECT_EQ(rig.sim.icmp.requests().size(), sentBefore) << "sent while the link was down";
    rig.seconds(3);  // 9-11 up again
    const QualityPlot plot = QualityPlot::of(*rig.monitor);
    // The band runs from 5 up to, but not including, 9, the first second the link is back up.
    EXPECT_EQ(plot.bands, (QList<QPair<qint64, qint64>>{{5, 9}}));
    EXPECT_EQ(plot.runs[0], (QList<PlotRun>{{0, repeat(25, 5)}, {9, repeat(25, 3)}}));
    EXPECT_EQ(plot.runs[1], (QList<PlotRun>{{0, repeat(40, 5)}, {9, repeat(40, 3)}}));
    EXPECT_TRUE(plot.lost[0].isEmpty()) << "seconds without a link are gaps, not losses";
    // 5 + 3 = 8 seconds were sent; the four band seconds are not counted as sent or lost.
    expectSummary(rig.monitor->figures(QualityPath::Tunnel).tenMinutes, {8, 0, 25, 25, 25.0, 0.0},
                  "tunnel across the drop");

    // A link the user ends leaves idle seconds: no band, nothing sent.
    rig.state.link.connected = false;
    // With connected false and no handle, the seconds are idle rather than dropped.
    rig.state.link.handle = 0;
    const auto sentAtEnd = rig.sim.icmp.requests().size();
    rig.seconds(10);
    EXPECT_EQ(rig.sim.icmp.requests().size(), sentAtEnd);
    // The idle stretch adds no band, so the list is the one taken before the link ended.
    EXPECT_EQ(QualityPlot::of(*rig.monitor).bands, plot.bands);
    EXPECT_FALSE(rig.monitor->linkUp());
}

TEST(QualityMonitor, RequestsAreTheBatchTestsEcho) {
    Rig rig;
    rig.seconds(2);
    const QList<SimIcmp::Request> sent = rig.sim.icmp.requests();
    // Two seconds of two echoes each.
    ASSERT_EQ(sent.size(), 4);
    QStringList addresses;
    for (const SimIcmp::Request& r : sent) {
        addresses << r.address;
        EXPECT_EQ(r.payloadBytes, 56);
        EXPECT_EQ(r.ttl, 64);
        EXPECT_EQ(r.timeoutMs, 4000);
    }
    EXPECT_EQ(addresses, (QStringList{kPeer, kServer, kPeer, kServer}));
}

TEST(QualityMonitor, RingStaysAtTenMinutesAfterADay) {
    Rig rig;
    // Stops the simulator keeping a list of the day's 172,800 requests; this test never reads
    // them.
    rig.sim.icmp.setRecording(false);
    rig.sim.icmp.setRtt(kPeer, 30);
    rig.sim.icmp.setRtt(kServer, 50);
    // Only the first tunnel second is lost; every later answer comes from the fixed 30 ms round
    // trip.
    rig.sim.icmp.script(kPeer, {-1});  // lost in the first second, long forgotten by the end
    constexpr int kDay = 24 * 3600;
    rig.seconds(kDay);
    EXPECT_EQ(rig.monitor->seconds(), kDay);
    const PathFigures f = rig.monitor->figures(QualityPath::Tunnel);
    expectSummary(f.tenMinutes, {600, 0, 30, 30, 30.0, 0.0}, "the last ten minutes");
    expectSummary(f.minute, {60, 0, 30, 30, 30.0, 0.0}, "the last minute");
    const QualityPlot plot = QualityPlot::of(*rig.monitor);
    // The ring keeps the last 600 seconds, so the plot starts 600 seconds before the day's end.
    EXPECT_EQ(plot.first, kDay - 600);
    EXPECT_EQ(plot.runs[0], (QList<PlotRun>{{kDay - 600, repeat(30, 600)}}));
    // One second older than the ring reads as Idle.
    EXPECT_EQ(rig.monitor->sample(kDay - 601).link, QualitySample::Idle);
}

TEST(QualityWindow, CopiesTheFiguresAndSavesThePicture) {
    Rig rig;
    rig.state.ui.language = Language::English;
    rig.sim.icmp.script(kPeer, {20, 22});
    rig.sim.icmp.script(kServer, {30, 30});
    // The window is built before the clock runs, and its figures are checked without calling
    // refresh, so it must follow the monitor as the seconds pass.
    QualityWindow window(rig.state.ui, *rig.monitor, rig.sim.dialogs);
    window.show();
    rig.seconds(2);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Connection quality"));
    EXPECT_EQ(window.figures->text(), rig.monitor->figureLines(Language::English).join('\n'));
    window.copyButton->click();
    // The copied text is the title line followed by the figures label's text.
    EXPECT_EQ(rig.sim.dialogs.clipboardText(),
              QStringLiteral("Connection quality\n") + window.figures->text());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.png"));
    // Replacing chooseFile means no file dialog opens; the picture goes straight to the temporary
    // directory.
    window.chooseFile = [&](const QString&) { return path; };
    window.saveButton->click();
    const QImage saved(path);
    // The image is saved in device pixels: the logical window size times the pixel ratio.
    EXPECT_EQ(saved.size(), window.size() * window.devicePixelRatio());
}

// At 200 % a 1920 x 1080 screen offers 960 x 540 logical pixels, less a title bar: the window
// asks for no more in any language, and its figures have the width they need.
TEST(QualityWindow, FitsAHalfHdScreenAtTwiceTheScaleInEveryLanguage) {
    for (const Language language :
         {Language::Simplified, Language::English, Language::Traditional}) {
        Rig rig;
        rig.state.ui.language = language;
        // Round trips of up to four digits and lost seconds give the longest figure lines.
        rig.sim.icmp.script(kPeer, {120, -1, 1180, 95});
        rig.sim.icmp.script(kServer, {3300, 2800, -1, 3999});
        rig.seconds(4);
        QualityWindow window(rig.state.ui, *rig.monitor, rig.sim.dialogs);
        window.show();
        window.refresh();
        // The window is refreshed and then resized to its contents, so the size reflects the full
        // texts in this language.
        window.adjustSize();
        SCOPED_TRACE(window.windowTitle().toStdString());
        EXPECT_LE(window.width(), 960);
        // 40 pixels of the 540 are left for the title bar.
        EXPECT_LE(window.height(), 540 - 40);
        // The figures label must be at least as large as its size hint, so no text is cut off.
        EXPECT_GE(window.figures->width(), window.figures->sizeHint().width());
        EXPECT_GE(window.figures->height(), window.figures->sizeHint().height());
    }
}

}  // namespace
}  // namespace zenrun
