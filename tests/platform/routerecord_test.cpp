/*
 * These tests cover the IPv4 text helpers and the route record format. parseIpv4 reads only four
 * decimal octets, each at most three digits. parseIpv4Mask accepts only masks whose ones run
 * unbroken from the top bit. routeRecords writes one line per Ipv4Route with seven space-separated
 * fields: destination, mask, next hop, interface index, type, protocol and metric.
 * parseRouteRecords reads the lines back and skips any line that is not whole and valid. RouteSet
 * matches routes on every field except type.
 */
#include "platform/routerecord.h"

#include <gtest/gtest.h>

#include "platform/ipv4.h"

using namespace zenrun;

TEST(Ipv4, OnlyFourDecimalOctetsRead) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> address;
    } cases[] = {
        {"192.168.1.1", 0xC0A80101u},
        {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"010.001.0.9", 0x0A010009u},
        {"", {}},
        {"1.2.3", {}},
        {"1.2.3.4.5", {}},
        {"1.2.3.4.", {}},
        {".1.2.3", {}},
        {"1..2.3", {}},
        {"1.2.3.256", {}},
        {"0001.2.3.4", {}},
        {" 1.2.3.4", {}},
        {"1.2.3.4 ", {}},
        {"+1.2.3.4", {}},
        {"1.2.3.x", {}},
        {"1.2.3.4\n", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseIpv4(QString::fromLatin1(c.text)), c.address) << c.text;
        // The QString and QLatin1StringView overloads must agree on every case.
        EXPECT_EQ(parseIpv4(QLatin1StringView(c.text)), c.address) << c.text;
    }
    // A fullwidth digit is a digit in Unicode but not in ASCII, and a trailing nul is an extra
    // character, so both are refused.
    EXPECT_EQ(parseIpv4(QStringLiteral("１.2.3.4")), std::nullopt) << "a wide digit";
    EXPECT_EQ(parseIpv4(QStringLiteral("1.2.3.4\u0000")), std::nullopt) << "a nul";
    EXPECT_EQ(ipv4Text(0xC0A80101u), QStringLiteral("192.168.1.1"));
}

TEST(Ipv4, MasksAreContiguousFromTheTop) {
    const struct {
        const char* text;
        bool mask;
    } cases[] = {
        {"255.255.255.0", true}, {"255.255.255.255", true}, {"0.0.0.0", true},
        {"128.0.0.0", true},     {"255.0.255.0", false},    {"0.0.0.255", false},
        {"255.255.255.254", true}, {"255.255.254.255", false}, {"255.255.255", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIpv4Mask(QString::fromLatin1(c.text)).has_value(), c.mask) << c.text;
}

namespace {
// Dereferences without checking, so it is used only on text known to parse.
std::uint32_t ip(const char* text) {
    return *parseIpv4(QLatin1StringView(text));
}
}  // namespace

TEST(RouteRecord, RoutesComeBackAsWritten) {
    // The third route shows that a negative interface index and metric are written as signed
    // decimals. 65540 shows an index above 16 bits survives the round trip. 231 is what
    // kZenrunRouteProtocol prints as.
    const std::vector<Ipv4Route> routes = {
        {ip("10.1.2.0"), ip("255.255.255.0"), ip("192.168.1.1"), 2, 1, kZenrunRouteProtocol, 100},
        {ip("203.0.113.7"), 0xFFFFFFFFu, ip("10.0.0.1"), 65540, 1, kZenrunRouteProtocol, 0},
        {0, 0, 0, -1, 2, 0, -5},
    };
    const QByteArray text = routeRecords(routes);
    EXPECT_EQ(text,
              "10.1.2.0 255.255.255.0 192.168.1.1 2 1 231 100\n"
              "203.0.113.7 255.255.255.255 10.0.0.1 65540 1 231 0\n"
              "0.0.0.0 0.0.0.0 0.0.0.0 -1 2 0 -5\n");
    const std::vector<Ipv4Route> back = parseRouteRecords(text);
    ASSERT_EQ(back.size(), routes.size());
    for (std::size_t i = 0; i < routes.size(); ++i) {
        // sameRoute leaves type out, so the type is compared separately to prove that it survives
        // too.
        EXPECT_TRUE(back[i].sameRoute(routes[i])) << i;
        EXPECT_EQ(back[i].type, routes[i].type) << i;
    }
}

// A line cut short by a kill, a stray word or a number that does not fit is skipped whole;
// the lines around it still count.
TEST(RouteRecord, OnlyWholeValidLinesAreRead) {
    // Tabs, repeated spaces and a trailing \r are accepted. Addresses written as plain integers,
    // an index with a sign, and a metric too large for its field make the whole line invalid.
    const struct {
        const char* line;
        bool read;
    } cases[] = {
        {"10.1.2.0 255.255.255.0 192.168.1.1 2 1 231 100", true},
        {"  10.1.2.0\t255.255.255.0  192.168.1.1 2 1 231 100 \r", true},
        {"10.1.2.0 255.255.255.0 192.168.1.1 2 1 231", false},
        {"10.1.2.0 255.255.255.0 192.168.1.1 2 1 231 100 7", false},
        {"10.1.2.0 255.0.255.0 192.168.1.1 2 1 231 100", false},
        {"10.1.2 255.255.255.0 192.168.1.1 2 1 231 100", false},
        {"167903744 4294967040 3232235777 2 1 231 100", false},
        {"10.1.2.0 255.255.255.0 192.168.1.1 2x 1 231 100", false},
        {"10.1.2.0 255.255.255.0 192.168.1.1 2 1 231 99999999999", false},
        {"10.1.2.0 255.255.255.0 192.168.1.1 +2 1 231 100", false},
        {"", false},
    };
    // Every case line is joined into one text, so the whole-text parse must keep exactly as many
    // lines as the cases marked true.
    QByteArray all;
    int expected = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(parseRouteRecord(c.line).has_value(), c.read) << c.line;
        all += QByteArray(c.line) + '\n';
        expected += c.read;
    }
    EXPECT_EQ(parseRouteRecords(all).size(), static_cast<std::size_t>(expected));
    EXPECT_EQ(parseRouteRecords(QByteArray("10.1.2.0 255.255.255.0 1.1.1.1 2 1 231 1")).size(), 1u)
        << "the last line needs no line break";
}

// The fields that tell routes apart for deletion, and only those: the type does not.
TEST(RouteRecord, SetsMatchRoutesByIdentity) {
    const Ipv4Route a{ip("10.1.2.0"), ip("255.255.255.0"), ip("192.168.1.1"), 2, 1, 231, 100};
    RouteSet set{a};
    Ipv4Route sameButType = a;
    sameButType.type = 3;
    EXPECT_EQ(set.count(sameButType), 1u);
    // The unary plus turns each captureless lambda into a plain function pointer, giving the
    // braced list one element type to iterate over.
    for (auto change : {+[](Ipv4Route& r) { ++r.destination; }, +[](Ipv4Route& r) { r.mask = ~0u; },
                        +[](Ipv4Route& r) { ++r.nextHop; }, +[](Ipv4Route& r) { ++r.ifIndex; },
                        +[](Ipv4Route& r) { ++r.protocol; }, +[](Ipv4Route& r) { ++r.metric; }}) {
        Ipv4Route other = a;
        change(other);
        EXPECT_EQ(set.count(other), 0u);
    }
}
