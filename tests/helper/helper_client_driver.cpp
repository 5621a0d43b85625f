// The client's helper-backed platform, driven the way the connect and disconnect logic drives
// it, for the helper's end-to-end tests. It is started as an unprivileged user on the tests'
// private system bus; everything privileged goes through zenrun-helperd.
//
//   helper_client_driver cycle pptp|l2tp GATEWAY   routes in, entry, dial, up, counters,
//                                                  hang-up, routes out, entry deleted
//   helper_client_driver hold pptp|l2tp GATEWAY    the same up to the link, then waits to be
//                                                  killed (markers say how far it got)
//   helper_client_driver denied GATEWAY            every change refused: prints what the user
//                                                  reads
//   helper_client_driver dns ADAPTER SERVER...     sets the adapter's servers (no server: puts
//                                                  them back), then waits
//   helper_client_driver echo ADDRESS COUNT        COUNT echoes at once; prints how they went
//   helper_client_driver listen                    waits, printing what the user is told
//   helper_client_driver stalled ADAPTER SERVER    against a helper that does not answer: a
//                                                  read, a DNS change and a hang-up, timed
//   helper_client_driver cancel ADAPTER SERVER     a DNS change whose wait is cancelled after a
//                                                  second (Disconnect), then a read; waits
//   helper_client_driver preflight                 whether PPTP and L2TP dials can start
//
// Markers on standard output, one a line: "@ routes N", "@ entry", "@ dialled", "@ up",
// "@ down", "@ text TEXT", "@ relayed 0|1", "@ echo answered N noanswer N failed N",
// "@ notice TEXT", "@ dns set after MS", "@ STEP MS" (stalled), "@ cancelled after MS",
// "@ answers after MS", "@ waited", "@ preflight pptp|l2tp CODE REASON TEXT",
// "@ connected after MS" (cycle: from the first route to the link up).
// Exit status 0 when the scenario went as its name says, 1 otherwise.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>

#include "platform/clock.h"
#include "platform/dns.h"
#include "helperclient/helpericmp.h"
#include "helperclient/helperlink.h"
#include "platform/icmp.h"
#include "platform/iphelper.h"
#include "platform/ipv4.h"
#include "platform/notices.h"
#include "platform/factory/platformfactory.h"
#include "platform/ras.h"

using namespace zenrun;

namespace {
void mark(const QString& line) {
    std::printf("@ %s\n", qPrintable(line));
    std::fflush(stdout);
}

bool parseQuad(const QString& s, std::uint32_t& out) {
    const auto address = parseIpv4(s);
    if (address) out = *address;
    return address.has_value();
}

// The routes a route mode lists: three networks through the LAN's gateway.
std::vector<Ipv4Route> modeRoutes(IpHelper& ip, std::uint32_t gateway) {
    const auto ifIndex = ip.interfaceFor(gateway);
    if (!ifIndex) return {};
    std::vector<Ipv4Route> routes;
    for (std::uint32_t net : {0x0A630000u, 0x0A640000u, 0x0A650000u}) {
        Ipv4Route r;
        r.destination = net;
        r.mask = 0xFFFF0000;
        r.nextHop = gateway;
        r.ifIndex = *ifIndex;
        r.protocol = kZenrunRouteProtocol;
        r.metric = 100;
        routes.push_back(r);
    }
    return routes;
}

void fillEntry(Ras& ras, bool l2tp) {
    ras.pppDefault();
    RasEntry& e = ras.entry();
    e.vpn = true;
    e.deviceType = QStringLiteral("vpn");
    e.deviceName = l2tp ? QStringLiteral("WAN Miniport (L2TP)") : QStringLiteral("WAN Miniport (PPTP)");
    e.strategy = l2tp ? VpnStrategy::L2tpOnly : VpnStrategy::PptpFirst;
    e.phoneNumber = QStringLiteral("127.0.0.9");
    for (auto o : {kSwCompression, kCustom, kRequireDataEncryption, kRequireEncryptedPw,
                   kRequireMsChap2, kRequirePap, kRequireChap, kRequireMsChap})
        e.set(o);
}

bool waitFor(Platform& p, const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        p.clock->waitms(20);
    }
    return true;
}

// Routes in, entry, dial; true when the link came up.
bool connectUp(Platform& p, bool l2tp, std::uint32_t gateway, int& handle,
               std::vector<Ipv4Route>& added) {
    added = modeRoutes(*p.ipHelper, gateway);
    const std::vector<int> results = p.ipHelper->addRoutes(added);
    int n = 0;
    for (int r : results) n += r == 0;
    mark(QStringLiteral("routes %1").arg(n));
    Ras& ras = *p.ras;
    fillEntry(ras, l2tp);
    const QString name = QStringLiteral("20261212") + (l2tp ? QStringLiteral("2") : QStringLiteral("1"));
    if (ras.putAllEntryProps(name) != 0) {
        mark(QStringLiteral("text ") + ras.statusStr());
        return false;
    }
    ras.setDialCredentials(QStringLiteral("vazevezoz05\\alice"), QStringLiteral("s3cret"));
    if (ras.putDialProps(name) != 0) {
        mark(QStringLiteral("text ") + ras.statusStr());
        return false;
    }
    mark(QStringLiteral("entry"));
    ras.setEntryName(name);
    if (ras.getDialParams() != 0 || ras.connectEx(handle) != 0) {
        mark(QStringLiteral("text ") + ras.statusStr());
        return false;
    }
    mark(QStringLiteral("dialled"));
    if (!waitFor(p, [&] { return ras.connectState() == kRasConnected; }, 20000)) return false;
    mark(QStringLiteral("up"));
    return true;
}

int cycle(Platform& p, bool l2tp, std::uint32_t gateway) {
    int handle = 0;
    std::vector<Ipv4Route> added;
    QElapsedTimer t;
    t.start();
    if (!connectUp(p, l2tp, gateway, handle, added)) return 1;
    mark(QStringLiteral("connected after %1").arg(t.elapsed()));
    Ras& ras = *p.ras;
    ras.currentStatusEx(handle);
    ras.watch(1, handle);
    ras.resetPerfStats();
    const auto projection = ras.ipProjection(handle);
    mark(QStringLiteral("projection ") + (projection ? projection->interfaceName : QString()));
    ras.disconnectEx(handle);
    for (int r : p.ipHelper->deleteRoutes(added))
        if (r != 0) return 1;
    if (ras.deletePhonebook() != 0) return 1;
    mark(QStringLiteral("down"));
    return projection ? 0 : 1;
}

int hold(Platform& p, bool l2tp, std::uint32_t gateway) {
    int handle = 0;
    std::vector<Ipv4Route> added;
    if (!connectUp(p, l2tp, gateway, handle, added)) return 1;
    for (;;) p.clock->waitms(1000);
}

int denied(Platform& p, std::uint32_t gateway) {
    const auto routes = modeRoutes(*p.ipHelper, gateway);
    for (int r : p.ipHelper->addRoutes(routes))
        if (r == 0) return 1;
    Ras& ras = *p.ras;
    fillEntry(ras, false);
    // The entry goes to the helper with its credentials: that is where the system says no.
    const QString name = QStringLiteral("202612121");
    int code = ras.putAllEntryProps(name);
    ras.setDialCredentials(QStringLiteral("vazevezoz05\\alice"), QStringLiteral("s3cret"));
    if (code == 0) code = ras.putDialProps(name);
    mark(QStringLiteral("code %1").arg(code));
    mark(QStringLiteral("text ") + ras.statusStr());
    try {
        p.dns->setNameServers(QStringLiteral("zr0"), {QStringLiteral("10.200.0.53")});
        return 1;
    } catch (const DnsError& e) {
        mark(QStringLiteral("dns ") + QString::fromStdString(e.what()));
    }
    return code == rascode::kNotAuthorized ? 0 : 1;
}

int echo(Platform& p, const QString& address, int count) {
    auto* icmp = dynamic_cast<HelperIcmp*>(p.icmp.get());
    mark(QStringLiteral("relayed %1").arg(icmp && icmp->relayed() ? 1 : 0));
    QThreadPool pool;
    pool.setMaxThreadCount(count);
    std::atomic<int> answered{0}, none{0}, failed{0};
    for (int i = 0; i < count; ++i)
        pool.start([&] {
            const EchoReply r = p.icmp->echo(address, 32, 64, 2000);
            (r.status == EchoReply::Answered ? answered
             : r.status == EchoReply::NoAnswer ? none
                                               : failed)++;
        });
    pool.waitForDone();
    mark(QStringLiteral("echo answered %1 noanswer %2 failed %3")
             .arg(answered.load())
             .arg(none.load())
             .arg(failed.load()));
    return answered > 0 ? 0 : 1;
}

int stalled(Platform& p, const QString& adapter, const QString& server) {
    QElapsedTimer t;
    t.start();
    const bool answered = p.notices->probe();
    mark(QStringLiteral("probe %1").arg(t.restart()));
    try {
        p.dns->setNameServers(adapter, {server});
        return 1;
    } catch (const DnsError&) {
    }
    mark(QStringLiteral("dns %1").arg(t.restart()));
    p.ras->disconnectEx(1, 10000, 50);
    mark(QStringLiteral("hangup %1").arg(t.restart()));
    return answered ? 1 : 0;
}

int cancel(Platform& p, const QString& adapter, const QString& server) {
    QTimer::singleShot(1000, [&p] { p.helper->cancelWaits(); });
    QElapsedTimer t;
    t.start();
    try {
        p.dns->setNameServers(adapter, {server});
        return 1;
    } catch (const DnsError&) {
        mark(QStringLiteral("cancelled after %1").arg(t.restart()));
    }
    if (!p.notices->probe()) return 1;
    mark(QStringLiteral("answers after %1").arg(t.restart()));
    // Past the moment polkit answers the question the cancelled call had raised.
    p.clock->waitms(9000);
    mark(QStringLiteral("waited"));
    for (;;) p.clock->waitms(1000);
}

// The dial's preflight, asked of the helper before anything is prepared for a dial.
int preflight(Platform& p) {
    int failed = 0;
    for (const bool l2tp : {false, true}) {
        const int code = p.ras->checkDialUp(l2tp);
        mark(QStringLiteral("preflight %1 %2 %3 %4")
                 .arg(l2tp ? QStringLiteral("l2tp") : QStringLiteral("pptp"))
                 .arg(code)
                 .arg(static_cast<int>(p.ras->statusReason()))
                 .arg(code == 0 ? QString() : p.ras->statusStr()));
        failed += code != 0;
    }
    return failed == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    PlatformOptions options;
    options.useHelper = true;
    auto platform = makePlatform(options);
    platform->notices->show = [](const QString& text) { mark(QStringLiteral("notice ") + text); };
    const QString what = args.value(0);
    std::uint32_t gateway = 0;
    if (what == QLatin1String("cycle") || what == QLatin1String("hold")) {
        if (!parseQuad(args.value(2), gateway)) return 2;
        const bool l2tp = args.value(1) == QLatin1String("l2tp");
        return what == QLatin1String("cycle") ? cycle(*platform, l2tp, gateway)
                                              : hold(*platform, l2tp, gateway);
    }
    if (what == QLatin1String("denied")) {
        if (!parseQuad(args.value(1), gateway)) return 2;
        return denied(*platform, gateway);
    }
    if (what == QLatin1String("dns")) {
        QElapsedTimer t;
        t.start();
        platform->dns->setNameServers(args.value(1), args.mid(2));
        mark(QStringLiteral("dns set after %1").arg(t.elapsed()));
        for (;;) platform->clock->waitms(1000);
    }
    if (what == QLatin1String("listen"))
        for (;;) platform->clock->waitms(1000);
    if (what == QLatin1String("echo")) return echo(*platform, args.value(1), args.value(2).toInt());
    if (what == QLatin1String("stalled")) return stalled(*platform, args.value(1), args.value(2));
    if (what == QLatin1String("cancel")) return cancel(*platform, args.value(1), args.value(2));
    if (what == QLatin1String("preflight")) return preflight(*platform);
    return 2;
}
