// Measures the waits of the connection logic on the real event loop (QtClock):
//  - the longest gap between event-loop turns while a hang-up waits out its 3 s and while
//    the service repair waits its 1 s + 10 s (goal: 50 ms at most),
//  - the processor time waitms(10000) uses (goal: 5 % of one core at most),
//  - the time from a link drop to the redial's dial start through the link report (goal: 5 s).
// The dial-up service and the processes are simulated; the clock, timers and event loop are
// the real ones. Prints one line per figure.
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "core/state/clientstate.h"
#include "lines/linetestdata.h"
#include "loopgap.h"
#include "netcfg/routes.h"
#include "platform/platform.h"
#include "platform/qtclock.h"
#include "platform/regstore.h"
#include "platform/sim/simdialogs.h"
#include "platform/sim/simhttp.h"
#include "platform/sim/simiphelper.h"
#include "platform/sim/simras.h"
#include "platform/sim/simservices.h"
#include "ui/mainwindow.h"
#include "vpn/connect.h"
#include "vpn/dialmonitor.h"
#include "vpn/disconnect.h"
#include "vpn/l2tp.h"
#include "vpn/repair.h"

using namespace zenrun;
using zenrun::bench::cpuSeconds;
using zenrun::bench::longestGapMs;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    Platform p;
    p.clock = std::make_unique<QtClock>();
    p.dialogs = std::make_unique<SimDialogs>();
    p.registry = std::make_unique<RegStore>();
    p.http = std::make_unique<SimHttp>();
    auto* ip = new SimIpHelper;
    p.ipHelper.reset(ip);
    ip->setRoutes({{0, 0, 0xC0A80101, 2, 1, 3, 100}});
    ip->setNeighbour(0xC0A80101, 2);
    auto* ras = new SimRas(*p.clock);
    p.ras.reset(ras);
    auto* services = new SimServices;
    p.services.reset(services);

    ClientState s;
    s.account.userName = QStringLiteral("alice");
    s.account.password = QStringLiteral("secret");
    s.options.redialEnabled = true;
    s.lines.book =
        LineBook::parse(QStringLiteral("[a]\n") + testing::lineentry(QStringLiteral("l"),
                                                                     QStringLiteral("10.9.0.1"),
                                                                     QStringLiteral("98%,1,1")));
    MainWindow form(*p.clock);
    form.areaCombo->addItem(QStringLiteral("a"));
    form.lineCombo->addItem(QStringLiteral("l"));
    Routes routes(
        s.account, s.ui, s.lines, s.link, *ip,
        {form.routeModeCombo, form.routeListCombo, form.loadRoutesButton, form.deleteRoutesButton},
        dir.path() + QStringLiteral("/routes.journal"));
    ServiceRepair repair(*p.registry, *services, *p.clock, [] { return false; });
    Disconnect disconnect(s.ui, s.link, *ras, routes, form);
    L2tpPreparation l2tp(s.ui, *p.registry, *p.dialogs, form, repair);
    Connect connect(s.account, s.codes, s.ui, s.lines, s.link, s.options, p, form, routes,
                    disconnect, l2tp, [] { return LineNode{}; });
    DialMonitor monitor(s.ui, s.link, s.options, *ras, *p.dialogs, routes, form, disconnect,
                        [&] { connect.onConnectClicked(); });
    monitor.wire();

    auto settle = [&](int ms) { p.clock->waitms(ms); };

    // Hang-up of a link that does not end: the wait runs out its 3 s.
    ras->setScript(SimRas::connectsAfter(200));
    connect.onConnectClicked();
    settle(1500);
    ras->setHangUpIgnored(true);
    QElapsedTimer took;
    took.start();
    const double hangGap = longestGapMs([&] { disconnect.onDisconnectClicked(); });
    std::printf("hang-up wait: %.0f ms, longest event-loop gap %.2f ms\n",
                static_cast<double>(took.elapsed()), hangGap);
    ras->setHangUpIgnored(false);

    // The repair with a host to end: 1 s between the two start requests, then 10 s.
    services->addProcess(77, QStringLiteral("xl2tpd"), services->dialUpHost().marker);
    took.restart();
    const double repairGap = longestGapMs([&] { repair.repairrasservice(); });
    std::printf("repair waits: %.0f ms, longest event-loop gap %.2f ms\n",
                static_cast<double>(took.elapsed()), repairGap);

    // Processor time of waitms(10000).
    const double before = cpuSeconds();
    took.restart();
    repair.waitms(10000);
    const double cpu = cpuSeconds() - before;
    std::printf("waitms(10000): %.0f ms wall, %.1f ms CPU (%.2f %% of one core)\n",
                static_cast<double>(took.elapsed()), cpu * 1000,
                cpu * 100 / (static_cast<double>(took.elapsed()) / 1000));

    // Link drop to the redial's dial start, through the link report.
    connect.onConnectClicked();
    settle(1500);
    if (!s.link.connected) {
        std::printf("the link did not come up\n");
        return 1;
    }
    const int calls = static_cast<int>(ras->calls().size());
    took.restart();
    qint64 redialAt = -1;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (int i = calls; i < ras->calls().size(); ++i)
            if (ras->calls()[i].startsWith(QLatin1String("connectEx")) && redialAt < 0)
                redialAt = took.nsecsElapsed();
    });
    watch.start();
    ras->dropLink(s.link.handle);
    for (int i = calls; i < ras->calls().size(); ++i)
        if (ras->calls()[i].startsWith(QLatin1String("connectEx")) && redialAt < 0)
            redialAt = took.nsecsElapsed();
    while (redialAt < 0 && took.elapsed() < 30000) settle(10);
    std::printf("link drop to redial start: %.2f ms (timer alone: up to 20000 ms)\n",
                redialAt < 0 ? -1.0 : static_cast<double>(redialAt) / 1e6);
    return 0;
}
