#include "platform/sim/simicmp.h"

#include <gtest/gtest.h>

using namespace zenrun;

// The simulated network answers each address as set, whatever its form: IPv4 addresses are
// held by number, and a text that is not an address's usual form stays a text of its own.
TEST(SimIcmp, EachAddressAnswersAsSetWhateverItsForm) {
    SimIcmp icmp;
    struct Case {
        const char* address;
        int rtt;  // -1: silent
    };
    const Case cases[] = {
        {"10.0.0.1", 30},  {"010.0.0.1", 70}, {"10.0.0.01", 80},  {"255.255.255.255", 5},
        {"256.0.0.1", 60}, {"10.0.0", 40},    {"10.0.0.1.2", 45}, {"line.example", 90},
        {"::1", 12},       {"0.0.0.0", 1},    {"10..0.1", 2},     {"1.2.3.4 ", 3},
    };
    for (const Case& c : cases) icmp.setRtt(QString::fromLatin1(c.address), c.rtt);
    icmp.setRtt(QStringLiteral("10.0.0.1") + QChar(u'\0') + QStringLiteral("x"), 99);
    icmp.setSilent(QStringLiteral("10.9.9.9"));
    icmp.setUnusable(QStringLiteral("10.9.9.8"));
    for (const Case& c : cases) {
        const EchoReply r = icmp.echo(QString::fromLatin1(c.address), 32, 64, 1000);
        EXPECT_EQ(r.status, EchoReply::Answered) << c.address;
        EXPECT_EQ(r.rttMs, c.rtt) << c.address;
    }
    EXPECT_EQ(icmp.echo(QStringLiteral("10.9.9.9"), 32, 64, 1000).status, EchoReply::NoAnswer);
    EXPECT_EQ(icmp.echo(QStringLiteral("10.0.0.2"), 32, 64, 1000).status, EchoReply::NoAnswer);
    EXPECT_NE(icmp.echo(QStringLiteral("10.9.9.8"), 32, 64, 1000).status, EchoReply::Answered);
    EXPECT_EQ(
        icmp.echo(QStringLiteral("10.0.0.1") + QChar(u'\0') + QStringLiteral("x"), 32, 64, 1000)
            .rttMs,
        99);
    EXPECT_EQ(icmp.requests().size(), std::size(cases) + 4);

    // Without recording (the demo's long runs) the answers are the same and nothing piles up.
    icmp.setRecording(false);
    EXPECT_EQ(icmp.echo(QStringLiteral("10.0.0.1"), 32, 64, 1000).rttMs, 30);
    EXPECT_EQ(icmp.requests().size(), std::size(cases) + 4);
}
