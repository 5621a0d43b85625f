#include "platform/sim/demodata.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/ras.h"
#include "platform/sim/simadapterdns.h"
#include "platform/sim/simicmp.h"
#include "platform/sim/simiphelper.h"
#include "platform/sim/simservices.h"

namespace zenrun {

// The demo must not change the host: its routes live in memory, behind a home router.
std::unique_ptr<IpHelper> makeDemoIpHelper() {
    auto sim = std::make_unique<SimIpHelper>();
    constexpr std::uint32_t lan = 0xC0A80100;  // 192.168.1.0/24 on interface 2
    sim->setRoutes({{0, 0, lan | 1, 2, 1, 3, 100}, {lan, 0xFFFFFF00, 0, 2, 1, 2, 100}});
    sim->setNeighbour(lan | 1, 2);
    return sim;
}

// The demo's L2TP daemon: a repair finds it, ends it and sees it come back.
std::unique_ptr<Services> makeDemoServices() {
    auto sim = std::make_unique<SimServices>();
    const Services::DialUpHost host = sim->dialUpHost();
    const QString cmd = QStringLiteral("xl2tpd -c ") + host.marker;
    sim->addProcess(412, QStringLiteral("xl2tpd"), cmd);
    sim->setServiceProcess(host.services.value(0), 413, QStringLiteral("xl2tpd"), cmd);
    return sim;
}

// The demo's home network: one wired adapter behind the router of makeDemoIpHelper, on DHCP,
// and the tunnel of a demo link while it is up.
std::unique_ptr<AdapterDns> makeDemoDns(Ras& ras) {
    auto sim = std::make_unique<SimAdapterDns>();
    sim->followLinks(ras);
    sim->setAdapters({{QStringLiteral("lo"), 1, {}, {QStringLiteral("127.0.0.1")}},
                      {QStringLiteral("eth0"),
                       2,
                       QStringLiteral("192.168.1.1"),
                       {QStringLiteral("192.168.1.100")}}});
    sim->setLease(QStringLiteral("eth0"), {QStringLiteral("192.168.1.1")});
    return sim;
}

// The demo's lines answer pings after the delay the back-end's data file gives each address
// ("delay" in ms, -1 for a line that never answers), in real time, so a speed test takes as
// long as it would on a network.
std::unique_ptr<Icmp> makeDemoIcmp(QString dataFile) {
    auto sim = std::make_unique<SimIcmp>();
    sim->setRealTime(true);
    sim->setRecording(false);
    // Beside the build folder, or where an install puts it.
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString& at : {bin + QStringLiteral("/../server/demo/demo.json"),
                              bin + QStringLiteral("/../share/zenrun/demo.json")})
        if (dataFile.isEmpty() && QFile::exists(at)) dataFile = at;
    // The far end of a simulated link (every demo link has the same): answers a little
    // slower than a line and not quite evenly, with a loss now and then, for an hour.
    QList<int> tunnel;
    for (int i = 0; i < 3600; ++i)
        tunnel << (i % 53 == 20 ? -1 : i % 17 == 5 ? 52 : 37 + (i * 5) % 4);
    sim->script(QStringLiteral("10.8.0.1"), tunnel);
    sim->setRtt(QStringLiteral("10.8.0.1"), 40);
    QFile f(dataFile);
    if (!f.open(QIODevice::ReadOnly)) return sim;
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    for (const QJsonValue& area : root.value(QStringLiteral("areas")).toArray()) {
        for (const QJsonValue& v : area.toObject().value(QStringLiteral("lines")).toArray()) {
            const QJsonObject line = v.toObject();
            const QString address = line.value(QStringLiteral("address")).toString();
            const QJsonValue delay = line.value(QStringLiteral("delay"));
            if (address.isEmpty() || !delay.isDouble()) continue;
            sim->setRtt(address, delay.toInt());
        }
    }
    return sim;
}

std::unique_ptr<SimRas> makeDemoRas(Clock& clock) {
    auto ras = std::make_unique<SimRas>(clock);
    // 厦门电信: the account is refused; 济南移动: never gets past dialling (the 13 s check
    // gives up); 东京: drops a minute after it came up.
    ras->setScriptFor(QStringLiteral("127.0.1.6"),
                      SimRas::failsWith(rascode::kAuthenticationFailure));
    ras->setScriptFor(QStringLiteral("127.0.1.9"), SimRas::staysDialling());
    SimRas::Script drops = SimRas::connectsAfter();
    drops.push_back({60000, kRasDisconnected});
    ras->setScriptFor(QStringLiteral("127.0.1.11"), drops);
    ras->growTraffic(1000);
    return ras;
}

}  // namespace zenrun
