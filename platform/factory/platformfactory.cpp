#include "platform/factory/platformfactory.h"

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <unistd.h>

#include "helperclient/helperdns.h"
#include "helperclient/helpericmp.h"
#include "helperclient/helperiphelper.h"
#include "helperclient/helperlink.h"
#include "helperclient/helperras.h"
#include "helperclient/helperregistry.h"
#include "helperclient/helperservices.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/dns.h"
#include "platform/factory/linuxsystemevents.h"
#include "platform/hotkeys.h"
#include "platform/http.h"
#include "platform/icmp.h"
#include "platform/iphelper.h"
#include "platform/nohotkeys.h"
#include "platform/notices.h"
#include "platform/os/desktop/linuxshell.h"
#include "platform/os/desktop/portalhotkeys.h"
#include "platform/os/desktop/qtdialogs.h"
#include "platform/os/desktop/qthttp.h"
#include "platform/os/desktop/x11hotkeys.h"
#include "platform/os/dialup/hostservices.h"
#include "platform/os/dialup/pppdras.h"
#include "platform/os/dialup/procservices.h"
#include "platform/os/net/hostdns.h"
#include "platform/os/net/linuxicmp.h"
#include "platform/os/net/netlinkiphelper.h"
#include "platform/qtclock.h"
#include "platform/ras.h"
#include "platform/registry.h"
#include "platform/regstore.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "platform/sim/demodata.h"
#include "platform/systemevents.h"

namespace zenrun {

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

// The ICMP socket this user may open without rights, where net.ipv4.ping_group_range lets
// it; else null.
std::unique_ptr<Icmp> datagramIcmp() {
    auto socket = std::make_unique<LinuxIcmp>();
    if (socket->open(true) && socket->mode() == LinuxIcmp::Mode::Datagram) return socket;
    return nullptr;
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
    p.icmp = std::make_unique<HelperIcmp>(link, datagramIcmp());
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
        p->ipHelper = makeDemoIpHelper();
        p->icmp = makeDemoIcmp(options.demoData);
        p->ras = makeDemoRas(*p->clock);
        p->dns = makeDemoDns(*p->ras);
        p->services = makeDemoServices();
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
