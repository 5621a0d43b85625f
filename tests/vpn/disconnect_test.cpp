// Disconnect and clearvpnentry.
#include "vpnrig.h"

namespace zenrun::testing {
namespace {

using Disconnect_ = VpnRig;

// With no link, the click only restores the idle layout and texts. No hangUp or connectEx call is
// made, and routeListCombo and speedTestStopButton are enabled again from the connecting layout.
TEST_F(Disconnect_, WithNothingConnectedOnlyTextsAndLayoutChange) {
    state.ui.language = Language::English;
    connectinglayout(*form);
    disconnect->onDisconnectClicked();
    EXPECT_TRUE(idle());
    EXPECT_EQ(status(), QStringLiteral("Disconected"));
    EXPECT_EQ(form->messageBar->currentMessage(), QStringLiteral("Disconnected"));
    EXPECT_TRUE(form->routeListCombo->isEnabled());
    EXPECT_TRUE(form->speedTestStopButton->isEnabled());
    // With no entry name the deletion is tried and has no effect; nothing is hung up.
    EXPECT_TRUE(sim.ras.calls().filter(QStringLiteral("hangUp")).isEmpty());
    EXPECT_TRUE(sim.ras.calls().filter(QStringLiteral("connectEx")).isEmpty());
}

// After a full link, the click hangs up the kept handle, removes routes, zeroes the handle and
// stops all five timers. A further 60 s without a balloon shows the hang-up is not taken for an
// unexpected drop.
TEST_F(Disconnect_, EndsALinkAndPutsEverythingBack) {
    connectUp();
    const int handle = state.link.handle;
    form->lineRotationTimer->setEnabled(true);
    disconnect->onDisconnectClicked();
    EXPECT_TRUE(idle());
    EXPECT_EQ(status(), QStringLiteral("连接已经断开"));
    EXPECT_EQ(form->messageBar->currentMessage(), QStringLiteral("连接已断开"));
    EXPECT_EQ(ourRoutes(), 0u);
    EXPECT_FALSE(state.link.routesAdded);
    EXPECT_EQ(state.link.handle, 0);
    EXPECT_TRUE(sim.ras.calls().contains(QStringLiteral("hangUp %1").arg(handle)));
    EXPECT_EQ(sim.ras.getConnection().handle, 0);
    for (Timer* t :
         {form->trafficTimer.get(), form->statusReportTimer.get(), form->dialCheckTimer.get(),
          form->redialTimer.get(), form->lineRotationTimer.get()})
        EXPECT_FALSE(t->enabled());
    sim.clock.advance(60000);
    EXPECT_TRUE(sim.dialogs.balloons.isEmpty());
}

// Both paths tear the link down the same way. Only onRotationDisconnect leaves lineRotationTimer
// running, so rotation can go on to the next line.
TEST_F(Disconnect_, RotationsDisconnectKeepsItsTimer) {
    for (bool rotation : {true, false}) {
        connectUp();
        form->lineRotationTimer->setEnabled(true);
        rotation ? disconnect->onRotationDisconnect() : disconnect->onDisconnectClicked();
        EXPECT_EQ(form->lineRotationTimer->enabled(), rotation);
        EXPECT_TRUE(idle());
        EXPECT_EQ(ourRoutes(), 0u);
    }
}

// Disconnecting mid-dial must still remove the phonebook entry created for this dial.
TEST_F(Disconnect_, DuringTheDialItHangsUpAndDeletesTheEntry) {
    sim.ras.setScript(SimRas::staysDialling());
    connectTo(QStringLiteral("T1"));
    const QString entry = state.link.entryName;
    ASSERT_EQ(sim.ras.phonebook().count(entry), 1u);
    disconnect->onDisconnectClicked();
    EXPECT_EQ(sim.ras.phonebook().count(entry), 0u);
    EXPECT_TRUE(idle());
    // A late dial error still reaches the label through the 1 s timer, which stays on.
    EXPECT_TRUE(form->dialStatusTimer->enabled());
}

// A connection for entry "other" is dialled first through the same dial-up service. Our disconnect
// must not hang it up, end it or delete its entry.
TEST_F(Disconnect_, AnUnrelatedFirstConnectionIsLeftAlone) {
    // Another program's dial, listed first.
    sim.ras.pppDefault();
    sim.ras.entry().phoneNumber = QStringLiteral("10.200.0.1");
    ASSERT_EQ(sim.ras.putAllEntryProps(QStringLiteral("other")), 0);
    sim.ras.setEntryName(QStringLiteral("other"));
    ASSERT_EQ(sim.ras.getDialParams(), 0);
    int other = 0;
    ASSERT_EQ(sim.ras.connectEx(other), 0);
    // Three seconds let the other dial come up before ours starts.
    sim.clock.advance(3000);

    sim.ras.setScript(SimRas::staysDialling());
    connectTo(QStringLiteral("T1"));
    sim.ras.clearCalls();
    disconnect->onDisconnectClicked();
    EXPECT_FALSE(sim.ras.calls().contains(QStringLiteral("hangUp %1").arg(other)));
    EXPECT_FALSE(sim.ras.connection(other)->ended);
    EXPECT_EQ(sim.ras.phonebook().count(QStringLiteral("other")), 1u);
}

// The handle is zeroed to simulate a lost handle, so clearvpnentry must find our connection by its
// entry and hang it up once. The first deletion is made to fail, so the call list ends with two
// deletions of the same entry and the phonebook is empty.
TEST_F(Disconnect_, ClearvpnentryHangsUpTheFirstConnectionOfOurEntryAndRetriesTheDeletion) {
    // Our entry dialled without the handle being kept (a crash between the two).
    connectTo(QStringLiteral("T1"));
    const int handle = state.link.handle;
    state.link.handle = 0;
    sim.ras.failNextDelete(5);
    sim.ras.clearCalls();
    disconnect->clearvpnentry();
    EXPECT_EQ(sim.ras.calls(),
              (QStringList{QStringLiteral("hangUp %1").arg(handle),
                           QStringLiteral("deletePhonebook ") + state.link.entryName,
                           QStringLiteral("deletePhonebook ") + state.link.entryName}));
    EXPECT_TRUE(sim.ras.phonebook().empty());
}

TEST_F(Disconnect_, AHangUpThatNeverEndsCostsThreeSecondsAndEventsGoOn) {
    connectUp();
    sim.ras.setHangUpIgnored(true);
    int ticks = 0;
    auto probe = sim.clock.createTimer(100);
    probe->setHandler([&] { ++ticks; });
    probe->setEnabled(true);
    const qint64 before = sim.clock.elapsedMs();
    disconnect->onDisconnectClicked();
    const qint64 took = sim.clock.elapsedMs() - before;
    EXPECT_GE(took, 3000);
    // With hang-ups ignored, both waits are bounded: the whole click takes at least 3000 ms and at
    // most 6200 ms.
    EXPECT_LE(took, 3100 * 2) << "each of the two hang-ups gives up after 3 s";
    // 3000 ms of waiting at 100 ms per tick gives 30 ticks; 29 allows for the tick at the
    // boundary.
    EXPECT_GE(ticks, 29) << "timers kept firing during the wait";
    EXPECT_TRUE(idle());
}

}  // namespace
}  // namespace zenrun::testing
