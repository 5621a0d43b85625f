/*
 * Assembles Routes, ServiceRepair, Disconnect, L2tpPreparation, Connect and DialMonitor on a
 * SimPlatform with a shared ClientState, for tests to drive through small helpers. SetUp gives the
 * simulated IP helper a default route and a LAN route, fills in the account and codes, parses a
 * generated line book, then calls build(). build() creates the window first and the rest in
 * dependency order, and wires the monitor last. Tests choose a line through the form's combo
 * boxes, press Connect with connectTo and advance sim.clock. They then check the status text,
 * idle() or connecting(), ourRoutes() and boxes().
 */
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

#include "core/state/clientstate.h"
#include "core/textutil.h"
#include "lines/linetestdata.h"
#include "netcfg/routes.h"
#include "platform/sim/simplatform.h"
#include "ui/mainwindow.h"
#include "vpn/connect.h"
#include "vpn/dialmonitor.h"
#include "vpn/disconnect.h"
#include "vpn/l2tp.h"
#include "vpn/layouts.h"
#include "vpn/repair.h"

namespace zenrun::testing {

// The connection's logic on the simulated platform, assembled as the client does it, with a
// line list of one line per type and one global route (to the back-end's address).
struct VpnRig : ::testing::Test {
    SimPlatform sim;
    ClientState state;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<Routes> routes;
    std::unique_ptr<ServiceRepair> repair;
    std::unique_ptr<Disconnect> disconnect;
    std::unique_ptr<L2tpPreparation> l2tp;
    std::unique_ptr<Connect> connect;
    std::unique_ptr<DialMonitor> monitor;
    // Read by ServiceRepair through its callback.
    bool shuttingDown = false;
    // The line node Connect is given through its focus callback.
    LineNode focused = std::make_shared<ps>();
    // The route count before any connection, so ourRoutes() counts only what connecting adds.
    std::size_t systemRoutes = 0;

    // Line "T<type>" dials 10.9.0.<n>; "TE" has an empty type.
    static QString linelist() {
        QString list = QStringLiteral("[华东]\n");
        // Ten types, "0" to "8" and empty, each a line in one section. Index i dials 10.9.0.(i+1),
        // so T3 at index 3 dials 10.9.0.4. The third field of the entry ends with the type.
        const QStringList types = {"0", "1", "2", "3", "4", "5", "6", "7", "8", ""};
        for (int i = 0; i < types.size(); ++i)
            list += lineentry(
                types[i].isEmpty() ? QStringLiteral("TE") : QStringLiteral("T") + types[i],
                QStringLiteral("10.9.0.%1").arg(i + 1), QStringLiteral("98%,1,") + types[i]);
        return list;
    }

    void SetUp() override {
        sim.platform.stateDir = dir.path();
        constexpr std::uint32_t lan = 0xC0A80100;
        // A default route whose gateway is lan | 1, and a route to the lan network with mask
        // 0xFFFFFF00. The gateway is also made a known neighbour.
        sim.ipHelper.setRoutes({{0, 0, lan | 1, 2, 1, 3, 100}, {lan, 0xFFFFFF00, 0, 2, 1, 2, 100}});
        sim.ipHelper.setNeighbour(lan | 1, 2);
        systemRoutes = sim.ipHelper.routes().size();
        state.account.userName = QStringLiteral("alice");
        state.account.password = QStringLiteral("secret");
        state.account.serverHost = QStringLiteral("127.0.0.1:9");
        // Routes adds its single global route to this address.
        state.account.serverHostIp = QStringLiteral("127.0.0.5");
        const LoginCodes lc = logincodes(state.account.userName, state.account.password);
        const FirstShowCodes fs = firstshowcodes(lc.usercode, lc.passcode);
        state.codes.chainCode1 = fs.chaincode1;
        state.codes.chainCode2 = fs.chaincode2;
        state.lines.book = LineBook::parse(linelist());
        build();
    }

    void build() {
        form = std::make_unique<MainWindow>(sim.clock);
        showlines();
        routes = std::make_unique<Routes>(
            state.account, state.ui, state.lines, state.link, sim.ipHelper,
            Routes::Controls{form->routeModeCombo, form->routeListCombo, form->loadRoutesButton,
                             form->deleteRoutesButton},
            dir.path() + QStringLiteral("/routes.journal"));
        routes->onRouteModeChanged();  // no route list: the global mode, one route to the back-end
        repair = std::make_unique<ServiceRepair>(sim.registry, sim.services, sim.clock,
                                                 [this] { return shuttingDown; });
        disconnect = std::make_unique<Disconnect>(state.ui, state.link, sim.ras, *routes, *form);
        l2tp =
            std::make_unique<L2tpPreparation>(state.ui, sim.registry, sim.dialogs, *form, *repair);
        connect = std::make_unique<Connect>(state.account, state.codes, state.ui, state.lines,
                                            state.link, state.options, sim.platform, *form, *routes,
                                            *disconnect, *l2tp, [this] { return focused; });
        monitor = std::make_unique<DialMonitor>(state.ui, state.link, state.options, sim.ras,
                                                sim.dialogs, *routes, *form, *disconnect,
                                                [this] { connect->onConnectClicked(); });
        monitor->wire();
    }

    // The line list's areas, and the lines of the first one, in the selectors.
    void showlines() {
        form->areaCombo->clear();
        form->areaCombo->addItems(state.lines.book.sections());
        // Fills the line combo with the first section's lines.
        pickarea(form->areaCombo->itemText(0));
    }
    void pickarea(const QString& area) {
        form->areaCombo->setCurrentText(area);
        form->lineCombo->clear();
        form->lineCombo->addItems(state.lines.book.keys(area));
    }
    void pick(const QString& line) { form->lineCombo->setCurrentText(line); }
    // Picks the line and presses Connect.
    void connectTo(const QString& line) {
        pick(line);
        connect->onConnectClicked();
    }
    // Connects to a line that dials with the account (type 1) and waits for the link.
    void connectUp(const QString& line = QStringLiteral("T1")) {
        connectTo(line);
        // Gives the simulated dial-up 3000 ms to reach link-up. The ASSERT only leaves this
        // helper, so a caller that goes on must check for a fatal failure itself.
        sim.clock.advance(3000);
        ASSERT_TRUE(state.link.connected) << form->statusLabel->text().toStdString();
    }
    QString status() const { return form->statusLabel->text(); }
    // Everything is back at rest: Connect usable, Disconnect not, the line selectors enabled, both
    // timers off and no link.
    bool idle() const {
        return form->connectButton->isEnabled() && !form->disconnectButton->isEnabled() &&
               form->lineTable->isEnabled() && form->lineCombo->isEnabled() &&
               !form->trafficTimer->enabled() && !form->statusReportTimer->enabled() &&
               !state.link.connected;
    }
    // The inverse set of controls while a dial is under way, with the L2TP choice locked too.
    // Timers are not checked here.
    bool connecting() const {
        return !form->connectButton->isEnabled() && form->disconnectButton->isEnabled() &&
               !form->lineTable->isEnabled() && !form->lineCombo->isEnabled() &&
               !form->l2tpRadio->isEnabled();
    }
    std::size_t ourRoutes() const { return sim.ipHelper.routes().size() - systemRoutes; }
    // The text of every message box shown so far, in order.
    QStringList boxes() const {
        QStringList out;
        for (const auto& b : sim.dialogs.boxes) out << b.text;
        return out;
    }
};

}  // namespace zenrun::testing
