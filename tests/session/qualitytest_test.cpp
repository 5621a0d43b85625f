// The quality test of lines on the simulated echo service: which lines it takes, the
// recommendation and its reason, the loss and jitter columns of the list, the line chosen with
// one click, and the batch test's limit of requests in flight. Its 50 ms pace runs in real
// time.
#include "lines/qualitytest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <chrono>
#include <thread>

#include "lines/linemodel.h"
#include "lines/qualitytestform.h"
#include "lines/speedtest.h"
#include "sessionrig.h"

namespace zenrun {
namespace {

// The 50 ms pace runs in real time, so this polls, pumping Qt events and sleeping 2 ms between
// checks. It returns false after limitMs (20 seconds by default), so a test that hangs fails
// instead of blocking.
bool waitFor(const std::function<bool()>& done, int limitMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The base class's members are built first, so *view exists when test is made. testForm is
// declared before test so that it is built before test takes it.
struct Rig : testing::SessionRig {
    QualityTestForm testForm;
    QualityTest test{state.ui, state.link, sim.platform, testForm, *view};
    std::vector<LineNode> lines;

    // Lines "L1".. at 10.5.0.1.., each with the delay shown in the list ("NA": not measured).
    explicit Rig(const QStringList& delays) {
        sim.icmp.setLoop(true);
        for (int i = 0; i < delays.size(); ++i) {
            auto line = std::make_shared<ps>();
            line->name = QStringLiteral("L%1").arg(i + 1);
            line->ip = QStringLiteral("10.5.0.%1").arg(i + 1);
            line->delay = delays[i];
            lines.push_back(line);
            // Combo index i is lines[i], and OneClickChooses relies on this order.
            form.lineCombo->addItem(line->name);
        }
        view->setLines(lines);
    }
    QStringList names(const std::vector<LineNode>& nodes) {
        QStringList out;
        for (const LineNode& n : nodes) out << n->name;
        return out;
    }
    // Returns false if the test is still running after waitFor's limit.
    bool run(const std::vector<LineNode>& which) {
        test.start(which);
        return waitFor([&] { return !test.running(); });
    }
    // Reads the cell as the list displays it.
    QString cell(int row, int column) {
        return view->model().data(view->model().index(row, column), Qt::DisplayRole).toString();
    }
};

TEST(QualityTest, TakesTheFiveFastestLinesAndThePickedOne) {
    Rig rig({"40", "NA", "12", "300", "Unknown", "25", "90", "18"});
    // Only numeric delays count. Sorted they are 12 (L3), 18 (L8), 25 (L6), 40 (L1), 90 (L7) and
    // 300 (L4), so L4 falls outside the five. "NA" and "Unknown" are left out.
    EXPECT_EQ(rig.names(rig.test.candidates()), (QStringList{"L3", "L8", "L6", "L1", "L7"}));
    rig.view->setFocusedNode(rig.lines[1]);
    // The focused line is appended last even though it has no measured delay.
    EXPECT_EQ(rig.names(rig.test.candidates()), (QStringList{"L3", "L8", "L6", "L1", "L7", "L2"}));
    rig.view->setFocusedNode(rig.lines[2]);  // already among them
    EXPECT_EQ(rig.test.candidates().size(), 5u);
}

// Lines' round trips, one list per line (-1 lost, repeated to 20); the line recommended and
// the reason given.
struct Pick {
    const char* name;
    QList<QList<int>> series;
    int recommended;
    const char* reason;
};

// Cycles the pattern up to kEchoes. For example, {30, 30, 30, 30, -1} gives four losses in twenty,
// which is 20%.
QList<int> twenty(const QList<int>& pattern) {
    QList<int> out;
    while (out.size() < QualityTest::kEchoes) out << pattern[out.size() % pattern.size()];
    return out;
}

TEST(QualityTest, RecommendsByLossThenJitterThenDelayAndSaysWhy) {
    // In "jitter decides", 20/40 alternates by 20 ms and 50/52 by 2 ms. In "one answers", {25, -1}
    // loses 10 of 20, which is 50%. A recommendation of -1 means none.
    const Pick cases[] = {
        {"loss decides",
         {twenty({30, 30, 30, 30, -1}), twenty({60, 90})},
         1,
         "L2 loses the fewest echoes: 0% (next best L1: 20%)."},
        {"jitter decides",
         {twenty({20, 40}), twenty({50, 52})},
         1,
         "L2 and L1 lose as many echoes (0%); L2 varies least: jitter 2 ms against 20 ms."},
        {"delay decides",
         {twenty({80}), twenty({40}), twenty({60})},
         1,
         "L2 and L3 lose as many echoes (0%) and vary alike; L2 answers fastest: 40 ms against "
         "60 ms."},
        {"one answers",
         {twenty({-1}), twenty({25, -1})},
         1,
         "L2 is the only line that answered: loss 50%, average 25 ms."},
        {"none answers",
         {twenty({-1}), twenty({-1})},
         -1,
         "No line answered; none is recommended."},
    };
    for (const Pick& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(QStringList(c.series.size(), QStringLiteral("NA")));
        rig.state.ui.language = Language::English;
        for (int i = 0; i < c.series.size(); ++i)
            rig.sim.icmp.script(rig.lines[static_cast<std::size_t>(i)]->ip, c.series[i]);
        ASSERT_TRUE(rig.run(rig.lines));
        // Each line gets exactly kEchoes requests; lost echoes are not sent again.
        EXPECT_EQ(rig.sim.icmp.requests().size(), c.series.size() * QualityTest::kEchoes);
        EXPECT_EQ(rig.test.recommended(), c.recommended);
        EXPECT_EQ(rig.test.reason(), QString::fromUtf8(c.reason));
        EXPECT_EQ(rig.testForm.reasonLabel->text(), QString::fromUtf8(c.reason));
        // The use button is enabled only when a line is recommended.
        EXPECT_EQ(rig.testForm.useButton->isEnabled(), c.recommended >= 0);
    }
}

TEST(QualityTest, ListShowsLossAndJitterOfTestedLinesOnly) {
    Rig rig({"30", "50", "70"});
    EXPECT_EQ(rig.view->model().columnCount(), 4) << "no columns before a test";
    // Five losses in twenty give 25%. The fifteen answers make 14 steps: ten of 4 ms within the
    // groups and four of 0 between them, so 40/14 ≈ 2.86, shown as 2.9.
    rig.sim.icmp.script(QStringLiteral("10.5.0.1"), twenty({30, 34, -1, 30}));
    rig.sim.icmp.script(QStringLiteral("10.5.0.2"), twenty({50}));
    ASSERT_TRUE(rig.run({rig.lines[0], rig.lines[1]}));
    ASSERT_EQ(rig.view->model().columnCount(), 6);
    // Answers 30 34 30 per four: |4| + |4| + 0 over each group and the step between groups.
    const EchoSummary& first = rig.test.results()[0].summary;
    EXPECT_EQ(first.lossPercent(), 25);
    EXPECT_EQ(rig.cell(0, 4), QStringLiteral("25%"));
    EXPECT_EQ(rig.cell(0, 5), QString::number(*first.jitter(), 'f', 1));
    EXPECT_EQ(rig.cell(1, 4), QStringLiteral("0%"));
    EXPECT_EQ(rig.cell(1, 5), QStringLiteral("0.0"));
    // The loss and jitter columns stay empty for a line that was not tested.
    EXPECT_EQ(rig.cell(2, 4), QString()) << "an untested line";
    EXPECT_EQ(rig.cell(2, 1), QStringLiteral("70")) << "the delay column stays";
    // The language is left at the rig's default here, so the header is the Chinese one.
    EXPECT_EQ(rig.view->model().headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("丢包"));
}

TEST(QualityTest, OneClickChoosesTheLineAndAConnectedUserIsAskedFirst) {
    for (const bool connected : {false, true}) {
        for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
            // A user who is not connected is never asked a question, so the No answer has nothing
            // to test.
            if (!connected && answer == MsgAnswer::No) continue;
            SCOPED_TRACE(connected ? "connected" : "not connected");
            Rig rig({"NA", "NA"});
            // L2's 20 ms against L1's 80 ms makes L2 the recommendation.
            rig.sim.icmp.setRtt(QStringLiteral("10.5.0.1"), 80);
            rig.sim.icmp.setRtt(QStringLiteral("10.5.0.2"), 20);
            ASSERT_TRUE(rig.run(rig.lines));
            rig.state.link.connected = connected;
            rig.sim.dialogs.queueAnswer(answer);
            // The combo starts on L1, so a switch to L2 can be seen.
            rig.form.lineCombo->setCurrentIndex(0);
            rig.testForm.useButton->click();
            const bool chosen = !connected || answer == MsgAnswer::Yes;
            // The queued answer is used only when a box is shown, which happens only while
            // connected.
            EXPECT_EQ(rig.sim.dialogs.boxes.size(), connected ? 1 : 0);
            EXPECT_EQ(rig.form.lineCombo->currentText(), chosen ? "L2" : "L1");
            EXPECT_EQ(rig.view->focusedNode() == rig.lines[1], chosen);
        }
    }
}

// The form with its longest texts fits 960 x 540 logical pixels (a 1920 x 1080 screen at
// 200 %), less a title bar, in every language; the reason wraps within it.
TEST(QualityTest, FormFitsAHalfHdScreenAtTwiceTheScaleInEveryLanguage) {
    for (const Language language :
         {Language::Simplified, Language::English, Language::Traditional}) {
        Rig rig({"NA", "NA"});
        rig.state.ui.language = language;
        for (const LineNode& l : rig.lines) {
            l->name = QStringLiteral("Los Angeles Premium Line 12, China Telecom CN2 GIA");
            rig.sim.icmp.setRtt(l->ip, 20);
        }
        // L1 alternates 20/22 while L2 stays at 20, so the two differ in jitter. This gives a
        // longer reason that names both lines, with their long names.
        rig.sim.icmp.script(QStringLiteral("10.5.0.1"), twenty({20, 22}));
        ASSERT_TRUE(rig.run(rig.lines));
        rig.testForm.show();
        rig.testForm.adjustSize();
        SCOPED_TRACE(rig.testForm.windowTitle().toStdString());
        EXPECT_LE(rig.testForm.width(), 960);
        EXPECT_LE(rig.testForm.height(), 540 - 40);
        // The reason label must be tall enough for its text wrapped at its actual width.
        EXPECT_GE(rig.testForm.reasonLabel->height(),
                  rig.testForm.reasonLabel->heightForWidth(rig.testForm.reasonLabel->width()));
    }
}

// The batch test's limit holds: with every line silent, forty requests wait and no more; one
// that ends lets the next go.
TEST(QualityTest, FortyRequestsInFlightAtMost) {
    Rig rig({"NA", "NA", "NA"});
    // Held lines never answer. Three lines of kEchoes echoes each want more than the limit, so the
    // limit is what stops them.
    for (const LineNode& l : rig.lines) rig.sim.icmp.hold(l->ip);
    rig.test.start(rig.lines);
    ASSERT_TRUE(waitFor([&] { return rig.sim.icmp.waiting() == SpeedTest::kMaxWorkers; }));
    // At the 50 ms pace, 300 ms is six more steps in which nothing may be sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // six steps more
    EXPECT_EQ(rig.sim.icmp.requests().size(), SpeedTest::kMaxWorkers);
    // Releasing one line's held requests frees room, so the next request can go out.
    rig.sim.icmp.release(QStringLiteral("10.5.0.1"));
    ASSERT_TRUE(waitFor([&] { return rig.sim.icmp.requests().size() > SpeedTest::kMaxWorkers; }));
    // The test is stopped before the remaining held requests are released.
    rig.test.stop();
    rig.sim.icmp.releaseAll();
}

}  // namespace
}  // namespace zenrun
