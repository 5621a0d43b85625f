/*
 * Drives the simulated dial-up service on a simulated clock. Each test writes an entry, starts a
 * dial, then moves time to watch the link's state, its recorded instants, hang-up polling, traffic
 * counters and the simulated adapters that follow it. State is read by calling currentStatusEx and
 * then connectState. A handle that has failed, ended, been forgotten or is 0 reads as
 * kRasQueryFailed.
 */
#include "platform/sim/simras.h"

#include <gtest/gtest.h>

#include "platform/sim/simadapterdns.h"
#include "platform/sim/simclock.h"

using namespace zenrun;

namespace {

// The service reads time from this clock, so every clock.advance below is what moves a dial on.
// The clock is declared first so that it is built before ras, which holds it.
struct SimRasTest : ::testing::Test {
    SimClock clock;
    SimRas ras{clock};

    // Writes an entry for `server` with credentials and starts its dial.
    int dial(const QString& name, const QString& server) {
        // The steps run in this order: reset the entry, set its server, save it, save the
        // credentials for it, select it by name, load its dial parameters, then connect. Each call
        // returns 0 on success, and connectEx fills in a nonzero handle.
        ras.pppDefault();
        ras.entry().phoneNumber = server;
        EXPECT_EQ(ras.putAllEntryProps(name), 0);
        ras.setDialCredentials(QStringLiteral("alice"), QStringLiteral("pw"));
        EXPECT_EQ(ras.putDialProps(name), 0);
        ras.setEntryName(name);
        EXPECT_EQ(ras.getDialParams(), 0);
        int handle = 0;
        EXPECT_EQ(ras.connectEx(handle), 0);
        EXPECT_NE(handle, 0);
        return handle;
    }
};

TEST_F(SimRasTest, DialFollowsItsScriptAndTheEntryCanGoWhileTheLinkStays) {
    const int h = dial(QStringLiteral("1211"), QStringLiteral("10.1.0.1"));
    EXPECT_EQ(ras.dialUser(), "alice");
    // With the default script the link comes up exactly 2000 ms after the dial. At 1999 ms the
    // state is still below kRasConnected, and one more millisecond connects it.
    clock.advance(1999);
    EXPECT_LT(ras.connectState(), kRasConnected);
    clock.advance(1);
    EXPECT_EQ(ras.connectState(), kRasConnected);
    ASSERT_TRUE(ras.ipProjection(h));
    // Deleting the phonebook clears the selected entry name and lets the name validate again. The
    // link still reports connected and keeps its handle.
    EXPECT_EQ(ras.deletePhonebook(), 0);
    EXPECT_TRUE(ras.entryName().isEmpty());
    EXPECT_EQ(ras.validateName(QStringLiteral("1211")), 0);
    ras.currentStatusEx(h);
    EXPECT_EQ(ras.connectState(), kRasConnected);
    EXPECT_EQ(ras.getConnection().handle, h);
}

TEST_F(SimRasTest, FailuresDropsAndQueriesOfDeadHandles) {
    ras.setScriptFor(QStringLiteral("10.1.0.6"), SimRas::failsWith(691));
    const int failed = dial(QStringLiteral("1"), QStringLiteral("10.1.0.6"));
    clock.advance(1500);
    EXPECT_EQ(ras.connectState(), 691);
    ras.currentStatusEx(failed);
    EXPECT_EQ(ras.connectState(), kRasQueryFailed);
    ras.currentStatusEx(0);
    EXPECT_EQ(ras.connectState(), kRasQueryFailed);

    const int h = dial(QStringLiteral("2"), QStringLiteral("10.1.0.1"));
    clock.advance(2000);
    int ended = 0;
    // dropLink calls onLinkEnded with the handle. After that the handle answers neither a status
    // query nor an IP projection.
    ras.onLinkEnded = [&](int handle) { ended = handle; };
    ras.dropLink(h);
    EXPECT_EQ(ended, h);
    ras.currentStatusEx(h);
    EXPECT_EQ(ras.connectState(), kRasQueryFailed);
    EXPECT_FALSE(ras.ipProjection(h));

    // failNextConnect makes the next connectEx return 633, set this status text and leave the
    // handle at 0.
    ras.failNextConnect(633, QStringLiteral("no port"));
    ras.setEntryName(QStringLiteral("2"));
    int none = 0;
    EXPECT_EQ(ras.connectEx(none), 633);
    EXPECT_EQ(ras.statusStr(), "no port");
    EXPECT_EQ(none, 0);
}

// A long run reads when each dial started, came up and ended, and forgets the ended ones.
TEST_F(SimRasTest, ConnectionsKeepTheirInstantsUntilForgotten) {
    const QDateTime t0 = clock.now();
    auto at = [&](const QDateTime& t) { return t.isNull() ? -1 : t0.msecsTo(t); };
    // The second argument is when the failure lands: the refused dial starts at 6000 and ends at
    // 7500.
    ras.setScriptFor(QStringLiteral("10.1.0.6"), SimRas::failsWith(691, 1500));
    const int dropped = dial(QStringLiteral("a"), QStringLiteral("10.1.0.1"));
    clock.advance(5000);
    ras.dropLink(dropped);
    const int hung = dial(QStringLiteral("b"), QStringLiteral("10.1.0.1"));
    clock.advance(1000);
    ras.disconnectEx(hung);
    const int refused = dial(QStringLiteral("c"), QStringLiteral("10.1.0.6"));
    clock.advance(2000);
    const int live = dial(QStringLiteral("d"), QStringLiteral("10.1.0.1"));
    clock.advance(2000);
    ras.disconnectEx(hung);  // a second hang-up does not move its end

    struct Want {
        int handle;
        qint64 dialled, up, ended;
        bool dropped;
    };
    // Trace of the table: a dials at 0, is up at 2000 and is dropped at 5000. b dials at 5000 and
    // hangs up at 6000, before its 2000 ms, so it never comes up. c dials at 6000 and fails at
    // 7500. d dials at 8000 and is up at 10000.
    const Want table[] = {
        {dropped, 0, 2000, 5000, true},
        {hung, 5000, -1, 6000, false},
        {refused, 6000, -1, 7500, false},
        {live, 8000, 10000, -1, false},
    };
    for (const Want& w : table) {
        SCOPED_TRACE(w.handle);
        const SimRas::Connection* c = ras.connection(w.handle);
        ASSERT_TRUE(c);
        EXPECT_EQ(at(c->dialledAt), w.dialled);
        EXPECT_EQ(at(c->upAt), w.up);
        EXPECT_EQ(at(c->endedAt), w.ended);
        EXPECT_EQ(c->dropped, w.dropped);
    }

    // forgetEnded keeps only d. Forgotten handles then behave like dead ones for status and
    // hang-up, while d still reports connected.
    ras.forgetEnded();
    ASSERT_EQ(ras.connections().size(), 1u);
    EXPECT_EQ(ras.connections().begin()->first, live);
    ras.currentStatusEx(dropped);
    EXPECT_EQ(ras.connectState(), kRasQueryFailed);
    ras.disconnectEx(hung);  // a forgotten handle hangs up like a dead one
    ras.currentStatusEx(live);
    EXPECT_EQ(ras.connectState(), kRasConnected);
    const int next = dial(QStringLiteral("e"), QStringLiteral("10.1.0.1"));
    EXPECT_GT(next, live) << "handles are never reused";
    clock.advance(2000);
    EXPECT_TRUE(ras.connection(next)->up);
}

TEST_F(SimRasTest, HangUpPollsUntilDisconnectedOrTimeOut) {
    const int h = dial(QStringLiteral("3"), QStringLiteral("10.1.0.1"));
    clock.advance(2000);
    const qint64 before = clock.elapsedMs();
    ras.disconnectEx(h);
    EXPECT_EQ(clock.elapsedMs(), before);  // gone at the first poll

    const int stuck = dial(QStringLiteral("4"), QStringLiteral("10.1.0.1"));
    clock.advance(2000);
    // With hang-up ignored the link never goes, so disconnectEx(stuck, 3000, 50) keeps polling
    // until its 3000 ms limit and moves the clock on by exactly that.
    ras.setHangUpIgnored(true);
    const qint64 start = clock.elapsedMs();
    ras.disconnectEx(stuck, 3000, 50);
    EXPECT_EQ(clock.elapsedMs() - start, 3000);
}

TEST_F(SimRasTest, CountersAre64BitAndResetPerLink) {
    const int h = dial(QStringLiteral("5"), QStringLiteral("10.1.0.1"));
    clock.advance(2000);
    // 5'000'000'000 is more than 32 bits can hold (about 4.29 billion), so reading it back whole
    // shows the counters are 64-bit.
    ras.setTraffic(h, 5'000'000'000ULL, 7);
    ras.watch(2, h);
    ras.refreshCounters();
    EXPECT_EQ(ras.bytesXmited(), 5'000'000'000ULL);
    // After the reset the counters start again from zero. addTraffic's 10 sent and 20 received are
    // then all that the refresh shows.
    ras.resetPerfStats();
    EXPECT_EQ(ras.bytesRcved(), 0u);
    ras.addTraffic(h, 10, 20);
    ras.refreshCounters();
    EXPECT_EQ(ras.bytesXmited(), 10u);
    EXPECT_EQ(ras.bytesRcved(), 20u);
    // A new link after a reset counts from its own start.
    const int next = dial(QStringLiteral("6"), QStringLiteral("10.1.0.1"));
    clock.advance(2000);
    // The new link's 100 bytes sent read as 100, not added to the earlier link's totals.
    ras.setTraffic(next, 100, 200);
    ras.watch(2, next);
    ras.refreshCounters();
    EXPECT_EQ(ras.bytesXmited(), 100u);
}

}  // namespace

namespace {
// The simulated adapters follow the links: a tunnel adapter exists exactly while a link is
// up, carries the link's address, and a new link does not inherit the old one's servers.
TEST_F(SimRasTest, SimulatedAdaptersShowTheTunnelWhileTheLinkIsUp) {
    // The adapter list starts with one physical adapter. followLinks ties it to ras, so a tunnel
    // adapter appears and disappears with the link.
    SimAdapterDns dns;
    dns.setAdapters({{QStringLiteral("eth0"), 2, QStringLiteral("192.168.1.1"),
                      {QStringLiteral("192.168.1.100")}}});
    dns.followLinks(ras);
    auto names = [&] {
        QStringList out;
        for (const NetAdapter& a : dns.adapters()) out << a.name;
        return out;
    };
    const int h = dial(QStringLiteral("1"), QStringLiteral("10.1.0.1"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("eth0")}) << "not before the link is up";
    clock.advance(2000);
    ASSERT_EQ(ras.connectState(), kRasConnected);
    const auto p = ras.ipProjection(h);
    ASSERT_TRUE(p);
    const std::vector<NetAdapter> up = dns.adapters();
    ASSERT_EQ(up.size(), 2u);
    // The tunnel adapter comes second, named after the projection's interface and holding only the
    // link's client address.
    EXPECT_EQ(up[1].name, p->interfaceName);
    EXPECT_EQ(up[1].addresses, QStringList{p->clientAddress});
    dns.setNameServers(p->interfaceName, {QStringLiteral("10.8.0.53")});
    EXPECT_EQ(dns.nameServers(p->interfaceName), QStringList{QStringLiteral("10.8.0.53")});

    ras.disconnectEx(h);
    EXPECT_EQ(names(), QStringList{QStringLiteral("eth0")});
    // With the link down the interface is gone, so setting its name servers throws DnsError.
    EXPECT_THROW(dns.setNameServers(p->interfaceName, {QStringLiteral("10.8.0.53")}), DnsError);
    dial(QStringLiteral("2"), QStringLiteral("10.1.0.1"));
    clock.advance(2000);
    EXPECT_EQ(names().size(), 2);
    EXPECT_TRUE(dns.nameServers(p->interfaceName).isEmpty());
}
}  // namespace
