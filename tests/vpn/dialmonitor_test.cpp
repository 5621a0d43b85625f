// The dial monitor: link-up, the dial error table, the 13-second check, drops and redials.
#include "server/codec.h"
#include "settings/optionstore.h"
#include "vpnrig.h"

namespace zenrun::testing {
namespace {

using DialMonitor_ = VpnRig;

// Each code is checked in every language against a string built here. English is "Error:" followed
// by the code, one space and the message. Simplified and language index 0 share the Chinese
// prefix. Traditional is the whole Simplified string passed through totraditional. Several codes
// share one message, so 633 and 756 must give identical text apart from the number.
TEST(DialErrorTable, EveryCodeInEveryLanguage) {
    const struct {
        int code;
        const char* english;
        const char* chinese;
    } cases[] = {
        {691, "Username or password cannot be verified", "用户名和密码无法验证"},
        {633, "System fault, please open the client or restart the computer",
         "系统故障，请重新打开客户端或重新启动电脑"},
        {756, "System fault, please open the client or restart the computer",
         "系统故障，请重新打开客户端或重新启动电脑"},
        {650, "Unable to connect, please replace the line", "无法连接，请更换线路"},
        {602, "Unable to connect, please replace the line", "无法连接，请更换线路"},
        {1000, "Unable to connect, please replace the line", "无法连接，请更换线路"},
        {930, "cannot be authenticated", "服务器无法进行身份验证"},
        {619, "May your network to limit or the line fault", "可能您的网络有限制或此线路存在故障"},
        {800, "May your network to limit or the line fault", "可能您的网络有限制或此线路存在故障"},
    };
    for (const auto& c : cases) {
        // The number and a single space sit between prefix and message, so for 691 the English
        // text is "Error:691 Username or password cannot be verified", with no space after the
        // colon.
        const QString n = QString::number(c.code) + QLatin1Char(' ');
        const QString zh = QString::fromUtf8(c.chinese);
        EXPECT_EQ(dialerrortext(Language::English, c.code),
                  QStringLiteral("Error:") + n + QString::fromUtf8(c.english));
        EXPECT_EQ(dialerrortext(Language::Simplified, c.code), QStringLiteral("错误：") + n + zh);
        // languageFromIndex(0) must word errors exactly as Simplified does.
        EXPECT_EQ(dialerrortext(languageFromIndex(0), c.code), QStringLiteral("错误：") + n + zh);
        EXPECT_EQ(dialerrortext(Language::Traditional, c.code),
                  totraditional(QStringLiteral("错误：") + n + zh));
    }
    // This fixed Traditional string pins totraditional's output itself, which the loop above only
    // compares against.
    EXPECT_EQ(dialerrortext(Language::Traditional, 691),
              QStringLiteral("錯誤：691 用戶名和密碼無法驗證"));
}

// A scripted 691 failure arrives 1500 ms after the dial, so by the 2000 ms mark the status must
// carry the error. The failure must also undo the whole dial: routes, phonebook entry and handle
// are cleared, and all four monitoring timers are stopped.
TEST_F(DialMonitor_, ADialErrorIsWordedAndTearsDown) {
    state.ui.language = Language::English;
    sim.ras.setScriptFor(QStringLiteral("10.9.0.2"), SimRas::failsWith(691, 1500));
    connectTo(QStringLiteral("T1"));
    // The route is present before the failure, so the zero count afterwards shows it was removed
    // rather than never added.
    ASSERT_EQ(ourRoutes(), 1u);
    sim.clock.advance(2000);
    EXPECT_EQ(status(), QStringLiteral("Error:691 Username or password cannot be verified"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(ourRoutes(), 0u);
    EXPECT_FALSE(state.link.routesAdded);
    EXPECT_TRUE(sim.ras.phonebook().empty());
    EXPECT_EQ(state.link.handle, 0);
    for (Timer* t : {form->dialStatusTimer.get(), form->dialCheckTimer.get(),
                     form->trafficTimer.get(), form->statusReportTimer.get()})
        EXPECT_FALSE(t->enabled());
    // Twenty further seconds show that no redial or later status replaces the error text.
    sim.clock.advance(20000);
    EXPECT_EQ(status(), QStringLiteral("Error:691 Username or password cannot be verified"))
        << "nothing follows";
}

// The query-failed notification at 1 s must leave the label alone. Only the check 13 s after the
// dial gives up: it hangs up the handle, deletes the entry and shows the change-line message.
TEST_F(DialMonitor_, A601IsNeverReportedTheThirteenSecondCheckIs) {
    sim.ras.setScript(SimRas::staysDialling());
    connectTo(QStringLiteral("T1"));
    const int handle = state.link.handle;
    sim.clock.advance(1000);
    sim.ras.notify(handle, kRasQueryFailed);
    sim.clock.advance(11500);
    EXPECT_EQ(status(), QStringLiteral("正在建立连接"));
    EXPECT_TRUE(connecting());
    // The dial is now 1000 + 11500 + 600 = 13100 ms old; at 12500 ms the status still read as
    // connecting.
    sim.clock.advance(600);  // 13.1 s after the dial
    EXPECT_EQ(status(), QStringLiteral("不能连接，请更换其它线路再试"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(ourRoutes(), 0u);
    EXPECT_TRUE(sim.ras.calls().contains(QStringLiteral("hangUp %1").arg(handle)));
    EXPECT_TRUE(sim.ras.phonebook().empty());
    EXPECT_FALSE(form->dialCheckTimer->enabled());
    EXPECT_TRUE(form->dialStatusTimer->enabled()) << "the check leaves the 1 s timer running";
    EXPECT_EQ(sim.ras.watchedSlot(), 2);
}

// The first pass dials T1 with dialAccount set. The second queues an ipcheck reply for T2, so the
// back-end issues the account and dialAccount is false. Only that second pass may start the status
// report timer. Both passes keep the link up past 13 s.
TEST_F(DialMonitor_, LinkUpActionsAndStatusReportsOnlyForIssuedAccounts) {
    for (bool dialaccount : {true, false}) {
        SCOPED_TRACE(dialaccount);
        if (dialaccount) {
            connectTo(QStringLiteral("T1"));
        } else {
            // The reply body is the encoded user, then a 32-character hex string, then the
            // password encoded with its own second argument.
            sim.http.queueBody(
                QStringLiteral("ipcheck"),
                server::encodedialuser(QStringLiteral("zrdial1")) +
                    QStringLiteral("5d3c9b27f0e61a48d9b5c03e7a2f6d19") +
                    server::encodedialpass(QStringLiteral("pw"), QStringLiteral("12345678")));
            connectTo(QStringLiteral("T2"));
        }
        ASSERT_EQ(state.link.dialAccount, dialaccount);
        ASSERT_EQ(sim.ras.phonebook().size(), 1u);
        sim.clock.advance(3000);
        EXPECT_TRUE(state.link.connected);
        EXPECT_EQ(status(), QStringLiteral("连接成功"));
        EXPECT_EQ(form->messageBar->currentMessage(), QStringLiteral("服务器连接成功"));
        // Once the link is up the phonebook entry is already deleted, even though the connection
        // goes on.
        EXPECT_TRUE(sim.ras.phonebook().empty()) << "the entry goes once the link is up";
        EXPECT_EQ(form->statusReportTimer->enabled(), !dialaccount);
        EXPECT_TRUE(form->trafficTimer->enabled());
        EXPECT_TRUE(form->redialTimer->enabled());
        EXPECT_FALSE(form->dialStatusTimer->enabled());
        EXPECT_FALSE(form->dialCheckTimer->enabled());
        EXPECT_FALSE(form->batchSpeedTestButton->isEnabled());
        EXPECT_FALSE(form->lineTable->isEnabled());
        EXPECT_FALSE(form->routeListCombo->isEnabled());
        EXPECT_TRUE(form->disconnectButton->isEnabled());
        // The link stays up past the 13-second mark.
        sim.clock.advance(30000);
        EXPECT_TRUE(state.link.connected);
        // Disconnecting resets the rig so the next pass starts idle.
        disconnect->onDisconnectClicked();
    }
}

// With redial off, a drop shows a balloon at once and the idle monitor repeats it at each 20 s
// tick. A further 60 s therefore brings three more, four in all, and none come after a manual
// disconnect. The redial count stays 0 throughout.
TEST_F(DialMonitor_, WithoutRedialEveryTickRepeatsTheBalloon) {
    state.options.redialEnabled = false;
    connectUp();
    // Any redial would now succeed, so a count of 0 and an idle state show that no redial ran.
    sim.ras.setScript(SimRas::connectsAfter());
    const int handle = state.link.handle;
    // Seen by the link watch's own tick when the report is missed.
    monitor->linkEnded(handle + 100);
    sim.ras.dropLink(handle);
    EXPECT_EQ(sim.dialogs.balloons.size(), 1) << "the link report runs the check at once";
    EXPECT_EQ(status(), QStringLiteral("已断开连接"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(ourRoutes(), 0u);
    const auto& b = sim.dialogs.balloons[0];
    EXPECT_EQ(b.title, QStringLiteral("断开提示"));
    EXPECT_EQ(b.text, QStringLiteral("已经断开连接"));
    EXPECT_EQ(b.timeoutMs, 10000);
    EXPECT_EQ(b.icon, MsgIcon::Information);
    sim.clock.advance(60000);
    EXPECT_EQ(sim.dialogs.balloons.size(), 4) << "one more at every 20 s tick";
    EXPECT_EQ(state.link.redialCount, 0);
    disconnect->onDisconnectClicked();
    sim.clock.advance(60000);
    EXPECT_EQ(sim.dialogs.balloons.size(), 4);
}

// Text "15" gives a 15000 ms redial interval. Non-numeric, empty and "0" text all fall back to
// 20000 ms. The timer is set to 20000 before each case, so the checked value comes from the redial
// itself.
TEST_F(DialMonitor_, RedialIntervals) {
    const struct {
        QString redialEdit;
        int interval;
    } cases[] = {{"15", 15000}, {"abc", 20000}, {"", 20000}, {"0", 20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redialEdit.toStdString());
        state.options.redialEnabled = true;
        state.options.redialInterval = intervalFromText(c.redialEdit);
        state.link.redialCount = 0;
        form->redialTimer->setInterval(20000);
        connectUp();
        const qint64 dropped = sim.clock.elapsedMs();
        sim.ras.dropLink(state.link.handle);
        // The redial starts at once through the link report, not at the next tick.
        EXPECT_EQ(state.link.redialCount, 1);
        // An unchanged clock shows the redial ran inside the drop report, with no timer tick in
        // between.
        EXPECT_EQ(sim.clock.elapsedMs(), dropped);
        EXPECT_TRUE(connecting());
        EXPECT_EQ(form->redialTimer->interval(), c.interval);
        sim.clock.advance(3000);
        EXPECT_TRUE(state.link.connected) << "the redial brought the link up";
        disconnect->onDisconnectClicked();
    }
}

// With no end report, only the redial timer's tick can notice the drop. The loop steps 100 ms at a
// time and allows at most 20 s, so the redial must come within one tick of the previous 20 s
// interval. Afterwards the timer carries the configured 15 s.
TEST_F(DialMonitor_, TheRedialTimerAloneRedialsWithinTwentySeconds) {
    state.options.redialEnabled = true;
    state.options.redialInterval = std::chrono::seconds(15);
    connectUp();
    sim.ras.onLinkEnded = nullptr;  // a dial-up service that never reports the end
    const qint64 dropped = sim.clock.elapsedMs();
    sim.ras.dropLink(state.link.handle);
    while (state.link.redialCount == 0 && sim.clock.elapsedMs() - dropped <= 20000)
        sim.clock.advance(100);
    EXPECT_EQ(state.link.redialCount, 1);
    EXPECT_LE(sim.clock.elapsedMs() - dropped, 20000);
    EXPECT_EQ(form->redialTimer->interval(), 15000);
}

// Starting from 198, the first drop makes 199 and the timer stays on. The redial never connects,
// so the next tick treats it as another drop, reaching 200 and stopping the timer. Another 120 s
// leaves 200, so the count never passes 200.
TEST_F(DialMonitor_, RedialsStopAtTheLimit) {
    state.options.redialEnabled = true;
    state.link.redialCount = 198;
    connectUp();
    sim.ras.setScript(SimRas::staysDialling());  // redials never come up again
    sim.ras.dropLink(state.link.handle);
    EXPECT_EQ(state.link.redialCount, 199);
    EXPECT_TRUE(form->redialTimer->enabled());
    sim.clock.advance(20000);  // the redial is still dialling: another drop, another redial
    EXPECT_EQ(state.link.redialCount, 200);
    EXPECT_FALSE(form->redialTimer->enabled());
    sim.clock.advance(120000);
    EXPECT_EQ(state.link.redialCount, 200);
}

// A second monitor is wired with a redial function that throws. The drop still shows its balloon,
// but the failed redial is not added to the count.
TEST_F(DialMonitor_, ARedialThatThrowsIsNotCounted) {
    state.options.redialEnabled = true;
    DialMonitor throwing(state.ui, state.link, state.options, sim.ras, sim.dialogs, *routes, *form,
                         *disconnect, [] { throw std::runtime_error("redial failed"); });
    throwing.wire();
    connectUp();
    sim.ras.dropLink(state.link.handle);
    EXPECT_EQ(state.link.redialCount, 0);
    EXPECT_EQ(sim.dialogs.balloons.size(), 1);
}

}  // namespace
}  // namespace zenrun::testing
