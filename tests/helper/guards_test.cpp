// What the helper takes from a caller, and the record it replays after a crash.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "helper/clientrecord.h"
#include "helper/guards.h"

using namespace zenrun;

namespace {
// Interface indexes for the LAN adapter and the tunnel. kTable puts the LAN network on kEth and
// one host peer on kPpp, so a route's gateway is checked against the network of the interface the
// route names.
constexpr int kEth = 2;
constexpr int kPpp = 7;
// Unless told otherwise, the route carries the helper's own protocol and type 1. The metric is
// always 100, and the cut-short line written in the append test stops inside that field.
Ipv4Route route(std::uint32_t dst, std::uint32_t mask, std::uint32_t hop, int ifIndex,
                int protocol = kZenrunRouteProtocol, int type = 1) {
    Ipv4Route r;
    r.destination = dst;
    r.mask = mask;
    r.nextHop = hop;
    r.ifIndex = ifIndex;
    r.protocol = protocol;
    r.type = type;
    r.metric = 100;
    return r;
}
// 192.168.1.0/24 on eth (the LAN), a default route through its router, a ppp peer route.
const std::vector<Ipv4Route> kTable = {
    route(0, 0, 0xC0A80101, kEth, 3), route(0xC0A80100, 0xFFFFFF00, 0, kEth, 2),
    route(0x0A400001, 0xFFFFFFFF, 0, kPpp, 2)};
}  // namespace

TEST(HelperGuards, RoutesOnlyOursThroughAConnectedGateway) {
    struct Case {
        const char* what;
        Ipv4Route r;
        bool taken;
    } cases[] = {
        {"through the LAN's router", route(0x0A630000, 0xFFFF0000, 0xC0A80101, kEth), true},
        {"on the tunnel, no gateway", route(0x0A630000, 0xFFFF0000, 0, kPpp), true},
        {"a gateway beyond the LAN", route(0x0A630000, 0xFFFF0000, 0x0AFA0001, kEth), false},
        {"the LAN's router named on the tunnel",
         route(0x0A630000, 0xFFFF0000, 0xC0A80101, kPpp), false},
        {"another program's protocol", route(0x0A630000, 0xFFFF0000, 0xC0A80101, kEth, 4), false},
        {"a blackhole", route(0x0A630000, 0xFFFF0000, 0xC0A80101, kEth, kZenrunRouteProtocol, 6),
         false},
        {"host bits outside the mask", route(0x0A630001, 0xFFFF0000, 0xC0A80101, kEth), false},
        {"a mask with holes", route(0x0A630000, 0xFF00FF00, 0xC0A80101, kEth), false},
        {"the default route", route(0, 0, 0xC0A80101, kEth), false},
        {"no interface", route(0x0A630000, 0xFFFF0000, 0xC0A80101, 0), false},
        {"an interface without a network", route(0x0A630000, 0xFFFF0000, 0, 9), false},
    };
    // routeToAdd returns empty text when it accepts a route, so isEmpty() matches the expected
    // outcome.
    for (const Case& c : cases)
        EXPECT_EQ(guard::routeToAdd(c.r, kTable).isEmpty(), c.taken) << c.what;
}

// Each guard returns empty text when the input is allowed and a reason otherwise.
TEST(HelperGuards, TextsThatWouldReachPppdOrTheResolver) {
    RasEntry e;
    e.phoneNumber = QStringLiteral("vpn1.example.net");
    EXPECT_TRUE(guard::entry(QStringLiteral("202612121"), e).isEmpty());
    EXPECT_FALSE(guard::entry(QStringLiteral("../x"), e).isEmpty());
    // A line break in the phone number is refused, so a second line cannot ride along to pppd.
    e.phoneNumber = QStringLiteral("1.2.3.4\nplugin /tmp/x.so");
    EXPECT_FALSE(guard::entry(QStringLiteral("202612121"), e).isEmpty());
    e.phoneNumber = QStringLiteral("1.2.3.4");
    // A 600-character device name is refused, even though every other field passes.
    e.deviceName = QString(600, QLatin1Char('x'));
    EXPECT_FALSE(guard::entry(QStringLiteral("202612121"), e).isEmpty()) << "over the text cap";
    // Backslashes, spaces and quotes pass in credentials; only the trailing line break in the next
    // call is refused.
    EXPECT_TRUE(guard::credentials(QStringLiteral("realm\\alice"), QStringLiteral("p \"q\"")).isEmpty());
    EXPECT_FALSE(guard::credentials(QStringLiteral("alice\n"), QStringLiteral("p")).isEmpty());

    for (const char* name : {"eth0", "ppp0", "enp0s31f6", "wlan0.1"})
        EXPECT_TRUE(guard::adapterName(QString::fromLatin1(name)).isEmpty()) << name;
    // Refused names cover empty, dot-only, path-like, spaced and colon names, plus an 18-character
    // one.
    for (const char* name : {"", ".", "..", "../eth0", "eth 0", "eth0:1", "averyveryverylong0"})
        EXPECT_FALSE(guard::adapterName(QString::fromLatin1(name)).isEmpty()) << name;
    EXPECT_TRUE(guard::dnsServers({QStringLiteral("1.1.1.1"), QStringLiteral("8.8.4.4")}).isEmpty());
    // An IPv6 address is refused, and so is a list of 65 servers, even though each one is a valid
    // IPv4 address.
    EXPECT_FALSE(guard::dnsServers({QStringLiteral("::1")}).isEmpty());
    EXPECT_FALSE(guard::dnsServers(QStringList(65, QStringLiteral("1.1.1.1"))).isEmpty());
    // A host name is refused where a literal address passes. A zero third argument is also
    // refused.
    EXPECT_FALSE(guard::echo(QStringLiteral("localhost"), 32, 64, 1000).isEmpty());
    EXPECT_FALSE(guard::echo(QStringLiteral("127.0.0.1"), 32, 0, 1000).isEmpty());
    EXPECT_TRUE(guard::echo(QStringLiteral("127.0.0.1"), 32, 64, 4000).isEmpty());
}

TEST(HelperGuards, EchoRateIsPerSecond) {
    guard::Rate rate(50);
    // The start time sits an hour past the clock's zero point, and every take is measured from it.
    const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    int taken = 0;
    // There are 80 calls, one each millisecond, but only the first 50 are granted within the same
    // second.
    for (int i = 0; i < 80; ++i) taken += rate.take(t0 + std::chrono::milliseconds(i));
    EXPECT_EQ(taken, 50);
    // At exactly 1000 ms after t0, a new second has begun and take succeeds again.
    EXPECT_TRUE(rate.take(t0 + std::chrono::milliseconds(1000)));
}

// A helper killed between its two writes still lists the routes it was adding; a reader
// skips what is not whole.
TEST(HelperRecord, PendingRoutesAndDnsOriginalsSurviveAndTornLinesAreSkipped) {
    QTemporaryDir dir;
    // The run directory does not exist in the fresh temporary directory, so save must create it
    // for the ASSERT to pass.
    const QString path = dir.path() + QStringLiteral("/run/helper.record");
    ChangeRecord record(path);
    ClientChanges& a = record.of(QStringLiteral(":1.7"));
    a.routes.push_back(route(0x0A630000, 0xFFFF0000, 0xC0A80101, kEth));
    a.dnsBefore[QStringLiteral("eth0")] = {QStringLiteral("192.168.1.1")};
    ClientChanges& b = record.of(QStringLiteral(":1.8"));
    // Client b ended cleanly with keepDns set, so its ppp0 originals are not among the leftovers,
    // and only eth0's remain.
    b.dnsBefore[QStringLiteral("ppp0")] = {};
    b.keepDns = true;  // ended cleanly: its DNS stays
    // Routes passed to save are the ones about to be added. They follow the clients' routes, which
    // puts the pending one at index 1 after load.
    ASSERT_TRUE(record.save({route(0x0A640000, 0xFFFF0000, 0xC0A80101, kEth)}));

    const ChangeRecord::Leftovers left = ChangeRecord(path).load();
    ASSERT_EQ(left.routes.size(), 2u);
    EXPECT_TRUE(left.routes[1].sameRoute(route(0x0A640000, 0xFFFF0000, 0xC0A80101, kEth)));
    EXPECT_EQ(left.dnsBefore.size(), 1u);
    EXPECT_EQ(left.dnsBefore.at(QStringLiteral("eth0")), QStringList{QStringLiteral("192.168.1.1")});

    // Every line here is unusable: a route with too few fields, one whose number does not fit 32
    // bits, and a dns line naming no servers. All three are skipped.
    const auto torn = ChangeRecord::parse("route 1 2 3\nroute 1 2 3 4 5 6 99999999999\ndns eth0\n");
    EXPECT_TRUE(torn.routes.empty());
    EXPECT_TRUE(torn.dnsBefore.empty());
}

// Routes about to be added go to the end of the record, which still lists the rest; one a
// kill cut short (no line break yet) is not read as some other route. A record never written
// whole yet is written whole by its first addition.
TEST(HelperRecord, AdditionsAreAppendedAndOneCutShortIsSkipped) {
    const Ipv4Route held = route(0x0A630000, 0xFFFF0000, 0xC0A80101, kEth);
    const Ipv4Route added = route(0x0A640000, 0xFFFF0000, 0xC0A80101, kEth);
    // append must leave a whole record both when the file already exists and when nothing was ever
    // saved.
    for (const bool savedFirst : {true, false}) {
        SCOPED_TRACE(savedFirst ? "saved first" : "never saved");
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/run/helper.record");
        ChangeRecord record(path);
        ClientChanges& a = record.of(QStringLiteral(":1.7"));
        a.routes.push_back(held);
        a.dnsBefore[QStringLiteral("eth0")] = {QStringLiteral("192.168.1.1")};
        if (savedFirst) {
            ASSERT_TRUE(record.save());
        }
        ASSERT_TRUE(record.append({added}));

        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Appended without a line break, as if the write was cut short. load must ignore it
        // instead of reading some other route from it.
        f.write("route 10.101.0.0 255.255.0.0 192.168.1.1 2 1 231 10");  // of "... 100\n"
        f.close();
        const ChangeRecord::Leftovers left = ChangeRecord(path).load();
        ASSERT_EQ(left.routes.size(), 2u);
        EXPECT_TRUE(left.routes[0].sameRoute(held));
        EXPECT_TRUE(left.routes[1].sameRoute(added));
        EXPECT_EQ(left.dnsBefore.size(), 1u);
    }
}

// The record holds routes in the route record form; one left by an earlier helper, with the
// addresses as plain numbers, still undoes its routes.
TEST(HelperRecord, WrittenInTheRouteFormAndEarlierRecordsStillRead) {
    // Leftovers are built from routes and DNS originals, here one route and no DNS.
    const ChangeRecord::Leftovers facts{{route(0x0A640000, 0xFFFF0000, 0xC0A80101, kEth)}, {}};
    const QByteArray text = ChangeRecord::serialize(facts);
    // serialize writes addresses as dotted quads.
    EXPECT_TRUE(text.startsWith("route 10.100.0.0 255.255.0.0 192.168.1.1 ")) << text.constData();
    // The plain-number form is still parsed into the same route, with interface index 2 matching
    // kEth.
    const auto earlier = ChangeRecord::parse("route 174325760 4294901760 3232235777 2 1 231 100\n");
    ASSERT_EQ(earlier.routes.size(), 1u);
    EXPECT_TRUE(earlier.routes[0].sameRoute(route(0x0A640000, 0xFFFF0000, 0xC0A80101, 2)));
}
