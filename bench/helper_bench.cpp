// The cost of the helper's bus: a trivial call's round trip (median, p99), and 2000 routes
// added and deleted through the helper against the same through netlink in this process.
// Run by bench/helper_bus.sh as root inside the helper's namespace, on its private bus.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "helperclient/helperiphelper.h"
#include "helperclient/helperlink.h"
#include "platform/notices.h"
#include "platform/os/net/netlinkiphelper.h"

using namespace zenrun;

namespace {
std::vector<Ipv4Route> routes(int n, int ifIndex, std::uint32_t gateway) {
    std::vector<Ipv4Route> out;
    for (int i = 0; i < n; ++i) {
        Ipv4Route r;
        r.destination = 0x0A640000u + static_cast<std::uint32_t>(i);
        r.mask = 0xFFFFFFFF;
        r.nextHop = gateway;
        r.ifIndex = ifIndex;
        r.protocol = kZenrunRouteProtocol;
        r.metric = 100;
        out.push_back(r);
    }
    return out;
}

// Milliseconds for one add and one delete of the whole batch, best of `rounds`.
double inAndOut(IpHelper& ip, const std::vector<Ipv4Route>& batch, int rounds) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const auto added = ip.addRoutes(batch);
        const auto deleted = ip.deleteRoutes(batch);
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (std::count(added.begin(), added.end(), 0) != static_cast<long>(batch.size()) ||
            std::count(deleted.begin(), deleted.end(), 0) != static_cast<long>(batch.size())) {
            std::fprintf(stderr, "helper_bench: a route was refused\n");
            return -1;
        }
        best = std::min(best, ms);
    }
    return best;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int ifIndex = app.arguments().value(1).toInt();
    HelperLink link(QDBusConnection::systemBus(), std::make_shared<ServiceNotices>());

    std::vector<double> trips;
    for (int i = 0; i < 2000; ++i) {
        QElapsedTimer t;
        t.start();
        if (!link.probe()) return 1;
        trips.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(trips.begin(), trips.end());
    std::printf("Version() round trip over 2000 calls: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                trips[trips.size() / 2], trips[trips.size() * 99 / 100], trips.back());

    const auto batch = routes(2000, ifIndex, 0x0AC800FE);  // via 10.200.0.254
    NetlinkIpHelper direct;
    HelperIpHelper through(link);
    const double d = inAndOut(direct, batch, 5);
    const double h = inAndOut(through, batch, 5);
    if (d < 0 || h < 0) return 1;
    std::printf("2000 routes in and out: netlink here %.1f ms, through the helper %.1f ms (%.2fx)\n",
                d, h, h / d);
    // The bus's own share: the same batch refused by the helper's checks (polkit asked, every
    // route carried both ways, nothing reaches the kernel or the record).
    auto refused = batch;
    for (Ipv4Route& r : refused) r.protocol = 4;
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        through.addRoutes(refused);
        best = std::min(best, static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf("one call carrying 2000 routes the helper refuses: %.1f ms\n", best);
    return 0;
}
