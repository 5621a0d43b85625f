// zenrun-helperd: the only process of Zenrun that runs as root. It serves the client over the
// system bus (DBUS_SYSTEM_BUS_ADDRESS where set) and ends after a minute without clients and
// links; bus activation starts it again.

#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "helper/helperservice.h"
#include "helper/polkit.h"
#include "helper/selflimits.h"
#include "helperapi/helperwire.h"
#include "platform/os/dialup/hostservices.h"
#include "platform/os/dialup/pppdras.h"
#include "platform/os/dialup/procservices.h"
#include "platform/os/net/hostdns.h"
#include "platform/os/net/linuxicmp.h"
#include "platform/os/net/netlinkiphelper.h"
#include "platform/qtclock.h"
#include "platform/regstore.h"

using namespace zenrun;

namespace {
constexpr int kDefaultIdleExitMs = 60000;

// SIGTERM (systemctl stop, the package's removal) and SIGINT reach the event loop through a
// socket pair, where the clean-up may do everything a handler may not.
int stopPipe[2] = {-1, -1};
void onStopSignal(int) {
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &c, 1);
}

HostedServices host(const QString& stateDir) {
    HostedServices h;
    h.clock = std::make_unique<QtClock>();
    h.routes = std::make_unique<NetlinkIpHelper>();
    const PppdRasPaths dialup = pppdRasPathsFromEnvironment();
    h.ras = std::make_unique<PppdRas>(*h.clock, dialup);
    h.dns = hostDns(*h.routes, stateDir);
    h.services = std::make_unique<ProcServices>(procServicesOptions(dialup));
    h.machine = std::make_unique<RegStore>(QString(), stateDir + QStringLiteral("/machine.reg"));
    auto icmp = std::make_unique<LinuxIcmp>();
    icmp->open(false);  // raw: the helper is there for users the datagram socket refuses
    h.icmp = std::move(icmp);
    return h;
}

bool failed(const QString& why) {
    if (why.isEmpty()) return false;
    std::fprintf(stderr, "zenrun-helperd: %s\n", qPrintable(why));
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    // What we make is root's alone unless made otherwise on purpose (a resolver file made anew
    // is 0644; one rewritten keeps its mode). Our systemd unit sets the same umask.
    ::umask(0077);
    // Any caller may send a message of megabytes (a long string, a large array) that is
    // refused at once. glibc would raise its mmap threshold to the size of the largest block
    // freed and keep later such blocks in the heap, where they stay for good: a fixed threshold
    // gives them back to the system when they are freed, so callers cannot grow this process.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    if (failed(selflimits::limitCapabilities())) return 1;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zenrun-helperd"));
    helperbus::registerTypes();

    QString stateDir = qEnvironmentVariable("ZENRUN_STATE_DIR");
    if (stateDir.isEmpty()) stateDir = QStringLiteral("/var/lib/zenrun");
    const PppdRasPaths dialup = pppdRasPathsFromEnvironment();
    for (const QString& folder : {stateDir, dialup.runDir})
        if (failed(selflimits::privateFolder(folder))) return 1;
    selflimits::PidFile pidFile;
    if (failed(pidFile.take(dialup.runDir + QStringLiteral("/zenrun-helperd.pid")))) return 1;
    bool ok = false;
    int idleMs = qEnvironmentVariableIntValue("ZENRUN_HELPER_IDLE_MS", &ok);
    if (!ok || idleMs <= 0) idleMs = kDefaultIdleExitMs;

    // Caught before anything is undone or changed: a stop that comes during the clean-up of
    // leftovers waits in the socket for the event loop.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stopPipe) != 0) {
        std::perror("zenrun-helperd: socketpair");
        return 1;
    }
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "zenrun-helperd: no system bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    HelperService service(host(stateDir), std::make_unique<PolkitCheck>(bus), bus,
                          dialup.runDir + QStringLiteral("/helper.record"), idleMs);
    service.cleanUpLeftovers();
    QSocketNotifier stopNotice(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotice, &QSocketNotifier::activated, &app, [&] {
        stopNotice.setEnabled(false);
        service.undoAll();
        QCoreApplication::quit();
    });
    if (!bus.registerObject(QString::fromLatin1(helperbus::kPath), &service)) {
        std::fprintf(stderr, "zenrun-helperd: cannot register the object\n");
        return 1;
    }
    if (!bus.registerService(QString::fromLatin1(helperbus::kService))) {
        std::fprintf(stderr, "zenrun-helperd: cannot own %s: %s\n", helperbus::kService,
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}
