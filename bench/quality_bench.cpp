// The connection-quality monitor's cost:
//  - processor time on the real event loop (QtClock) while a simulated link is up and the
//    echoes go through the kernel's ICMP to the TUN responder in a private namespace (root;
//    otherwise the simulated echo service answers at once), with the window closed (goal:
//    0.2 % of a core) and with it open and repainting once a second (goal: 1 %),
//  - the heap of the monitor and its open window over a simulated hour on the virtual clock,
//    at minute 10 and minute 60 (goal: no growth).
// Prints one line per figure. QUALITY_SECONDS sets each real-time measurement (default 60).
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "core/state/clientstate.h"
#include "lines/icmpnetns.h"
#include "loopgap.h"
#include "platform/platform.h"
#include "platform/qtclock.h"
#include "platform/sim/simdialogs.h"
#include "platform/sim/simicmp.h"
#include "platform/sim/simplatform.h"
#include "platform/sim/simras.h"
#include "session/qualitygraph.h"
#include "session/qualitymonitor.h"
#include "session/qualitywindow.h"

using namespace zenrun;
using zenrun::bench::cpuSeconds;

namespace {

const QString kPeer = QStringLiteral("10.8.0.1");  // the simulated link's far end
const QString kServer = QStringLiteral("10.200.0.9");

// Dials on the simulated dial-up service and waits, on the event loop, until the link is up.
int dialUp(Ras& ras, LinkState& link, Clock& clock) {
    ras.pppDefault();
    ras.entry().phoneNumber = kServer;
    ras.putAllEntryProps(QStringLiteral("bench"));
    ras.setDialCredentials(QStringLiteral("u"), QStringLiteral("p"));
    ras.putDialProps(QStringLiteral("bench"));
    ras.setEntryName(QStringLiteral("bench"));
    ras.getDialParams();
    ras.connectEx(link.handle);
    for (int i = 0; i < 100 && ras.connectState() != kRasConnected; ++i) clock.waitms(50);
    link.connected = ras.connectState() == kRasConnected;
    link.serverIp = kServer;
    return link.handle;
}

// Counts the paints a widget receives.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

double percentOfACore(int seconds) {
    const double before = cpuSeconds();
    // A loop of its own: the application's quit would close the window.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (cpuSeconds() - before) / seconds;
}

std::size_t heapBytes() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

}  // namespace

int main(int argc, char** argv) {
    // On an X display (Xvfb will do) the window is exposed and repaints as on a desktop;
    // offscreen nothing is exposed, so each second's picture is drawn into an image instead.
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", display ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    const int seconds = std::max(5, qEnvironmentVariableIntValue("QUALITY_SECONDS") ?: 60);

    {
        Platform p;
        p.clock = std::make_unique<QtClock>();
        p.dialogs = std::make_unique<SimDialogs>();
        p.ras = std::make_unique<SimRas>(*p.clock);
        std::unique_ptr<testing::IcmpNetns> ns = std::make_unique<testing::IcmpNetns>(
            std::map<QString, int>{{kPeer, 30}, {kServer, 50}});
        QString through = QStringLiteral("the kernel's ICMP in a private namespace");
        if (ns->unusable().isEmpty()) {
            ns->exec({"ip", "route", "add", "10.8.0.0/24", "dev", "zrtun0", "src", "10.199.0.1"});
            p.icmp = ns->openIcmp();
        }
        if (!p.icmp) {
            auto sim = std::make_unique<SimIcmp>();
            sim->setLoop(true);
            sim->setRecording(false);
            sim->setRtt(kPeer, 30);
            sim->setRtt(kServer, 50);
            p.icmp = std::move(sim);
            through = QStringLiteral("the simulated echo service (") + ns->unusable() + ')';
        }
        std::printf("echoes through %s\n", qPrintable(through));
        ClientState s;
        dialUp(*p.ras, s.link, *p.clock);
        QualityMonitor monitor(s.link, p);
        percentOfACore(3);  // the first answers, the window's first paint
        std::printf("monitor, window closed: %.3f %% of a core over %d s (goal 0.2 %%)\n",
                    percentOfACore(seconds), seconds);
        QualityWindow window(s.ui, monitor, *p.dialogs);
        PaintCount count;
        window.graph->installEventFilter(&count);
        window.show();
        QImage picture(window.size(), QImage::Format_ARGB32_Premultiplied);
        if (!display)
            QObject::connect(&monitor, &QualityMonitor::updated, &window,
                             [&] { window.render(&picture); });
        percentOfACore(2);
        count.paints = 0;
        const double open = percentOfACore(seconds);
        std::printf(
            "monitor, window open repainting each second: %.3f %% of a core over %d s, "
            "%d paints of the graph %s (goal 1 %%)\n",
            open, seconds, count.paints, display ? "on the X display" : "into an image");
        std::printf("  tunnel: %s\n", qPrintable(monitor.figureLines(Language::English)[2]));
    }

    // A simulated hour: the ring full after ten minutes, nothing more after that.
    SimPlatform sim;
    sim.icmp.setLoop(true);
    sim.icmp.setRecording(false);
    sim.icmp.setRtt(kPeer, 30);
    sim.icmp.setRtt(kServer, 50);
    ClientState s;
    dialUp(sim.ras, s.link, sim.clock);
    QualityMonitor monitor(s.link, sim.platform);
    QualityWindow window(s.ui, monitor, sim.dialogs);
    window.show();
    std::size_t atTen = 0;
    for (int minute = 1; minute <= 60; ++minute) {
        for (int i = 0; i < 60; ++i) {
            sim.clock.advance(1000);
            QApplication::processEvents();  // the repaint of that second
        }
        if (minute == 10) atTen = heapBytes();
    }
    const std::size_t atSixty = heapBytes();
    std::printf(
        "heap of monitor and open window, simulated: minute 10 %.1f KB, minute 60 %.1f "
        "KB, growth %+lld bytes (goal 0)\n",
        atTen / 1024.0, atSixty / 1024.0,
        static_cast<long long>(atSixty) - static_cast<long long>(atTen));
    return 0;
}
