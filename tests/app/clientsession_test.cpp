// Session supervision as the assembled client wires it: the change-line hot key, and the
// timers of the traffic display, the status reports and the automatic line change.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "linefixture.h"
#include "platform/sim/simplatform.h"
#include "session/qualitydisplay.h"
#include "session/qualitywindow.h"
#include "session/statusreport.h"

namespace zenrun {
namespace {

struct ClientSession : testing::ClientFixture {
    QStringList trace;

    void SetUp() override {
        start();
        LinkActions& a = app->linkActions();
        a.disconnect = [this] { trace << QStringLiteral("disconnect"); };
        a.disconnect2 = [this] { trace << QStringLiteral("disconnect2"); };
        a.reconnect2 = [this] {
            trace << QStringLiteral("reconnect2 ") + form().lineCombo->currentText();
        };
    }
    // A link that is up, as connect and the dial monitor leave it.
    int linkUp() {
        Ras& ras = sim.ras;
        ras.pppDefault();
        ras.entry().phoneNumber = QStringLiteral("10.1.0.1");
        ras.putAllEntryProps(QStringLiteral("e1"));
        ras.putDialProps(QStringLiteral("e1"));
        ras.setEntryName(QStringLiteral("e1"));
        ras.getDialParams();
        int handle = 0;
        ras.connectEx(handle);
        state.link.handle = handle;
        state.link.connectTime = sim.clock.now();
        sim.clock.advance(2000);
        return handle;
    }
};

TEST_F(ClientSession, TheHotKeyRunsTheOneClickLineChange) {
    ASSERT_FALSE(rows().isEmpty());
    state.options.hotKeyEnabled = true;
    ASSERT_TRUE(app->shell().registerHotKey(0x75));  // F6
    view().setFocusedNode(view().lines().front());
    ASSERT_TRUE(sim.hotkeys.press(0x75));
    EXPECT_EQ(trace, QStringList({QStringLiteral("disconnect2"),
                                  QStringLiteral("reconnect2 ") + rows().at(1)}));
    EXPECT_TRUE(form().changeLineTimer->enabled());
    ASSERT_TRUE(sim.hotkeys.press(0x75));
    EXPECT_EQ(sim.dialogs.boxes.size(), 1);
    EXPECT_EQ(trace.size(), 2);
    sim.clock.advance(27000);
    EXPECT_FALSE(form().changeLineTimer->enabled());
}

// After link-up the window goes to the tray only where the desktop shows one; elsewhere it
// goes to the task bar, so the user can always get it back.
TEST_F(ClientSession, AfterLinkUpTheWindowGoesToTheTrayOnlyWhereOneIsShown) {
    state.options.minimizeToTray = true;
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray);
        sim.dialogs.tray = tray;
        form().showNormal();
        form().statusLabel->setText(QStringLiteral("连接成功"));
        form().linkNoticeTimer->setEnabled(true);
        sim.clock.advance(1000);
        EXPECT_FALSE(form().linkNoticeTimer->enabled());
        EXPECT_EQ(form().isVisible(), !tray);
        EXPECT_EQ(form().isMinimized(), !tray);
        app->shell().restoreFromTray();
        EXPECT_TRUE(form().isVisible());
        EXPECT_FALSE(form().isMinimized());
    }
}

TEST_F(ClientSession, TheSupervisionTimersAreWired) {
    const int handle = linkUp();
    sim.ras.setTraffic(handle, 2000, 3000);
    state.ui.language = Language::English;
    form().trafficTimer->setEnabled(true);
    sim.clock.advance(4000);
    EXPECT_EQ(form().trafficLabel->text(), QStringLiteral("Data:2KB/3KB  Time:00:00:06"));

    state.link.dialAccount = false;
    state.link.uniqueId = QStringLiteral("u1");
    form().statusReportTimer->setEnabled(true);
    sim.clock.advance(218000);
    ASSERT_FALSE(sim.http.requests.isEmpty());
    EXPECT_TRUE(sim.http.requests.back().url.endsWith(
        QStringLiteral("/vpnadmin/useradmin/statuscheckkiv11.php")));

    state.options.autoChangeEnabled = true;
    state.lines.next = view().lines().front();
    form().lineRotationTimer->setInterval(40000);
    form().lineRotationTimer->setEnabled(true);
    trace.clear();
    sim.clock.advance(40000 + 3000);
    EXPECT_EQ(trace, QStringList({QStringLiteral("disconnect2"),
                                  QStringLiteral("reconnect2 ") + rows().at(1)}));
}

// With the connection's own connect and disconnect: a connected line is shown, rotated to
// the next line on the timer and at the hot key, and ended by the over-limit reply.
struct ClientConnected : testing::ClientFixture {
    void SetUp() override {
        start();
        view().setFocusedNode(view().lines().front());
        ASSERT_EQ(form().lineCombo->currentText(), QStringLiteral("上海01"));
    }
    QString server() {
        const SimRas::Connection* c = sim.ras.connection(state.link.handle);
        return c && c->up && !c->ended ? c->server : QString();
    }
};

TEST_F(ClientConnected, ShownRotatedAndEndedThroughTheRealConnection) {
    state.ui.language = Language::English;
    state.options.autoChangeEnabled = true;
    state.options.autoChangeInterval = std::chrono::seconds(30);
    state.options.autoChangeCleansBrowser = false;
    const qint64 start = sim.clock.elapsedMs();
    form().connectButton->click();
    sim.clock.advance(4000);
    ASSERT_TRUE(state.link.connected);
    EXPECT_EQ(form().trafficLabel->text(), QStringLiteral("Data:0KB/0KB  Time:00:00:04"));
    EXPECT_EQ(form().statusLabel->text(), QStringLiteral("Connected"));
    EXPECT_EQ(form().lineLabel->text(), QStringLiteral("Line:上海01"));

    // The automatic change 40 s after Connect: the next line is up two seconds after its dial.
    sim.clock.advance(start + 40000 + 3000 + 3000 - sim.clock.elapsedMs());
    EXPECT_TRUE(state.link.connected);
    EXPECT_EQ(server(), QStringLiteral("10.1.0.2"));
    EXPECT_EQ(form().lineCombo->currentText(), QStringLiteral("上海02"));
    EXPECT_TRUE(form().lineRotationTimer->enabled());

    // The hot key moves on from the focused line.
    state.options.hotKeyEnabled = true;
    ASSERT_TRUE(app->shell().registerHotKey(0x75));
    ASSERT_TRUE(sim.hotkeys.press(0x75));
    sim.clock.advance(2000);
    EXPECT_EQ(server(), QStringLiteral("10.1.0.3"));

    // The back-end refuses the session: Disconnect, then the reason.
    state.options.autoChangeEnabled = false;
    state.link.dialAccount = false;
    sim.http.queueBody(QStringLiteral("statuscheck"),
                       QString::fromLatin1(StatusReport::kOverLimitReply));
    const int handle = state.link.handle;
    form().statusReportTimer->setEnabled(true);
    sim.clock.advance(218000);
    EXPECT_FALSE(state.link.connected);
    EXPECT_TRUE(sim.ras.connection(handle)->ended);
    EXPECT_FALSE(form().lineRotationTimer->enabled());
    EXPECT_EQ(form().statusLabel->text(), QStringLiteral("Disconnected"));
    ASSERT_FALSE(sim.dialogs.boxes.isEmpty());
    EXPECT_TRUE(sim.dialogs.boxes.back().text.startsWith(QStringLiteral("Your account")));
}

// Connection quality as the client wires it: the menu items in the user's language, the
// window from a double click on the status strip, the figures in the tray's tooltip while the
// link is up and the title alone after it.
TEST_F(ClientConnected, QualityWindowMenusAndTrayTooltip) {
    state.ui.language = Language::English;
    sim.icmp.setLoop(true);
    sim.icmp.setRtt(QStringLiteral("10.8.0.1"), 33);
    sim.icmp.setRtt(QStringLiteral("10.1.0.1"), 21);
    QualityDisplay& q = app->quality();
    emit form().linesMenu->aboutToShow();
    EXPECT_EQ(q.windowItem->text(), QStringLiteral("Connection quality"));
    EXPECT_EQ(q.trayWindowItem->text(), QStringLiteral("Connection quality"));
    EXPECT_EQ(q.testItem->text(), QStringLiteral("Quality test"));
    EXPECT_TRUE(form().trayMenu->actions().contains(q.trayWindowItem));
    EXPECT_TRUE(form().lineMenu->actions().contains(q.popupTestItem));
    EXPECT_TRUE(form().linesMenu->actions().contains(q.windowItem));

    form().connectButton->click();
    sim.clock.advance(6000);
    ASSERT_TRUE(state.link.connected);
    const QString tip = form().trayIcon->toolTip();
    EXPECT_TRUE(
        tip.startsWith(form().windowTitle() + QStringLiteral("\nThrough the tunnel: last 33 ms\n")))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Direct: last 21 ms"))) << tip.toStdString();

    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form().trafficLabel, &dbl);
    EXPECT_TRUE(q.window().isVisible());
    EXPECT_TRUE(q.window().figures->text().startsWith(QStringLiteral("Through the tunnel")));

    form().disconnectButton->click();
    sim.clock.advance(1000);
    EXPECT_EQ(form().trayIcon->toolTip(), form().windowTitle());
}

// The main window while a link is up (scripts/screenshot --session): traffic, online time,
// status and line filled by the display's tick.
TEST_F(ClientSession, ScreenshotWhileConnected) {
    form().lineCombo->setCurrentIndex(0);
    view().setFocusedNode(view().lines().front());
    const int handle = linkUp();
    form().trafficTimer->setEnabled(true);
    sim.ras.setTraffic(handle, 1843211, 27364502);
    sim.clock.advance(1256 * 4000);  // a tick 01:23:46 after the dial started
    EXPECT_TRUE(form().trafficLabel->text().endsWith(QStringLiteral("01:23:46")))
        << form().trafficLabel->text().toStdString();
    QApplication::processEvents();
    const QString dir =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(form().grab().save(dir + QStringLiteral("/session.png")));
}

}  // namespace
}  // namespace zenrun
