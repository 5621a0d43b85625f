// The DNS servers of the local and the dial-up adapter, on the simulated adapter store.
#include "netcfg/dns.h"

#include <gtest/gtest.h>

#include "core/state/clientstate.h"
#include "platform/sim/simplatform.h"

using namespace zenrun;

namespace {

// The Google choice's servers, as the joined text kept in state and as the list written to an
// adapter.
const QString kGoogle = QStringLiteral("8.8.8.8,8.8.4.4");
const QStringList kGoogleList{QStringLiteral("8.8.8.8"), QStringLiteral("8.8.4.4")};

struct DnsFixture : ::testing::Test {
    SimPlatform sim;
    ClientState state;
    RouteList routerlist = RouteList(kRouterCount);
    // The Dns under test shares the fixture's state parts, the simulated adapter store and
    // dial-up, and routerlist, so tests steer it by changing route entry 0 and the adapters.
    Dns dns{state.ui, state.link, state.dns, sim.dns, &sim.ras, routerlist};

    void SetUp() override {
        // Global mode at first show: entry 0 is the host route through the local gateway.
        routerlist[0] = {QStringLiteral("203.0.113.9"), QStringLiteral("255.255.255.255"),
                         QStringLiteral("192.168.1.1")};
        // eth0's gateway equals route entry 0's gateway, and the tests expect local writes to go
        // to eth0 only; lo and wlan0 never receive one.
        sim.dns.setAdapters({
            {QStringLiteral("lo"), 1, {}, {QStringLiteral("127.0.0.1")}},
            {QStringLiteral("wlan0"), 2, QStringLiteral("10.9.9.1"), {QStringLiteral("10.9.9.5")}},
            {QStringLiteral("eth0"),
             3,
             QStringLiteral("192.168.1.1"),
             {QStringLiteral("192.168.1.100")}},
        });
    }

    // Dials and brings a link up; returns the client address it was given.
    QString linkUp() {
        sim.ras.pppDefault();
        sim.ras.putAllEntryProps(QStringLiteral("zenrun"));
        sim.ras.setEntryName(QStringLiteral("zenrun"));
        sim.ras.getDialParams();
        int handle = 0;
        EXPECT_EQ(sim.ras.connectEx(handle), 0);
        sim.clock.advance(3000);
        state.link.handle = handle;
        const auto p = sim.ras.ipProjection(handle);
        EXPECT_TRUE(p.has_value());
        // Empty when the link has no projection; callers that need an address assert it is not
        // empty.
        return p ? p->clientAddress : QString();
    }

    // Every write the simulated store recorded, in order, as adapter name and server list.
    QList<SimAdapterDns::Write> writes() const { return sim.dns.writes(); }
};

// With both a hand-set list and a lease on eth0, getlocaldns captures the hand-set servers as
// comma-joined text of kind Static, and Restore writes them back.
TEST_F(DnsFixture, HandSetServersAreCapturedReplacedAndPutBack) {
    sim.dns.setHandSet(QStringLiteral("eth0"),
                       {QStringLiteral("1.1.1.1"), QStringLiteral("1.0.0.1")});
    sim.dns.setLease(QStringLiteral("eth0"), {QStringLiteral("192.168.1.1")});
    dns.getlocaldns();
    EXPECT_EQ(state.dns.localDnsIp, QStringLiteral("1.1.1.1,1.0.0.1"));
    EXPECT_EQ(state.dns.localDnsKind, DnsKind::Static);

    // The text argument is empty because only Custom reads it.
    dns.applychoice(DnsChoice::Google, {});
    // No link: only the local adapter is written, and the change is still remembered.
    EXPECT_EQ(writes(), (QList<SimAdapterDns::Write>{{QStringLiteral("eth0"), kGoogleList}}));
    EXPECT_TRUE(state.dns.changed);
    EXPECT_EQ(sim.dns.nameServers(QStringLiteral("eth0")), kGoogleList);

    dns.applychoice(DnsChoice::Restore, {});
    EXPECT_EQ(sim.dns.nameServers(QStringLiteral("eth0")),
              QStringList({QStringLiteral("1.1.1.1"), QStringLiteral("1.0.0.1")}));
}

// A lease-only adapter is captured as Dhcp, and Restore writes it an empty list.
TEST_F(DnsFixture, LeaseServersAreCapturedAndRestoreHandsTheAdapterBackToTheLease) {
    sim.dns.setLease(QStringLiteral("eth0"), {QStringLiteral("192.168.1.1")});
    dns.getlocaldns();
    EXPECT_EQ(state.dns.localDnsIp, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(state.dns.localDnsKind, DnsKind::Dhcp);

    dns.applychoice(DnsChoice::OpenDns, {});
    // Cleared so the check below sees Restore's write alone.
    sim.dns.clearWrites();
    dns.applychoice(DnsChoice::Restore, {});
    EXPECT_EQ(writes(), (QList<SimAdapterDns::Write>{{QStringLiteral("eth0"), {}}}));
}

TEST_F(DnsFixture, NoListsAtAllCaptureAnEmptyLeaseList) {
    dns.getlocaldns();
    EXPECT_EQ(state.dns.localDnsIp, QString());
    EXPECT_EQ(state.dns.localDnsKind, DnsKind::Dhcp);
}

// Restore is gated on state.dns.changed: before any change it writes nothing and leaves the flag
// false.
TEST_F(DnsFixture, RestoreBeforeAnyChangeDoesNothing) {
    sim.dns.setHandSet(QStringLiteral("eth0"), {QStringLiteral("1.1.1.1")});
    dns.getlocaldns();
    dns.applychoice(DnsChoice::Restore, {});
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_FALSE(state.dns.changed);
}

TEST_F(DnsFixture, FixedChoicesWriteTheirServers) {
    const std::pair<DnsChoice, QStringList> rows[] = {
        {DnsChoice::Google, kGoogleList},
        {DnsChoice::OpenDns, {QStringLiteral("208.67.222.222"), QStringLiteral("208.67.220.220")}},
        {DnsChoice::Secure, {QStringLiteral("114.114.114.119"), QStringLiteral("114.114.115.119")}},
    };
    // Writes are cleared per row so each check sees exactly the one write of that choice; Keep
    // writes nothing.
    for (const auto& [choice, servers] : rows) {
        sim.dns.clearWrites();
        dns.applychoice(choice, {});
        EXPECT_EQ(writes(), (QList<SimAdapterDns::Write>{{QStringLiteral("eth0"), servers}}));
    }
    sim.dns.clearWrites();
    dns.applychoice(DnsChoice::Keep, {});
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(DnsFixture, TypedListsAreWrittenOnlyWhenEveryItemIsAnAddress) {
    dns.applychoice(DnsChoice::Custom, QStringLiteral("8.8.8.8, 8.8.4.4"));
    EXPECT_EQ(writes(), (QList<SimAdapterDns::Write>{{QStringLiteral("eth0"), kGoogleList}}));
    dns.applychoice(DnsChoice::Custom, QStringLiteral(" 9.9.9.9 "));
    EXPECT_EQ(writes().size(), 2);

    // A second Dns over fresh state, so fresh.dns.changed can prove that no rejected list counted
    // as a change.
    ClientState fresh;
    Dns other(fresh.ui, fresh.link, fresh.dns, sim.dns, &sim.ras, routerlist);
    sim.dns.clearWrites();
    // Rejected: empty text, trailing or doubled commas, three octets, an octet over 255, other
    // separators, an embedded newline, letters, trailing junk and host names; both setters and
    // parsednslist must refuse each.
    for (const char* bad :
         {"", "8.8.8.8,", "8.8.8.8,,8.8.4.4", "1.2.3", "256.1.1.1", "8.8.8.8;1.1.1.1",
          "8.8.8.8\nnameserver 6.6.6.6", "aa,8.8.8.8", "08.8.8.8x", "dns.google"}) {
        other.setlocaldns(QString::fromLatin1(bad));
        other.setvpndns(QString::fromLatin1(bad));
        EXPECT_FALSE(parsednslist(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_FALSE(fresh.dns.changed);
}

TEST_F(DnsFixture, WithoutRouteEntryZeroNothingHappens) {
    // Entry 1 is filled so the test shows that only entry 0 counts: without its destination
    // getlocaldns keeps the old text, the kind stays unset, and applychoice neither writes nor
    // marks a change.
    routerlist[0].destination.clear();
    routerlist[1] = {QStringLiteral("10.0.0.0"), QStringLiteral("255.0.0.0"),
                     QStringLiteral("192.168.1.1")};
    sim.dns.setHandSet(QStringLiteral("eth0"), {QStringLiteral("1.1.1.1")});
    state.dns.localDnsIp = QStringLiteral("kept");
    dns.getlocaldns();
    dns.applychoice(DnsChoice::Google, {});
    EXPECT_EQ(state.dns.localDnsIp, QStringLiteral("kept"));
    EXPECT_FALSE(state.dns.localDnsKind);
    EXPECT_FALSE(state.dns.changed);
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(DnsFixture, NoAdapterBehindTheGatewayStillCountsAsAChange) {
    // No adapter has this gateway, so nothing is written, yet changed is still set.
    routerlist[0].gateway = QStringLiteral("172.16.0.1");
    dns.applychoice(DnsChoice::Google, {});
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(state.dns.changed);
}

// An adapter listed earlier whose address merely begins with the link's address is not the
// tunnel.
TEST_F(DnsFixture, TheDialUpAdapterHoldsExactlyTheLinksAddress) {
    const QString client = linkUp();
    ASSERT_FALSE(client.isEmpty());
    sim.dns.setAdapters({
        {QStringLiteral("tun9"), 4, {}, {client + QStringLiteral("2")}},
        {QStringLiteral("eth0"),
         3,
         QStringLiteral("192.168.1.1"),
         {QStringLiteral("192.168.1.100")}},
        {QStringLiteral("ppp0"), 7, {}, {client}},
    });
    dns.applychoice(DnsChoice::Google, {});
    EXPECT_EQ(writes(), (QList<SimAdapterDns::Write>{{QStringLiteral("eth0"), kGoogleList},
                                                     {QStringLiteral("ppp0"), kGoogleList}}));

    // Restoring touches the local adapter only.
    sim.dns.clearWrites();
    // With the kind set to Dhcp, Restore writes an empty list to eth0 and leaves ppp0 alone.
    state.dns.localDnsKind = DnsKind::Dhcp;
    dns.applychoice(DnsChoice::Restore, {});
    EXPECT_EQ(writes(), (QList<SimAdapterDns::Write>{{QStringLiteral("eth0"), {}}}));
}

// What a confirmed choice wrote is told in the user's language; a choice that wrote nothing
// says nothing.
TEST_F(DnsFixture, TheUserIsToldWhatWasSetOrPutBack) {
    QStringList told;
    dns.onChanged = [&told](const QString& text) { told << text; };
    sim.dns.setHandSet(QStringLiteral("eth0"),
                       {QStringLiteral("1.1.1.1"), QStringLiteral("1.0.0.1")});
    dns.getlocaldns();
    // Neither a Restore before any change nor Keep produces text.
    dns.applychoice(DnsChoice::Restore, {});  // nothing changed in this run yet
    dns.applychoice(DnsChoice::Keep, {});
    EXPECT_TRUE(told.isEmpty());

    dns.applychoice(DnsChoice::Custom, QStringLiteral("9.9.9.9, 1.1.1.1"));
    // The first Restore names the captured static servers; the second, with the kind switched to
    // Dhcp, still writes and reports, so a Restore does not clear the run's changed state.
    dns.applychoice(DnsChoice::Restore, {});
    state.dns.localDnsKind = DnsKind::Dhcp;
    dns.applychoice(DnsChoice::Restore, {});
    EXPECT_EQ(told, QStringList({QStringLiteral("DNS 服务器已设为 9.9.9.9, 1.1.1.1（eth0）"),
                                 QStringLiteral("eth0 的 DNS 服务器已恢复原设置：1.1.1.1, 1.0.0.1"),
                                 QStringLiteral("eth0 的 DNS 服务器已恢复为系统原有设置")}));

    // English; with a link both adapters are named in one text.
    told.clear();
    state.ui.language = Language::English;
    linkUp();
    // ppp0 is given the link's client address so it is found as the dial-up adapter and named
    // beside eth0.
    sim.dns.setAdapters({
        {QStringLiteral("eth0"), 3, QStringLiteral("192.168.1.1"), {}},
        {QStringLiteral("ppp0"), 7, {}, {sim.ras.ipProjection(state.link.handle)->clientAddress}},
    });
    dns.applychoice(DnsChoice::Google, {});
    dns.applychoice(DnsChoice::Restore, {});
    EXPECT_EQ(told,
              QStringList({QStringLiteral("DNS servers set to 8.8.8.8, 8.8.4.4 (eth0, ppp0)"),
                           QStringLiteral("DNS servers of eth0 put back: the system's own")}));

    // A failing write says nothing; no route entry 0 (nothing written) says nothing either.
    told.clear();
    // A failing store produces no text; with route entry 0 cleared nothing is written, so no text
    // either.
    sim.dns.setFailing(true);
    dns.applychoice(DnsChoice::Google, {});
    EXPECT_TRUE(told.isEmpty());
    sim.dns.setFailing(false);
    routerlist[0].destination.clear();
    dns.applychoice(DnsChoice::Google, {});
    EXPECT_TRUE(told.isEmpty());
}

// applychoice swallows the failed write and leaves changed false, while getlocaldns lets DnsError
// reach the caller.
TEST_F(DnsFixture, FailuresAreSwallowedAndSkipTheRestOfThePair) {
    sim.dns.setFailing(true);
    EXPECT_NO_THROW(dns.applychoice(DnsChoice::Google, {}));
    EXPECT_FALSE(state.dns.changed);
    EXPECT_THROW(dns.getlocaldns(), DnsError);
}

}  // namespace
