// The connection's handlers as the assembled client wires them: buttons, tray and popup
// items, the L2TP menu item, the radio buttons, the timers and the exit path.
#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include "linefixture.h"
#include "vpn/connect.h"
#include "vpn/disconnect.h"
#include "vpn/repair.h"

namespace zenrun::testing {
namespace {

// Each test starts the client with the first line selected in the combo.
struct ClientVpn : ClientFixture {
    void SetUp() override {
        start();
        ASSERT_EQ(form().lineCombo->currentText(), QStringLiteral("上海01"));
    }
    QString status() { return form().statusLabel->text(); }
};

TEST_F(ClientVpn, ButtonsAndTrayItemsConnectAndDisconnect) {
    form().connectButton->click();
    EXPECT_FALSE(form().connectButton->isEnabled());
    EXPECT_TRUE(form().dialStatusTimer->enabled());
    // Three simulated seconds are enough for the simulated dial to come up.
    sim.clock.advance(3000);
    EXPECT_TRUE(state.link.connected);
    EXPECT_EQ(status(), QStringLiteral("连接成功"));
    EXPECT_TRUE(form().redialTimer->enabled());
    form().trayDisconnectAction->trigger();
    EXPECT_FALSE(state.link.connected);
    EXPECT_EQ(status(), QStringLiteral("连接已经断开"));
    EXPECT_TRUE(form().connectButton->isEnabled());

    form().trayConnectAction->trigger();
    sim.clock.advance(3000);
    EXPECT_TRUE(state.link.connected);
    form().disconnectButton->click();
    EXPECT_FALSE(state.link.connected);

    // The line list's own action dials the focused line, the same as the buttons do.
    view().connectLineAction->trigger();  // the line list's "启动连接"
    sim.clock.advance(3000);
    ASSERT_TRUE(state.link.connected)
        << status().toStdString() << " " << sim.ras.calls().join(',').toStdString();
    EXPECT_EQ(sim.ras.connection(state.link.handle)->server, QStringLiteral("10.1.0.1"));
}

TEST_F(ClientVpn, RotationsEntryPointsAreTheHiddenButtonAndTheLogicsMethods) {
    state.options.autoChangeEnabled = true;
    state.options.autoChangeInterval = std::chrono::seconds(60);
    // The hidden rotation button dials without arming the rotation timer, which the test then
    // enables by hand.
    form().rotationConnectButton->click();
    EXPECT_TRUE(form().dialStatusTimer->enabled());
    EXPECT_FALSE(form().lineRotationTimer->enabled());
    sim.clock.advance(3000);
    EXPECT_TRUE(state.link.connected);
    form().lineRotationTimer->setEnabled(true);
    // A rotation disconnect leaves the rotation timer running, unlike a user disconnect.
    app->disconnector().onRotationDisconnect();
    EXPECT_TRUE(form().lineRotationTimer->enabled());
    app->connector().onConnectClicked();
    // With a 60 s change interval, a connect click arms the rotation timer at 70000 ms.
    EXPECT_EQ(form().lineRotationTimer->interval(), 70000);
}

TEST_F(ClientVpn, ProtocolButtonsAndTheForcedL2tpItem) {
    EXPECT_TRUE(sim.registry.keyExists(Hive::LocalMachine, kRasParametersKey))
        << "created with the dial-up components where the L2TP daemon is installed";
    form().l2tpRadio->click();
    EXPECT_EQ(form().protocolLabel->text(), QStringLiteral("连接方式:L2TP"));
    form().pptpRadio->click();
    EXPECT_EQ(form().protocolLabel->text(), QStringLiteral("连接方式:自动"));
    // Answering No to the confirmation box means nothing is forced; only the question's text is
    // checked.
    sim.dialogs.queueAnswer(MsgAnswer::No);
    form().forceL2tpAction->trigger();
    ASSERT_EQ(sim.dialogs.boxes.size(), 1);
    EXPECT_EQ(sim.dialogs.boxes[0].text, QStringLiteral("确定要强制生效L2TP的设置吗？"));
}

TEST_F(ClientVpn, ClosingDuringTheRepairsWaitEndsItAtOnce) {
    // A running process carrying the dial-up host's marker makes the repair wait for it.
    sim.services.addProcess(41, QStringLiteral("xl2tpd"), sim.services.dialUpHost().marker);
    auto closer = sim.clock.createTimer(3000);
    // Closes the window 3 s into that wait.
    closer->setHandler([this] { form().close(); });
    closer->setEnabled(true);
    const qint64 before = sim.clock.elapsedMs();
    sim.dialogs.queueAnswer(MsgAnswer::Yes);
    form().forceL2tpAction->trigger();
    // The upper bound of 3100 ms shows that the close cut the wait short.
    EXPECT_LE(sim.clock.elapsedMs() - before, 3100) << "not the full 11 s";
    EXPECT_TRUE(app->shell().closing());
}

TEST_F(ClientVpn, ExitWhileConnectedDisconnectsAndHangsUp) {
    state.link.routesAdded = false;
    form().connectButton->click();
    sim.clock.advance(3000);
    ASSERT_TRUE(state.link.connected);
    const int handle = state.link.handle;
    form().trayExitAction->trigger();
    EXPECT_FALSE(state.link.connected);
    EXPECT_TRUE(sim.ras.calls().contains(QStringLiteral("hangUp %1").arg(handle)));
    // After hanging up, the simulated dial-up service reports no active connection.
    EXPECT_EQ(sim.ras.getConnection().handle, 0);
    EXPECT_FALSE(state.link.routesAdded);
    EXPECT_TRUE(app->shell().closing());
}

// The window stays usable while a connect waits (on the IP check here, on the helper in real
// mode): Disconnect pressed meanwhile does its work, and the connect ends where it was, with
// no entry written and nothing dialled.
TEST_F(ClientFixture, DisconnectPressedWhileAConnectWaitsEndsTheConnect) {
    // A single-line list, so the connect dials a known address.
    lineList =
        QStringLiteral("[华东电信]\n") +
        lineentry(QStringLiteral("上海09"), QStringLiteral("10.1.0.9"), QStringLiteral("98%,1,2"));
    start();
    int checks = 0;
    // Runs during the connect's IP check: it presses Disconnect at that moment, then lets the
    // check succeed.
    sim.http.setHandler([this, &checks](const SimHttp::Request& r) {
        if (!r.url.contains(QStringLiteral("ipcheck"))) return HttpReply{};
        ++checks;
        EXPECT_TRUE(form().disconnectButton->isEnabled());
        form().disconnectButton->click();
        return HttpReply{true, 200, QStringLiteral("a91e7d02kb6wq3f5e80d4c17b9f2ea06"), {}};
    });
    sim.ras.clearCalls();
    form().connectButton->click();
    ASSERT_EQ(checks, 1);
    // Neither the entry properties nor connectEx may appear, since the disconnect came before
    // both.
    for (const QString& call : sim.ras.calls())
        EXPECT_FALSE(call.startsWith(QStringLiteral("putAllEntryProps")) ||
                     call.startsWith(QStringLiteral("connectEx")))
            << call.toStdString();
    EXPECT_EQ(state.link.handle, 0);
    EXPECT_FALSE(form().dialStatusTimer->enabled());
    EXPECT_TRUE(form().connectButton->isEnabled());
    EXPECT_FALSE(form().disconnectButton->isEnabled());
    EXPECT_EQ(form().statusLabel->text(), QStringLiteral("连接已经断开"));
    // Five more seconds confirm that no late dial brings the link up.
    sim.clock.advance(5000);
    EXPECT_FALSE(state.link.connected);
}

}  // namespace
}  // namespace zenrun::testing
