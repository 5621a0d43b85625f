#include "platform/platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/dns.h"
#include "platform/hotkeys.h"
#include "platform/http.h"
#include "platform/icmp.h"
#include "platform/iphelper.h"
#include "platform/helper/helperdns.h"
#include "platform/helper/helpericmp.h"
#include "platform/helper/helperiphelper.h"
#include "platform/helper/helperlink.h"
#include "platform/helper/helperras.h"
#include "platform/helper/helperregistry.h"
#include "platform/helper/helperservices.h"
#include "platform/linux/hostservices.h"
#include "platform/linux/linuxicmp.h"
#include "platform/linux/linuxshell.h"
#include "platform/linux/linuxsystemevents.h"
#include "platform/linux/netlinkiphelper.h"
#include "platform/linux/pppdras.h"
#include "platform/linux/procservices.h"
#include "platform/linux/qtclock.h"
#include "platform/linux/qtdialogs.h"
#include "platform/linux/qthttp.h"
#include "platform/linux/portalhotkeys.h"
#include "platform/linux/x11hotkeys.h"
#include "platform/nohotkeys.h"
#include "platform/notices.h"
#include "platform/ras.h"
#include "platform/registry.h"
#include "platform/regstore.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "platform/systemevents.h"
#include "platform/sim/simadapterdns.h"
#include "platform/sim/simicmp.h"
#include "platform/sim/simiphelper.h"
#include "platform/sim/simras.h"
#include "platform/sim/simservices.h"

namespace zenrun {

Platform::Platform() : notices(std::make_shared<ServiceNotices>()) {}
Platform::~Platform() = default;

PlatformOptions platformOptionsFromEnvironment() {
    PlatformOptions o;
    if (qEnvironmentVariable("ZENRUN_MODE") == QLatin1String("demo")) o.mode = PlatformMode::Demo;
    o.stateDir = qEnvironmentVariable("ZENRUN_STATE_DIR");
    o.demoData = qEnvironmentVariable("ZENRUN_DEMO_DATA");
    // Root may do the privileged work itself; anyone else asks the helper. ZENRUN_HELPER
    // ("1" or "0") decides instead, for tests and for a root that wants the split too.
    const QString helper = qEnvironmentVariable("ZENRUN_HELPER");
    o.useHelper = helper.isEmpty() ? ::geteuid() != 0 : helper == QLatin1String("1");
    if (o.mode == PlatformMode::Demo && o.stateDir.isEmpty())
        o.stateDir = QDir::tempPath() + QStringLiteral("/zenrun-demo");
    return o;
}

namespace {
// The demo must not change the host: its routes live in memory, behind a home router.
std::unique_ptr<IpHelper> demoIpHelper() {
    auto sim = std::make_unique<SimIpHelper>();
    constexpr std::uint32_t lan = 0xC0A80100;  // 192.168.1.0/24 on interface 2
    sim->setRoutes({{0, 0, lan | 1, 2, 1, 3, 100}, {lan, 0xFFFFFF00, 0, 2, 1, 2, 100}});
    sim->setNeighbour(lan | 1, 2);
    return sim;
}

// The demo's L2TP daemon: a repair finds it, ends it and sees it come back.
std::unique_ptr<Services> demoServices() {
    auto sim = std::make_unique<SimServices>();
    const Services::DialUpHost host = sim->dialUpHost();
    const QString cmd = QStringLiteral("xl2tpd -c ") + host.marker;
    sim->addProcess(412, QStringLiteral("xl2tpd"), cmd);
    sim->setServiceProcess(host.services.value(0), 413, QStringLiteral("xl2tpd"), cmd);
    return sim;
}

// The demo's home network: one wired adapter behind the router of demoIpHelper, on DHCP,
// and the tunnel of a demo link while it is up.
std::unique_ptr<AdapterDns> demoDns(Ras& ras) {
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
std::unique_ptr<Icmp> demoIcmp(QString dataFile) {
    auto sim = std::make_unique<SimIcmp>();
    sim->setRealTime(true);
    sim->setRecording(false);
    // Beside the build folder, or where an install puts it.
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString& at : {bin + QStringLiteral("/../server/demo/demo.json"),
                              bin + QStringLiteral("/../share/zenrun/demo.json")})
        if (dataFile.isEmpty() && QFile::exists(at)) dataFile = at;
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

// A Wayland session keys through the desktop portal: an X11 grab there (through XWayland)
// fires only while one of XWayland's windows has the focus. On X the grab is the way.
std::unique_ptr<HotKeys> desktopHotKeys() {
    const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
                         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland) {
        if (auto portal = PortalHotKeys::open(QDBusConnection::sessionBus())) return portal;
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11HotKeys>();
    return std::make_unique<NoHotKeys>();
}

QString userConfigDir() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/zenrun");
}

// As the desktop user: everything privileged is asked of zenrun-helperd; the client's own
// state, the machine hive's values of the client included, lives in the user's folder.
void fillFromHelper(Platform& p) {
    p.helper = std::make_unique<HelperLink>(QDBusConnection::systemBus(), p.notices);
    const HelperLink& link = *p.helper;
    p.notices->probe = [&link] { return link.probe(); };
    p.stateDir = userConfigDir();
    p.registry = std::make_unique<HelperRegistry>(
        link, std::make_unique<RegStore>(p.stateDir + QStringLiteral("/user.reg"),
                                         p.stateDir + QStringLiteral("/machine.reg")));
    p.ipHelper = std::make_unique<HelperIpHelper>(link);
    p.icmp = std::make_unique<HelperIcmp>(link);
    p.ras = std::make_unique<HelperRas>(link);
    p.services = std::make_unique<HelperServices>(
        link, std::make_unique<ProcServices>(procServicesOptions(pppdRasPathsFromEnvironment())));
    p.dns = std::make_unique<HelperDns>(link);
}
}  // namespace

std::unique_ptr<Platform> makePlatform(const PlatformOptions& options) {
    auto p = std::make_unique<Platform>();
    p->clock = std::make_unique<QtClock>();
    p->dialogs = std::make_unique<QtDialogs>();
    p->hotkeys = desktopHotKeys();
    p->shell = options.mode == PlatformMode::Demo
                   ? std::make_unique<LinuxShell>(options.stateDir + QStringLiteral("/home"))
                   : std::make_unique<LinuxShell>();
    p->http = std::make_unique<QtHttp>();
    // The demo's link is simulated, but the computer it runs on still sleeps and roams.
    p->systemEvents = std::make_unique<LinuxSystemEvents>(QDBusConnection::systemBus());
    if (options.mode == PlatformMode::Demo) {
        p->stateDir = options.stateDir;
        p->ipHelper = demoIpHelper();
        p->icmp = demoIcmp(options.demoData);
        p->ras = makeDemoRas(*p->clock);
        p->dns = demoDns(*p->ras);
        p->services = demoServices();
        p->registry = std::make_unique<RegStore>(options.stateDir + QStringLiteral("/user.reg"),
                                                 options.stateDir + QStringLiteral("/machine.reg"));
    } else if (options.useHelper) {
        fillFromHelper(*p);
    } else {
        p->ipHelper = std::make_unique<NetlinkIpHelper>();
        p->icmp = std::make_unique<LinuxIcmp>();
        p->stateDir =
            options.stateDir.isEmpty() ? QStringLiteral("/var/lib/zenrun") : options.stateDir;
        p->registry = std::make_unique<RegStore>(userConfigDir() + QStringLiteral("/user.reg"),
                                                 p->stateDir + QStringLiteral("/machine.reg"));
        const PppdRasPaths dialup = pppdRasPathsFromEnvironment();
        // A run that was killed may have left a password in the phonebook and a link up.
        auto ras = std::make_unique<PppdRas>(*p->clock, dialup);
        ras->cleanupLeftovers();
        p->ras = std::move(ras);
        p->services = std::make_unique<ProcServices>(procServicesOptions(dialup));
        p->dns = hostDns(*p->ipHelper, p->stateDir);
    }
    return p;
}

}  // namespace zenrun
