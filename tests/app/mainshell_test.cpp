/*
 * Tests MainShell with every side effect swapped for a recording seam. Each seam appends its name
 * to one trace, so the order of steps can be compared as a list. ShellFixture builds a MainWindow
 * on the simulated clock, wires a MainShell to the parts of ClientState, the SimPlatform, the
 * window, the seams and three fixed page hosts, and then calls onCreated. Tests drive the shell
 * through show plus a clock advance (the first-show timer), close, tray and menu actions and
 * hot-key presses. They check the trace, message boxes, registry values, deleted files and the
 * recorded exit code. Two standalone tests cover a ClientApp whose login is rejected and the fixed
 * layout of a fresh MainWindow.
 */
#include "app/mainshell.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <stdexcept>

#include "app/clientapp.h"
#include "core/state/clientstate.h"
#include "core/textutil.h"
#include "platform/sim/simplatform.h"
#include "ui/mainwindow.h"
#include "ui/webpane.h"

using namespace zenrun;

namespace {

// A main window with every seam recording into one trace.
struct ShellFixture : ::testing::Test {
    SimPlatform sim;
    ClientState state;
    QStringList trace;
    // exitCode stays empty unless the exitProcess seam runs, so an empty value means the shell
    // never asked to end the process.
    std::optional<int> exitCode;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<MainShell> shell;

    // Most seams only record their names. showLogin and disconnect also change the state the way
    // the real steps would, so shell logic that checks signedIn or connected afterwards sees the
    // change.
    MainShell::Seams recordingSeams() {
        MainShell::Seams s;
        // The name is a string literal, so the inner lambda can keep the pointer for the whole
        // test.
        auto rec = [this](const char* name) {
            return [this, name] { trace << QString::fromLatin1(name); };
        };
        s.showLogin = [this] {
            trace << QStringLiteral("showLogin");
            state.account.signedIn = true;
        };
        s.createDialComponents = rec("createDialComponents");
        s.freeDialComponents = rec("freeDialComponents");
        s.restoreLastLine = rec("restoreLastLine");
        s.selectFirstArea = rec("selectFirstArea");
        s.applyRouteMode = rec("applyRouteMode");
        s.captureLocalDns = rec("captureLocalDns");
        s.stopSpeedTest = rec("stopSpeedTest");
        s.removeRoutes = rec("removeRoutes");
        s.hangUp = rec("hangUp");
        s.disconnect = [this] {
            trace << QStringLiteral("disconnect");
            state.link.connected = false;
        };
        s.oneChangeLine = rec("oneChangeLine");
        s.endClient = rec("endClient");
        s.exitProcess = [this](int code) {
            trace << QStringLiteral("exit");
            exitCode = code;
        };
        return s;
    }

    void build(MainShell::Seams seams) {
        // The teardown test expects files under this folder to be deleted, so the trailing slash
        // is part of the paths it compares.
        state.ui.programFolder = QStringLiteral("/opt/zenrun/");
        form = std::make_unique<MainWindow>(sim.clock);
        shell = std::make_unique<MainShell>(
            state.account, state.codes, state.ui, state.lines, state.link, sim.platform, *form,
            std::move(seams),
            MainShell::PageHosts{QStringLiteral("acct.test"), QStringLiteral("pages.test"),
                                 QStringLiteral("help.test")});
        // onCreated runs right after construction, as for a real window, before any test adds data
        // or shows the form.
        shell->onCreated();
    }
    void build() { build(recordingSeams()); }

    void showAndSettle() {
        form->show();
        // Advancing the simulated clock by 1000 fires the first-show timer, whose interval the
        // MainWindow test pins at 1000, so the first-show steps run here.
        sim.clock.advance(1000);
    }
};

TEST_F(ShellFixture, FirstShowRunsOnceAndNotAgainAfterARestoreFromTheTray) {
    build();
    // The codes are set before the show, because the first show derives the chain and up codes
    // from them. The test compares against firstshowcodes computed from the same inputs.
    state.codes.userCode = md5hex(QStringLiteral("u"));
    state.codes.passCode = md5hex(QStringLiteral("p"));
    state.account.serverHost = QStringLiteral("127.0.0.1:9000");
    form->lineCombo->addItem(QStringLiteral("上海1"));
    trace.clear();

    showAndSettle();
    EXPECT_EQ(trace, QStringList({"restoreLastLine", "applyRouteMode", "captureLocalDns"}));
    EXPECT_EQ(state.ui.firstShow, FirstShow::Done);
    EXPECT_FALSE(form->firstShowTimer->enabled());
    const FirstShowCodes codes = firstshowcodes(state.codes.userCode, state.codes.passCode);
    EXPECT_EQ(state.codes.chainCode1, codes.chaincode1);
    EXPECT_EQ(state.codes.upCode, codes.upcode);
    EXPECT_EQ(form->lineLabel->text(), QStringLiteral("当前节点：上海1"));
    // Both panes load pages from the server host set above, so the URLs show where the first show
    // points them.
    EXPECT_EQ(form->bannerPane->currentUrl(),
              QStringLiteral("http://127.0.0.1:9000/kivclient11/maintop.htm"));
    EXPECT_EQ(form->noticePane->currentUrl(),
              QStringLiteral("http://127.0.0.1:9000/kivclient11/news.htm"));

    // Minimise to the tray and come back: a new show event, but nothing runs again.
    trace.clear();
    // A marker value shows whether a later show recomputes upCode. It must survive the restore
    // from the tray.
    state.codes.upCode = QStringLiteral("connect-time code");
    form->hide();
    shell->restoreFromTray();
    // The clock is run well past the first-show interval, so a timer that had been re-armed would
    // have fired within this advance.
    sim.clock.advance(10000);
    EXPECT_TRUE(trace.isEmpty()) << trace.join(',').toStdString();
    EXPECT_EQ(state.codes.upCode, QStringLiteral("connect-time code"));
    EXPECT_EQ(state.ui.firstShow, FirstShow::Done);
}

TEST_F(ShellFixture, HintsShowAtOnce) {
    build();
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 0);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay), 100);
}

TEST_F(ShellFixture, AFailingFirstShowStepSkipsOnlyItself) {
    auto seams = recordingSeams();
    seams.restoreLastLine = [] { throw std::runtime_error("saved index beyond the list"); };
    seams.applyRouteMode = [] { throw std::runtime_error("no route list"); };
    build(std::move(seams));
    state.ui.language = Language::English;
    form->lineCombo->addItem(QStringLiteral("HK-1"));
    trace.clear();

    showAndSettle();
    // When restoring the last line throws, selectFirstArea appears in its place. The throwing
    // route step leaves no trace, and the DNS capture, codes, label and pages still follow.
    EXPECT_EQ(trace, QStringList({"selectFirstArea", "captureLocalDns"}));
    EXPECT_FALSE(state.codes.chainCode1.isEmpty());
    EXPECT_EQ(form->lineLabel->text(), QStringLiteral("Line:HK-1"));
    EXPECT_FALSE(form->noticePane->currentUrl().isEmpty());
    EXPECT_EQ(state.ui.firstShow, FirstShow::Done);
}

TEST_F(ShellFixture, RouteSelectorFollowsTheProbeFlag) {
    // Each pass resets firstShow to Pending and rebuilds the window and shell, so the first show
    // runs again. Only the flag "2" enables routes and shows the selector and its caption.
    for (const auto& [flag, visible] : {std::pair{"2", true}, {"1", false}, {"", false}}) {
        state.ui.firstShow = FirstShow::Pending;
        state.account.routesEnabled = QByteArray(flag) == "2";
        build();
        showAndSettle();
        EXPECT_EQ(form->routeModeCombo->isVisible(), visible) << flag;
        EXPECT_EQ(form->routeModeCaption->isVisible(), visible) << flag;
    }
}

TEST_F(ShellFixture, CloseWhileConnectedAnsweredNoMinimisesAndKeepsTheLink) {
    build();
    showAndSettle();
    state.link.connected = true;
    trace.clear();
    // The queued No answers the confirmation box that closing while connected raises.
    sim.dialogs.queueAnswer(MsgAnswer::No);

    // close() returns false, so the window is not closed: it is minimised, and the link and trace
    // stay untouched.
    EXPECT_FALSE(form->close());
    ASSERT_EQ(sim.dialogs.boxes.size(), 1);
    const auto& box = sim.dialogs.boxes.front();
    EXPECT_EQ(box.caption, QStringLiteral("Zenrun 11.0"));
    EXPECT_EQ(box.text, QStringLiteral("VPN正在连接,关闭将断开VPN连接,您确定要关闭吗"));
    EXPECT_EQ(box.icon, MsgIcon::Question);
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_TRUE(state.link.connected);
    EXPECT_TRUE(form->isMinimized());
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_FALSE(exitCode.has_value());

    // With Yes and English, the same close shows the English text, hangs up and ends with exit
    // code 0.
    sim.dialogs.queueAnswer(MsgAnswer::Yes);
    state.ui.language = Language::English;
    form->close();
    EXPECT_EQ(sim.dialogs.boxes.back().text,
              QStringLiteral("Network is connected, are you sure you want to close it?"));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(trace.contains(QStringLiteral("hangUp")));
}

TEST_F(ShellFixture, TrayExitWhileConnectedDisconnectsThenClosesWithoutAsking) {
    build();
    showAndSettle();
    state.link.connected = true;
    trace.clear();

    // The tray exit asks nothing. It disconnects first, and the exit is the final step.
    form->trayExitAction->trigger();
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    ASSERT_FALSE(trace.isEmpty());
    EXPECT_EQ(trace.front(), QStringLiteral("disconnect"));
    EXPECT_EQ(trace.back(), QStringLiteral("exit"));
    EXPECT_EQ(exitCode, 0);
}

TEST_F(ShellFixture, TeardownRunsInOrder) {
    build();
    showAndSettle();
    ASSERT_TRUE(shell->registerHotKey(0x71));
    // Area index 1 and line index 2 are chosen so the registry check can show the teardown saved
    // the selector indexes as the strings "1" and "2".
    form->areaCombo->addItems({QStringLiteral("电信"), QStringLiteral("网通")});
    form->areaCombo->setCurrentIndex(1);
    form->lineCombo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    form->lineCombo->setCurrentIndex(2);
    // pinging, routesAdded and a visible tray icon are set so that teardown has work for each: it
    // must clear all three.
    state.lines.pinging = true;
    state.link.routesAdded = true;
    form->trayIcon->setVisible(true);
    trace.clear();

    form->close();
    // The privileged service hears of the clean end last: after the hang-up, before the exit.
    EXPECT_EQ(trace, QStringList({"stopSpeedTest", "removeRoutes", "hangUp", "freeDialComponents",
                                  "endClient", "exit"}));
    EXPECT_EQ(sim.registry.readString(Hive::LocalMachine, QStringLiteral("SOFTWARE\\ravadeviz"),
                                      QStringLiteral("AREACombobox2")),
              QStringLiteral("1"));
    EXPECT_EQ(sim.registry.readString(Hive::LocalMachine, QStringLiteral("SOFTWARE\\ravadeviz"),
                                      QStringLiteral("IPCombobox2")),
              QStringLiteral("2"));
    EXPECT_TRUE(sim.hotkeys.registered().isEmpty());
    EXPECT_FALSE(state.lines.pinging);
    EXPECT_FALSE(form->trayIcon->isVisible());
    // Both route scripts under the program folder are deleted, in this order.
    EXPECT_EQ(sim.shell.deleted,
              QStringList({"/opt/zenrun/delroute.bat", "/opt/zenrun/route.bat"}));
    EXPECT_EQ(exitCode, 0);
}

TEST_F(ShellFixture, TeardownLeavesRoutesAloneWhenNoneWereAddedAndSurvivesARegistryFailure) {
    build();
    showAndSettle();
    // A value of the wrong kind stands where the last area goes: the save fails quietly.
    sim.registry.writeInteger(Hive::LocalMachine, QStringLiteral("SOFTWARE\\ravadeviz"),
                              QStringLiteral("AREACombobox2"), 7);
    trace.clear();
    form->close();
    // routesAdded was never set, so the removeRoutes step is skipped.
    EXPECT_FALSE(trace.contains(QStringLiteral("removeRoutes")));
    EXPECT_EQ(trace.back(), QStringLiteral("exit"));
}

TEST_F(ShellFixture, HotKeyPressRunsOneClickLineChange) {
    build();
    ASSERT_TRUE(shell->registerHotKey(0x7A));  // F11
    EXPECT_EQ(state.ui.hotKeyId, 0);           // first atom 0xC000 minus 0xC000
    trace.clear();
    // press returns true only for a registered key. 0x7B was never registered, and after
    // releaseHotKey 0x7A is no longer handled either.
    EXPECT_TRUE(sim.hotkeys.press(0x7A));
    EXPECT_EQ(trace, QStringList({"oneChangeLine"}));
    EXPECT_FALSE(sim.hotkeys.press(0x7B));
    shell->releaseHotKey();
    EXPECT_FALSE(sim.hotkeys.press(0x7A));
}

TEST_F(ShellFixture, AboutBoxAndPagesFollowTheLanguage) {
    build();
    // Language indexes 0 and 1 both give the Chinese caption and 2 gives English, while the box
    // text stays the same.
    for (const auto& [lang, caption] : {std::pair{0, "关于"}, {1, "关于"}, {2, "About"}}) {
        state.ui.language = languageFromIndex(lang);
        form->trayAboutAction->trigger();
        EXPECT_EQ(sim.dialogs.boxes.back().caption, QString::fromUtf8(caption));
        EXPECT_EQ(sim.dialogs.boxes.back().text, QStringLiteral("Zenrun 11.0"));
        EXPECT_EQ(sim.dialogs.boxes.back().buttons, MsgButtons::Ok);
    }
    for (QAction* page : {form->loginHistoryAction, form->tutorialAction, form->faqAction,
                          form->userNoticeAction, form->newsAction})
        page->trigger();
    // Each page action opens one URL in trigger order, built from the matching page host passed to
    // the shell.
    EXPECT_EQ(sim.shell.opened,
              QStringList({"http://acct.test/vpnadmin/useradmin/",
                           "http://pages.test/qoclient162/help.htm", "http://help.test/help/",
                           "http://pages.test/qoclient162/user.htm",
                           "http://pages.test/qoclient162/gg.htm"}));
}

TEST(ClientStart, AFailedLoginClosesTheMainWindowWithoutSavingAnything) {
    SimPlatform sim;
    ClientState state;
    ClientApp app(state, sim.platform, {false});
    std::optional<int> exitCode;
    app.seams().exitProcess = [&](int code) { exitCode = code; };
    // The login window is rejected (closed by the user) without a login.
    EXPECT_FALSE(app.start());
    EXPECT_EQ(sim.dialogs.modalsShown, QStringList({"LoginWindow"}));
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(app.mainForm().isVisible());
    EXPECT_FALSE(sim.registry.keyExists(Hive::LocalMachine, QStringLiteral("SOFTWARE\\ravadeviz")));
}

TEST(MainWindow, HasTheFixedClientAreaAndEveryTimerDisabled) {
    SimClock clock;
    MainWindow form(clock);
    EXPECT_EQ(form.centralWidget()->size(), QSize(690, 488));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zenrun 11.0"));
    // Intervals are in the same units the simulated clock advances in, so 1000 matches the single
    // advance in showAndSettle.
    const std::pair<Timer*, int> timers[] = {
        {form.firstShowTimer.get(), 1000},       {form.sweepRefreshTimer.get(), 2000},
        {form.linkNoticeTimer.get(), 1000},      {form.trafficTimer.get(), 4000},
        {form.statusReportTimer.get(), 218000},  {form.dialCheckTimer.get(), 13000},
        {form.dialStatusTimer.get(), 1000},      {form.redialTimer.get(), 20000},
        {form.lineRotationTimer.get(), 30000},   {form.changeLineTimer.get(), 15000},
        {form.versionReminderTimer.get(), 15000}};
    for (const auto& [t, interval] : timers) {
        EXPECT_EQ(t->interval(), interval);
        // Every timer starts disabled, so each one must be enabled by the code that needs it.
        EXPECT_FALSE(t->enabled());
    }
    // Menu items that are designed hidden stay hidden.
    EXPECT_FALSE(form.loginHistoryAction->isVisible());
    EXPECT_FALSE(form.helpMenu->menuAction()->isVisible());
    EXPECT_FALSE(form.forceL2tpAction->isVisible());
    EXPECT_FALSE(form.changeLineAction->isVisible());
    EXPECT_FALSE(form.trayConnectAction->isVisible());
    EXPECT_FALSE(form.trayDisconnectAction->isVisible());
    EXPECT_TRUE(form.refreshLinesAction->isVisible());
    // The route list selector starts disabled, while the refresh action is the one item in this
    // group left visible.
    EXPECT_FALSE(form.routeListCombo->isEnabled());
}

}  // namespace
