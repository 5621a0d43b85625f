// End to end on the real Linux path, inside a network namespace the test creates: the real
// route table (netlink), the Linux dial-up service with the stand-in pppd, and zenrun-backend
// for the IP check. Connect -> routes in -> link up -> peers file gone -> Disconnect -> routes
// out, no pppd left, the table as before. Needs root; skips otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include "backend/endpoints.h"
#include "backend/mystring.h"
#include "backendfixture.h"
#include "core/state/clientstate.h"
#include "core/textutil.h"
#include "netcfg/routes.h"
#include "platform/os/desktop/qthttp.h"
#include "platform/os/dialup/pppdfixture.h"
#include "platform/os/dialup/pppdras.h"
#include "platform/os/dialup/procservices.h"
#include "platform/platform.h"
#include "platform/qtclock.h"
#include "platform/regstore.h"
#include "platform/sim/simdialogs.h"
#include "platform/sim/simservices.h"
#include "testnetns.h"
#include "ui/mainwindow.h"
#include "vpn/connect.h"
#include "vpn/dialmonitor.h"
#include "vpn/disconnect.h"
#include "vpn/l2tp.h"
#include "vpn/repair.h"

namespace zenrun::testing {
namespace {

// Wires the same objects as VpnRig, but on a real Platform. It uses QtClock, QtHttp, a netlink
// route helper and PppdRas, while dialogs and services stay simulated.
struct RealPath : ::testing::Test {
    std::unique_ptr<TestNetns> ns;
    std::unique_ptr<InsideNetns> inside;
    std::vector<std::unique_ptr<ScopedEnv>> env;
    QTemporaryDir dir;
    std::unique_ptr<BackendFixture> backend;
    Platform p;
    ClientState s;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<Routes> routes;
    std::unique_ptr<ServiceRepair> repair;
    std::unique_ptr<Disconnect> disconnect;
    std::unique_ptr<L2tpPreparation> l2tp;
    std::unique_ptr<Connect> connect;
    std::unique_ptr<DialMonitor> monitor;

    // Everything this run writes sits under the temporary folder. That is how ourPppds tells this
    // test's processes from others.
    QString sub(const char* name) const {
        return dir.path() + QLatin1Char('/') + QLatin1String(name);
    }

    void SetUp() override {
        ns = std::make_unique<TestNetns>();
        // unusable() holds the reason the namespace cannot be used, and a non-empty reason skips
        // the test.
        if (!ns->unusable().isEmpty()) GTEST_SKIP() << ns->unusable().toStdString();
        inside = std::make_unique<InsideNetns>(ns->name());
        ASSERT_TRUE(inside->entered());
        for (const char* d : {"peers", "run", "pids"}) QDir().mkpath(sub(d));
        // Each ScopedEnv lives in env until the fixture is destroyed. The variables point the pppd
        // and xl2tpd programs at this test's folders, record files and namespace.
        auto set = [this](const char* n, const QString& v) {
            env.push_back(std::make_unique<ScopedEnv>(n, v));
        };
        set("STANDIN_PIDDIR", sub("pids"));
        set("STANDIN_RECORD", sub("pppd.record"));
        set("STANDIN_XL2TPD_RECORD", sub("xl2tpd.record"));
        set("STANDIN_XL2TPD_PPPD", kStandinPppd);
        set("STANDIN_NETNS", ns->name());

        backend = std::make_unique<BackendFixture>();
        ASSERT_TRUE(backend->started()) << backend->error().toStdString();

        // pptp is /bin/true and the ppp device is /dev/null, so only the named pppd and xl2tpd
        // programs and the three folders below do real work.
        PppdRasPaths paths;
        paths.pppd = kStandinPppd;
        paths.pptp = QStringLiteral("/bin/true");
        paths.xl2tpd = kStandinXl2tpd;
        paths.peersDir = sub("peers");
        paths.runDir = sub("run");
        paths.pidDir = sub("pids");
        paths.devPpp = QStringLiteral("/dev/null");
        p.clock = std::make_unique<QtClock>();
        p.dialogs = std::make_unique<SimDialogs>();
        p.registry = std::make_unique<RegStore>();
        p.http = std::make_unique<QtHttp>();
        auto ip = std::make_unique<NetlinkIpHelper>();
        ASSERT_TRUE(ip->isOpen());
        p.ipHelper = std::move(ip);
        p.ras = std::make_unique<PppdRas>(*p.clock, paths);
        p.services = std::make_unique<SimServices>();

        s.account.userName = QStringLiteral("demo");
        s.account.password = QStringLiteral("demo123");
        s.account.serverHost = backend->host();
        s.account.serverHostIp =
            QStringLiteral("198.51.100.7");  // a route inside our namespace only
        const LoginCodes lc = logincodes(s.account.userName, s.account.password);
        const FirstShowCodes fs = firstshowcodes(lc.usercode, lc.passcode);
        s.codes.chainCode1 = fs.chaincode1;
        s.codes.chainCode2 = fs.chaincode2;
        s.codes.viewCode = lc.viewcode;
        // The line book is fetched through the real QtHttp from the back-end, just as the dial
        // later checks the IP against it.
        s.lines.book = LineBook::parse(
            gethtml(*p.http, vpnlisturl(s.account, s.codes, s.ui.language, s.account.userName)));
        ASSERT_FALSE(s.lines.book.isEmpty());

        // Built in dependency order, each object after those it takes by reference. The focus
        // callback returns an empty LineNode, and repair is never told the client is shutting
        // down.
        form = std::make_unique<MainWindow>(*p.clock);
        routes = std::make_unique<Routes>(
            s.account, s.ui, s.lines, s.link, *p.ipHelper,
            Routes::Controls{form->routeModeCombo, form->routeListCombo, form->loadRoutesButton,
                             form->deleteRoutesButton},
            sub("routes.journal"));
        routes->onRouteModeChanged();
        repair = std::make_unique<ServiceRepair>(*p.registry, *p.services, *p.clock,
                                                 [] { return false; });
        disconnect = std::make_unique<Disconnect>(s.ui, s.link, *p.ras, *routes, *form);
        l2tp = std::make_unique<L2tpPreparation>(s.ui, *p.registry, *p.dialogs, *form, *repair);
        connect = std::make_unique<Connect>(s.account, s.codes, s.ui, s.lines, s.link, s.options, p,
                                            *form, *routes, *disconnect, *l2tp,
                                            [] { return LineNode{}; });
        monitor = std::make_unique<DialMonitor>(s.ui, s.link, s.options, *p.ras, *p.dialogs,
                                                *routes, *form, *disconnect,
                                                [this] { connect->onConnectClicked(); });
        monitor->wire();
    }
    // Tears down in reverse order, dependents first. The dial-up and back-end go before the
    // namespace is left and removed.
    void TearDown() override {
        monitor.reset();
        connect.reset();
        l2tp.reset();
        disconnect.reset();
        repair.reset();
        routes.reset();
        form.reset();
        p.ras.reset();
        backend.reset();
        inside.reset();
        ns.reset();
    }
    // The namespace's main route table as text. It is compared whole before and after.
    QString table() { return ns->show({"route", "show", "table", "main"}); }
    // Polls every 20 ms on the real clock for up to ms, then checks once more, so a condition met
    // right at the deadline still counts. For example, 5000 ms allows at most 250 waits.
    bool waitFor(const std::function<bool()>& done, int ms) {
        for (int waited = 0; waited < ms && !done(); waited += 20) p.clock->waitms(20);
        return done();
    }
    // This test's pppds only (their options file is in our folder): other tests running at
    // the same time dial too.
    int ourPppds() {
        // Counts processes whose command line starts with kStandinPppd and names a file in this
        // test's peers folder.
        int n = 0;
        ProcServices procs;
        for (const auto& proc : procs.processes()) {
            const QString cmd = procs.commandLine(proc.pid);
            if (cmd.startsWith(kStandinPppd) && cmd.contains(sub("peers") + QLatin1Char('/'))) ++n;
        }
        return n;
    }
};

TEST_F(RealPath, ConnectAndDisconnectThroughPppdAndTheRouteTable) {
    const QString before = table();
    const int pppdsBefore = ourPppds();
    // Connect reads its choice from the area and line combos, so they get only the chosen entries.
    form->areaCombo->addItem(QStringLiteral("华东"));
    form->lineCombo->addItem(QStringLiteral("上海电信2"));  // the back-end issues a dial account

    connect->onConnectClicked();
    ASSERT_NE(s.link.handle, 0) << form->statusLabel->text().toStdString();
    EXPECT_FALSE(s.link.dialAccount);
    // The route to serverHostIp must already be in the namespace's table after Connect returns,
    // before link-up.
    EXPECT_TRUE(table().contains(QStringLiteral("198.51.100.7 via 10.200.0.254")))
        << table().toStdString();

    // Link-up here depends on real processes and real time, so it gets up to 15 s.
    ASSERT_TRUE(waitFor([&] { return s.link.connected; }, 15000))
        << form->statusLabel->text().toStdString();
    EXPECT_EQ(form->statusLabel->text(), QStringLiteral("连接成功"));
    EXPECT_TRUE(QDir(sub("peers")).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "the entry goes at link-up";
    // Exactly one more of this test's pppds is running while the link is up.
    EXPECT_EQ(ourPppds(), pppdsBefore + 1);

    disconnect->onDisconnectClicked();
    EXPECT_FALSE(s.link.connected);
    EXPECT_TRUE(waitFor([&] { return ourPppds() == pppdsBefore; }, 5000)) << "no pppd of ours left";
    // The whole table must read as it did before Connect, not just lack the added route.
    EXPECT_EQ(table(), before);
    EXPECT_FALSE(s.link.routesAdded);
}

}  // namespace
}  // namespace zenrun::testing
