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

struct ClientVpn : ClientFixture {
    void SetUp() override {
        start();
        ASSERT_EQ(form().IPAddrTxt->currentText(), QStringLiteral("上海01"));
    }
    QString status() { return form().statuslabel->text(); }
};

TEST_F(ClientVpn, ButtonsAndTrayItemsConnectAndDisconnect) {
    form().btn_conn->click();
    EXPECT_FALSE(form().btn_conn->isEnabled());
    EXPECT_TRUE(form().dialupstatus->enabled());
    sim.clock.advance(3000);
    EXPECT_TRUE(state.link.connected);
    EXPECT_EQ(status(), QStringLiteral("连接成功"));
    EXPECT_TRUE(form().autodialstatus->enabled());
    form().N6->trigger();
    EXPECT_FALSE(state.link.connected);
    EXPECT_EQ(status(), QStringLiteral("连接已经断开"));
    EXPECT_TRUE(form().btn_conn->isEnabled());

    form().N5->trigger();
    sim.clock.advance(3000);
    EXPECT_TRUE(state.link.connected);
    form().btn_disconn->click();
    EXPECT_FALSE(state.link.connected);

    view().N18->trigger();  // the line list's "启动连接"
    sim.clock.advance(3000);
    ASSERT_TRUE(state.link.connected)
        << status().toStdString() << " " << sim.ras.calls().join(',').toStdString();
    EXPECT_EQ(sim.ras.connection(state.link.handle)->server, QStringLiteral("10.1.0.1"));
}

TEST_F(ClientVpn, RotationsEntryPointsAreTheHiddenButtonAndTheLogicsMethods) {
    state.options.autoChangeEnabled = true;
    state.options.autoChangeInterval = std::chrono::seconds(60);
    form().btn_conn2->click();
    EXPECT_TRUE(form().dialupstatus->enabled());
    EXPECT_FALSE(form().autochangeline->enabled());
    sim.clock.advance(3000);
    EXPECT_TRUE(state.link.connected);
    form().autochangeline->setEnabled(true);
    app->disconnector().btn_disconn2Click();
    EXPECT_TRUE(form().autochangeline->enabled());
    app->connector().btn_connClick();
    EXPECT_EQ(form().autochangeline->interval(), 70000);
}

TEST_F(ClientVpn, ProtocolButtonsAndTheForcedL2tpItem) {
    EXPECT_TRUE(sim.registry.keyExists(Hive::LocalMachine, kRasParametersKey))
        << "created with the dial-up components where the L2TP daemon is installed";
    form().rb_lp2p->click();
    EXPECT_EQ(form().protocollabel->text(), QStringLiteral("连接方式:L2TP"));
    form().rb_pptp->click();
    EXPECT_EQ(form().protocollabel->text(), QStringLiteral("连接方式:自动"));
    sim.dialogs.queueAnswer(MsgAnswer::No);
    form().L2TPQ1->trigger();
    ASSERT_EQ(sim.dialogs.boxes.size(), 1);
    EXPECT_EQ(sim.dialogs.boxes[0].text, QStringLiteral("确定要强制生效L2TP的设置吗？"));
}

TEST_F(ClientVpn, ClosingDuringTheRepairsWaitEndsItAtOnce) {
    sim.services.addProcess(41, QStringLiteral("xl2tpd"), sim.services.dialUpHost().marker);
    auto closer = sim.clock.createTimer(3000);
    closer->setHandler([this] { form().close(); });
    closer->setEnabled(true);
    const qint64 before = sim.clock.elapsedMs();
    sim.dialogs.queueAnswer(MsgAnswer::Yes);
    form().L2TPQ1->trigger();
    EXPECT_LE(sim.clock.elapsedMs() - before, 3100) << "not the full 11 s";
    EXPECT_TRUE(app->shell().closing());
}

TEST_F(ClientVpn, ExitWhileConnectedDisconnectsAndHangsUp) {
    state.link.routesAdded = false;
    form().btn_conn->click();
    sim.clock.advance(3000);
    ASSERT_TRUE(state.link.connected);
    const int handle = state.link.handle;
    form().N7->trigger();
    EXPECT_FALSE(state.link.connected);
    EXPECT_TRUE(sim.ras.calls().contains(QStringLiteral("hangUp %1").arg(handle)));
    EXPECT_EQ(sim.ras.getConnection().handle, 0);
    EXPECT_FALSE(state.link.routesAdded);
    EXPECT_TRUE(app->shell().closing());
}

// The window stays usable while a connect waits (on the IP check here, on the helper in real
// mode): Disconnect pressed meanwhile does its work, and the connect ends where it was, with
// no entry written and nothing dialled.
TEST_F(ClientFixture, DisconnectPressedWhileAConnectWaitsEndsTheConnect) {
    lineList =
        QStringLiteral("[华东电信]\n") +
        lineentry(QStringLiteral("上海09"), QStringLiteral("10.1.0.9"), QStringLiteral("98%,1,2"));
    start();
    int checks = 0;
    sim.http.setHandler([this, &checks](const SimHttp::Request& r) {
        if (!r.url.contains(QStringLiteral("ipcheck"))) return HttpReply{};
        ++checks;
        EXPECT_TRUE(form().btn_disconn->isEnabled());
        form().btn_disconn->click();
        return HttpReply{true, 200, QStringLiteral("a91e7d02kb6wq3f5e80d4c17b9f2ea06"), {}};
    });
    sim.ras.clearCalls();
    form().btn_conn->click();
    ASSERT_EQ(checks, 1);
    for (const QString& call : sim.ras.calls())
        EXPECT_FALSE(call.startsWith(QStringLiteral("putAllEntryProps")) ||
                     call.startsWith(QStringLiteral("connectEx")))
            << call.toStdString();
    EXPECT_EQ(state.link.handle, 0);
    EXPECT_FALSE(form().dialupstatus->enabled());
    EXPECT_TRUE(form().btn_conn->isEnabled());
    EXPECT_FALSE(form().btn_disconn->isEnabled());
    EXPECT_EQ(form().statuslabel->text(), QStringLiteral("连接已经断开"));
    sim.clock.advance(5000);
    EXPECT_FALSE(state.link.connected);
}

}  // namespace
}  // namespace zenrun::testing
