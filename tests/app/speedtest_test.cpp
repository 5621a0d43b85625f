// The batch speed test, the single-line test with its dialog, and the post-connect watcher,
// in the assembled client on the simulated platform. Probes answer from the simulated echo
// service at once; the sweep's 50 ms pace runs in real time, the window timers in virtual
// time.
#include "lines/speedtest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "core/textutil.h"
#include "linefixture.h"
#include "lines/linkwatcher.h"
#include "lines/singletest.h"
#include "lines/speedtestdialog.h"

using namespace zenrun;
using namespace zenrun::testing;

namespace {

struct SpeedTest_ : ClientFixture {
    void TearDown() override { sim.icmp.releaseAll(); }
    SpeedTest& batch() { return app->speedTest(); }
    SingleTest& single() { return app->singleTest(); }
    SpeedTestDialog& dialog() { return app->speedForm(); }
    QPushButton* btn() { return form().batchSpeedTestButton; }
    int requestsTo(const QString& address) {
        int n = 0;
        for (const auto& r : sim.icmp.requests()) n += r.address == address;
        return n;
    }
    QStringList listed() {
        QStringList out;
        for (int i = 0; i < dialog().replyList->count(); ++i)
            out << dialog().replyList->item(i)->text();
        return out;
    }
    void setLanguage(int langindex) {
        state.ui.language = languageFromIndex(langindex);
        btn()->setText(batch().startCaption());
    }
};

TEST_F(SpeedTest_, ToggleCaptionsTimerAndPingingInEveryLanguage) {
    start();
    struct Case {
        int lang;
        const char* startCaption;
        const char* stopCaption;
    };
    for (const Case& c : {Case{1, "批量测速", "暂停测速"}, Case{2, "Bat Speed", "Pause Speed"},
                          Case{3, "批量測速", "暫停測速"}}) {
        SCOPED_TRACE(c.lang);
        setLanguage(c.lang);
        EXPECT_EQ(batch().startCaption(), QString::fromUtf8(c.startCaption));
        btn()->click();
        EXPECT_TRUE(state.lines.pinging);
        EXPECT_EQ(btn()->text(), QString::fromUtf8(c.stopCaption));
        EXPECT_TRUE(form().sweepRefreshTimer->enabled());
        btn()->click();
        EXPECT_FALSE(state.lines.pinging);
        EXPECT_EQ(btn()->text(), QString::fromUtf8(c.startCaption));
        EXPECT_FALSE(form().sweepRefreshTimer->enabled());
    }
    // The sweep leaves the pool status as it found it.
    EXPECT_TRUE(
        waitFor([&] { return form().poolStatusLabel->text() == QLatin1String("PNA/PNA"); }));
}

TEST_F(SpeedTest_, AnEmptyLineSelectorOnlyTakesTheFocus) {
    start();
    form().show();
    form().lineCombo->setCurrentIndex(-1);
    form().batchSpeedTestButton->setFocus();
    btn()->click();
    EXPECT_FALSE(state.lines.pinging);
    EXPECT_EQ(btn()->text(), QStringLiteral("批量测速"));
    EXPECT_FALSE(form().sweepRefreshTimer->enabled());
    EXPECT_TRUE(form().focusWidget() == form().lineCombo);
    EXPECT_TRUE(sim.icmp.requests().isEmpty());
}

TEST_F(SpeedTest_, StartSortsByDelayAscendingWithUnmeasuredLinesLast) {
    start();
    view().setSort(0, Qt::DescendingOrder);
    view().sort();
    model().setDelay(row(QStringLiteral("上海01")), QStringLiteral("300"));
    model().setDelay(row(QStringLiteral("杭州11")), QStringLiteral("20"));
    sim.icmp.hold(QStringLiteral("10.1.0.1"));  // nothing changes while we look
    sim.icmp.hold(QStringLiteral("10.1.0.2"));
    sim.icmp.hold(QStringLiteral("10.1.0.3"));
    btn()->click();
    EXPECT_EQ(view().sortColumn(), 1);
    EXPECT_EQ(view().sortDirection(), Qt::AscendingOrder);
    EXPECT_EQ(rows(), (QStringList{"杭州11", "上海01", "上海02"}));
}

TEST_F(SpeedTest_, ResultsBecomeDelaysOrTheFailureTextAndTheListIsResortedEveryTwoSeconds) {
    start();
    sim.icmp.setRtt(QStringLiteral("10.1.0.1"), 105);  // 94
    sim.icmp.setRtt(QStringLiteral("10.1.0.2"), 1);    // 0
    sim.icmp.setSilent(QStringLiteral("10.1.0.3"));
    btn()->click();
    ASSERT_TRUE(waitFor([&] { return row(QStringLiteral("杭州11"))->losttimes >= 2; }));
    EXPECT_EQ(row(QStringLiteral("上海01"))->delay, QStringLiteral("94"));
    EXPECT_EQ(row(QStringLiteral("上海02"))->delay, QStringLiteral("0"));
    EXPECT_EQ(row(QStringLiteral("杭州11"))->delay, QStringLiteral("禁ping"));
    EXPECT_EQ(row(QStringLiteral("上海01"))->losttimes, 0);
    // Each pass ends in a re-sort; sweepRefreshTimer sorts in between.
    EXPECT_EQ(rows(), (QStringList{"上海02", "上海01", "杭州11"}));
    model().setDelay(row(QStringLiteral("杭州11")), QStringLiteral("-5"));
    sim.clock.advance(2000);
    EXPECT_EQ(rows().first(), QStringLiteral("杭州11"));
    EXPECT_TRUE(form().poolStatusLabel->text().endsWith(QLatin1String("/10")))
        << form().poolStatusLabel->text().toStdString();
    btn()->click();

    for (const auto& r : sim.icmp.requests()) {
        EXPECT_EQ(r.payloadBytes, 56);
        EXPECT_EQ(r.ttl, 64);
        EXPECT_EQ(r.timeoutMs, 4000);
    }
}

TEST_F(SpeedTest_, ASilentLineCountsOneLossPerPassInEnglishToo) {
    start();
    state.ui.language = Language::English;
    btn()->setText(batch().startCaption());
    sim.icmp.setRtt(QStringLiteral("10.1.0.1"), 20);
    sim.icmp.setRtt(QStringLiteral("10.1.0.2"), 20);
    const LineNode silent = row(QStringLiteral("杭州11"));
    ASSERT_TRUE(silent);
    btn()->click();
    ASSERT_TRUE(waitFor([&] { return silent->losttimes >= 3; }));
    btn()->click();
    EXPECT_EQ(silent->delay, QStringLiteral("Unknown"));
    // Every probe of the silent line was one pass; none was lost or counted twice.
    QApplication::processEvents();
    const int requests = requestsTo(QStringLiteral("10.1.0.3"));
    EXPECT_GE(silent->losttimes, requests - 1);
    EXPECT_LE(silent->losttimes, requests);
    // The stop may cut a pass short after a line ahead of the silent one.
    const int ahead = requestsTo(QStringLiteral("10.1.0.1"));
    EXPECT_GE(ahead, requests);
    EXPECT_LE(ahead, requests + 1);
}

TEST_F(SpeedTest_, StoppingDropsResultsInFlightAndTasksStillQueued) {
    start();
    sim.icmp.setRtt(QStringLiteral("10.1.0.1"), 30);
    sim.icmp.setRtt(QStringLiteral("10.1.0.2"), 30);
    sim.icmp.setRtt(QStringLiteral("10.1.0.3"), 30);
    const LineNode held = row(QStringLiteral("上海01"));
    model().setDelay(held, QStringLiteral("77"));
    sim.icmp.hold(QStringLiteral("10.1.0.1"));
    btn()->click();
    ASSERT_TRUE(waitFor([&] { return sim.icmp.waiting() == 1; }));
    btn()->click();
    sim.icmp.releaseAll();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(held->delay, QStringLiteral("77"));
    // A quick restart does not revive the stopped test's results either.
    sim.icmp.hold(QStringLiteral("10.1.0.1"));
    btn()->click();
    ASSERT_TRUE(waitFor([&] { return sim.icmp.waiting() == 1; }));
    btn()->click();
    btn()->click();
    sim.icmp.setRtt(QStringLiteral("10.1.0.1"), 500);
    sim.icmp.releaseAll();
    ASSERT_TRUE(waitFor([&] { return held->delay == QLatin1String("450"); }));
    btn()->click();
}

// Where the echo service ends requests on a loop of its own, no thread waits per probe; the
// rules stay: at most 40 probes in flight, the rest queue and go out as earlier ones end,
// results become delays, and a stop drops the queue and the results still in flight.
TEST_F(SpeedTest_, OnTheEchoLoopFortyProbesWaitAtMostAndTheRestQueue) {
    lineList = QStringLiteral("[大区]\n");
    for (int i = 1; i <= 45; ++i)
        lineList += lineentry(QStringLiteral("线路%1").arg(i, 2, 10, QLatin1Char('0')),
                              QStringLiteral("10.9.0.%1").arg(i), QStringLiteral("90%,1,1"));
    start();
    sim.icmp.setLoop(true);
    for (int i = 1; i <= 45; ++i) {
        sim.icmp.setRtt(QStringLiteral("10.9.0.%1").arg(i), 100 + i);
        sim.icmp.hold(QStringLiteral("10.9.0.%1").arg(i));
    }
    btn()->click();
    ASSERT_TRUE(waitFor([&] { return batch().queued() >= 3; }));
    EXPECT_EQ(sim.icmp.waiting(), SpeedTest::kMaxWorkers);
    EXPECT_EQ(batch().workers(), SpeedTest::kMaxWorkers);
    const int sent = static_cast<int>(sim.icmp.requests().size());

    // One ends: the first queued probe takes its place at once.
    sim.icmp.setRtt(QStringLiteral("10.9.0.1"), 10);
    sim.icmp.release(QStringLiteral("10.9.0.1"));
    EXPECT_EQ(static_cast<int>(sim.icmp.requests().size()), sent + 1);
    ASSERT_TRUE(
        waitFor([&] { return row(QStringLiteral("线路01"))->delay == QLatin1String("9"); }));

    // The stop drops the queue; what is still in flight ends without a trace.
    btn()->click();
    EXPECT_EQ(batch().queued(), 0);
    const int before = static_cast<int>(sim.icmp.requests().size());
    sim.icmp.releaseAll();
    EXPECT_EQ(static_cast<int>(sim.icmp.requests().size()), before);
    waitFor([] { return false; }, 300);
    EXPECT_EQ(row(QStringLiteral("线路02"))->delay, QStringLiteral("NA"));
}

TEST_F(SpeedTest_, StartingRightAfterAStopKeepsOneSweepRunning) {
    start();
    for (const char* a : {"10.1.0.1", "10.1.0.2", "10.1.0.3"})
        sim.icmp.setRtt(QString::fromLatin1(a), 10);
    btn()->click();
    ASSERT_TRUE(waitFor([&] { return !sim.icmp.requests().isEmpty(); }));
    btn()->click();
    btn()->click();
    const int before = static_cast<int>(sim.icmp.requests().size());
    // 20 requests a second at most, whatever happened to the sweep thread.
    waitFor([] { return false; }, 1000);
    const int sent = static_cast<int>(sim.icmp.requests().size()) - before;
    EXPECT_GE(sent, 5);
    EXPECT_LE(sent, 22);
    EXPECT_TRUE(state.lines.pinging);
}

TEST_F(SpeedTest_, AreaChangesAndSearchesAreRefusedWhileTesting) {
    start();
    sim.icmp.hold(QStringLiteral("10.1.0.1"));
    btn()->click();
    const QStringList before = rows();
    choose(form().areaCombo, 1);
    form().lineSearchEdit->setText(QStringLiteral("广州"));
    form().lineSearchButton->click();
    EXPECT_EQ(rows(), before);
    ASSERT_EQ(sim.dialogs.boxes.size(), 2);
    EXPECT_EQ(sim.dialogs.boxes[0].text, QStringLiteral("请先关闭测速"));
    EXPECT_EQ(sim.dialogs.boxes[0].icon, MsgIcon::Information);
    btn()->click();
}

// --- single-line test ---

TEST_F(SpeedTest_, SevenRequestsGiveSevenLinesByName) {
    start();
    sim.icmp.setRtt(QStringLiteral("10.1.0.1"), 0);
    form().speedTestButton->click();
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().pos(), form().pos() + QPoint(300, 20));
    EXPECT_EQ(listed(), QStringList(7, QStringLiteral("上海01:  time<1 ms")));
    EXPECT_TRUE(form().speedTestButton->isEnabled());
    const auto requests = sim.icmp.requests();
    ASSERT_EQ(requests.size(), 7);
    EXPECT_EQ(requests[0].address, QStringLiteral("10.1.0.1"));
    EXPECT_EQ(requests[0].payloadBytes, 32);
    EXPECT_EQ(requests[0].timeoutMs, 1000);
}

TEST_F(SpeedTest_, AnswerLines) {
    start();
    struct Case {
        int rtt;
        const char* line;
    };
    for (const Case& c : {Case{0, "上海01:  time<1 ms"}, Case{1, "上海01:  time=1 ms"},
                          Case{23, "上海01:  time=23 ms"}, Case{999, "上海01:  time=999 ms"},
                          Case{1000, "Request timed out."}, Case{4000, "Request timed out."}}) {
        dialog().replyList->clear();
        single().onEchoReply(c.rtt);
        EXPECT_EQ(listed(), QStringList{QString::fromUtf8(c.line)}) << c.rtt;
    }
    // A silent line times out in every request.
    dialog().replyList->clear();
    form().speedTestButton->click();
    EXPECT_EQ(listed(), QStringList(7, QStringLiteral("Request timed out.")));
}

TEST_F(SpeedTest_, TheWindowStaysResponsiveAndCesuDisabledDuringTheSeries) {
    start();
    sim.icmp.setRtt(QStringLiteral("10.1.0.1"), 12);
    sim.icmp.hold(QStringLiteral("10.1.0.1"));
    bool seenDisabled = false;
    int picked = -1;
    QTimer::singleShot(50, [&] {
        // The first request waits; the window handles this timer meanwhile. The user picks
        // another line: later answers carry its name, the requests still go to the first.
        seenDisabled = !form().speedTestButton->isEnabled();
        picked = form().lineCombo->findText(QStringLiteral("上海02"));
        form().lineCombo->setCurrentIndex(picked);
        // A second series from the popup or the retry button waits for this one.
        view().speedTestLineAction->trigger();
        dialog().retryButton->click();
        sim.icmp.releaseAll();
    });
    form().speedTestButton->click();
    EXPECT_TRUE(seenDisabled);
    EXPECT_GE(picked, 0);
    EXPECT_TRUE(form().speedTestButton->isEnabled());
    EXPECT_EQ(listed(), QStringList(7, QStringLiteral("上海02:  time=12 ms")));
    EXPECT_EQ(requestsTo(QStringLiteral("10.1.0.1")), 7);
    EXPECT_EQ(sim.icmp.requests().size(), 7);
}

TEST_F(SpeedTest_, GuardsOfTheSingleLineTest) {
    start();
    form().show();
    // The placeholder, in any case, and an empty selector: only the focus moves.
    for (const QString& text : {QStringLiteral("选择服务器"), QStringLiteral("  ")}) {
        form().lineCombo->setEditable(true);
        form().lineCombo->setEditText(text);
        form().speedTestButton->setFocus();
        form().speedTestButton->click();
        EXPECT_TRUE(form().focusWidget() == form().lineCombo);
        EXPECT_FALSE(dialog().isVisible());
    }
    // A line the list does not hold: the message, no dialog, no request.
    form().lineCombo->setEditText(QStringLiteral("不存在"));
    form().speedTestButton->click();
    ASSERT_EQ(sim.dialogs.boxes.size(), 1);
    EXPECT_EQ(sim.dialogs.boxes[0].text, QStringLiteral("发生错误，请关闭程序再重新运行"));
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_TRUE(sim.icmp.requests().isEmpty());
    // An address that cannot be used ends the series without a line; speedTestButton comes back.
    form().lineCombo->setEditable(false);
    form().lineCombo->setCurrentIndex(0);
    sim.icmp.setUnusable(QStringLiteral("10.1.0.1"));
    form().speedTestButton->click();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(sim.icmp.requests().size(), 1);
    EXPECT_TRUE(form().speedTestButton->isEnabled());
}

TEST_F(SpeedTest_, DialogTextsAndRetryTestTheLineNowChosen) {
    start();
    sim.icmp.setRtt(QStringLiteral("10.1.0.2"), 40);
    struct Case {
        int lang;
        const char* caption;
        const char* button;
    };
    for (const Case& c : {Case{1, "速度测试", "重新测试"}, Case{2, "Test Speed", "Retry Test"},
                          Case{3, "速度測試", "重新測試"}}) {
        state.ui.language = languageFromIndex(c.lang);
        form().speedTestButton->click();
        EXPECT_EQ(dialog().windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog().retryButton->text(), QString::fromUtf8(c.button));
        dialog().hide();
    }
    form().lineCombo->setCurrentIndex(form().lineCombo->findText(QStringLiteral("上海02")));
    dialog().retryButton->click();
    EXPECT_EQ(listed(), QStringList(7, QStringLiteral("上海02:  time=40 ms")));
}

// The dialog belongs to the main window (the window system keeps it in front of it) and,
// asked for again while minimised or behind, comes back to the front with the focus.
TEST_F(SpeedTest_, TheDialogBelongsToTheMainWindowAndComesForwardWhenAskedAgain) {
    start();
    form().show();
    EXPECT_EQ(dialog().parentWidget(), &form());
    EXPECT_TRUE(dialog().isWindow());
    EXPECT_EQ(dialog().windowType(), Qt::Dialog);
    sim.icmp.setRtt(QStringLiteral("10.1.0.1"), 5);
    form().speedTestButton->click();
    ASSERT_TRUE(dialog().isVisible());
    dialog().showMinimized();
    form().activateWindow();
    ASSERT_TRUE(waitFor([&] { return form().isActiveWindow(); }));

    form().speedTestButton->click();
    EXPECT_FALSE(dialog().isMinimized());
    EXPECT_TRUE(waitFor([&] { return dialog().isActiveWindow(); }));
    EXPECT_EQ(listed(), QStringList(7, QStringLiteral("上海01:  time=5 ms")));
}

// After the seven lines the series is summed up as ping does: counts and loss, round trips,
// jitter (between consecutive answers only: a loss in between does not count as a jump), and
// in words what cannot be had from too few answers. The summary fits its place in each
// language.
TEST_F(SpeedTest_, TheSeriesSummaryUnderTheSevenLines) {
    start();
    const QString address = QStringLiteral("10.1.0.1");
    struct Case {
        const char* what;
        QList<int> rtts;  // -1: no answer
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {"all answered",
         {10, 20, 15, 15, 40, 0, 12},
         "Sent = 7, Received = 7, Lost = 0 (0% loss)\n"
         "Minimum = 0 ms, Maximum = 40 ms\n"
         "Average = 16 ms, Jitter = 15.3 ms",
         "已发送 = 7，已接收 = 7，丢失 = 0 (0% 丢失)\n"
         "最短 = 0 ms，最长 = 40 ms\n"
         "平均 = 16 ms，抖动 = 15.3 ms"},
        {"some lost",
         {30, -1, 34, -1, -1, 31, 30},
         "Sent = 7, Received = 4, Lost = 3 (43% loss)\n"
         "Minimum = 30 ms, Maximum = 34 ms\n"
         "Average = 31.3 ms, Jitter = 2.7 ms",
         "已发送 = 7，已接收 = 4，丢失 = 3 (43% 丢失)\n"
         "最短 = 30 ms，最长 = 34 ms\n"
         "平均 = 31.3 ms，抖动 = 2.7 ms"},
        {"one answer",
         {-1, -1, -1, 999, -1, -1, -1},
         "Sent = 7, Received = 1, Lost = 6 (86% loss)\n"
         "Minimum = 999 ms, Maximum = 999 ms\n"
         "Average = 999 ms, no jitter from one answer",
         "已发送 = 7，已接收 = 1，丢失 = 6 (86% 丢失)\n"
         "最短 = 999 ms，最长 = 999 ms\n"
         "平均 = 999 ms，仅一次应答，无抖动"},
        {"all lost",
         {-1, -1, -1, -1, -1, -1, -1},
         "Sent = 7, Received = 0, Lost = 7 (100% loss)\n"
         "No answer, so no round-trip times",
         "已发送 = 7，已接收 = 0，丢失 = 7 (100% 丢失)\n"
         "没有应答，无往返时间"},
    };
    QLabel* summary = dialog().summaryLabel;
    for (const Case& c : cases) {
        for (int lang : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.what) + ", language " + std::to_string(lang));
            state.ui.language = languageFromIndex(lang);
            sim.icmp.script(address, c.rtts);
            form().speedTestButton->click();
            // The seven lines stay as they were.
            const QStringList lines = listed();
            ASSERT_EQ(lines.size(), 7);
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(lines[i] == QLatin1String("Request timed out."), c.rtts[i] < 0)
                    << lines[i].toStdString();
            const QString expected = lang == 2   ? QString::fromUtf8(c.english)
                                     : lang == 3 ? totraditional(QString::fromUtf8(c.chinese))
                                                 : QString::fromUtf8(c.chinese);
            EXPECT_EQ(summary->text().toStdString(), expected.toStdString());
            // Whole in its place: no line wider than the label, all lines within its height,
            // the label clear of the list and the button and inside the dialog.
            const QFontMetrics fm(summary->font());
            const QStringList rows = summary->text().split(QLatin1Char('\n'));
            for (const QString& row : rows)
                EXPECT_LE(fm.horizontalAdvance(row), summary->contentsRect().width())
                    << row.toStdString();
            EXPECT_LE(fm.lineSpacing() * rows.size(), summary->contentsRect().height());
            EXPECT_TRUE(dialog().rect().contains(summary->geometry()));
            EXPECT_FALSE(summary->geometry().intersects(dialog().replyList->geometry()));
            EXPECT_FALSE(summary->geometry().intersects(dialog().retryButton->geometry()));
        }
    }
    // The last series ran in traditional characters, Taiwan forms.
    EXPECT_EQ(summary->text(), QStringLiteral("已發送 = 7，已接收 = 0，丟失 = 7 (100% 丟失)\n"
                                              "沒有應答，無往返時間"));
    // A series that could send nothing has nothing to sum up, and the last summary goes.
    sim.icmp.setUnusable(address);
    form().speedTestButton->click();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(summary->text().isEmpty());
}

// --- post-connect watcher ---

TEST_F(SpeedTest_, WatcherWaitsForTheLinkThenStopsTheTestAndShowsTheAccount) {
    struct Case {
        int lang;
        const char* linkUp;
        const char* notice;
    };
    for (const Case& c : {Case{1, "连接成功", "用户名:tester\n到期时间：2027"},
                          Case{2, "Connected", "UserName:tester\n到期时间：2027"},
                          Case{3, "連接成功", "用戶名:tester\n到期時間：2027"}}) {
        SCOPED_TRACE(c.lang);
        sim.dialogs.balloons.clear();
        if (app)
            restart();
        else
            start();
        state.ui.language = languageFromIndex(c.lang);
        state.account.userInfo = QStringLiteral("到期时间：2027");
        state.options.minimizeToTray = c.lang == 2;
        form().show();
        sim.icmp.hold(QStringLiteral("10.1.0.1"));
        btn()->setText(batch().startCaption());
        btn()->click();
        form().linkNoticeTimer->setEnabled(true);
        form().statusLabel->setText(QStringLiteral("正在连接"));
        sim.clock.advance(3000);
        EXPECT_TRUE(sim.dialogs.balloons.isEmpty());
        EXPECT_TRUE(state.lines.pinging);

        form().statusLabel->setText(QString::fromUtf8(c.linkUp));
        sim.clock.advance(1000);
        ASSERT_EQ(sim.dialogs.balloons.size(), 1);
        EXPECT_EQ(sim.dialogs.balloons[0].title, form().windowTitle());
        EXPECT_EQ(sim.dialogs.balloons[0].text, QString::fromUtf8(c.notice));
        EXPECT_EQ(sim.dialogs.balloons[0].icon, MsgIcon::Information);
        EXPECT_EQ(sim.dialogs.balloons[0].timeoutMs, 10000);
        EXPECT_EQ(form().trayIcon->toolTip(), form().windowTitle());
        EXPECT_FALSE(form().linkNoticeTimer->enabled());
        EXPECT_FALSE(state.lines.pinging);
        EXPECT_FALSE(form().sweepRefreshTimer->enabled());
        EXPECT_EQ(btn()->text(), batch().startCaption());
        EXPECT_EQ(form().isVisible(), c.lang != 2);  // to the tray only when asked
        sim.icmp.releaseAll();
    }
}

TEST_F(SpeedTest_, WatcherCutsLongBalloonTexts) {
    start();
    state.account.userInfo = QString(300, QLatin1Char('x'));
    form().setWindowTitle(QString(70, QLatin1Char('t')));
    form().statusLabel->setText(QStringLiteral("连接成功"));
    form().linkNoticeTimer->setEnabled(true);
    sim.clock.advance(1000);
    ASSERT_EQ(sim.dialogs.balloons.size(), 1);
    EXPECT_EQ(sim.dialogs.balloons[0].title, QString(63, QLatin1Char('t')));
    EXPECT_EQ(sim.dialogs.balloons[0].text.size(), 255);
    EXPECT_TRUE(sim.dialogs.balloons[0].text.startsWith(QStringLiteral("用户名:tester\nxxx")));
    // The text stops short of a split character rather than keeping half of it.
    const QString emoji = QString::fromUtf8("\U0001F600");
    EXPECT_EQ(LinkWatcher::cut(QString(62, QLatin1Char('a')) + emoji, 63),
              QString(62, QLatin1Char('a')));
    // Without a test running the caption is set to the start caption all the same.
    EXPECT_EQ(btn()->text(), QStringLiteral("批量测速"));
}

}  // namespace
