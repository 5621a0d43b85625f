/*
 * Seeds the simulated platform with an adapter whose DNS came by DHCP, a default route and a
 * stored F9 hot key, starts the client, then answers the settings dialog twice through queued
 * modal handlers.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "linefixture.h"
#include "settings/settingsdialog.h"

using namespace zenrun;
using namespace zenrun::testing;

// The assembled client applies the stored options at start (hot key, DNS captured at first
// show), and the settings dialog opens from the menu and the tray.
TEST_F(ClientFixture, SettingsApplyAtStartAndOpenFromMenuAndTray) {
    sim.dns.setAdapters({{QStringLiteral("eth0"),
                          2,
                          QStringLiteral("192.168.1.1"),
                          {QStringLiteral("192.168.1.100")}}});
    sim.dns.setLease(QStringLiteral("eth0"), {QStringLiteral("192.168.1.1")});
    sim.ipHelper.setRoutes({{0, 0, 0xC0A80101, 2, 1, 3, 100}});
    sim.registry.writeInteger(Hive::CurrentUser, QStringLiteral("Software\\zididov"),
                              QStringLiteral("shortcutkeycheck"), 1);
    sim.registry.writeString(Hive::CurrentUser, QStringLiteral("Software\\zididov"),
                             QStringLiteral("shortcutname"), QStringLiteral("F9"));
    state.account.serverHostIp = QStringLiteral("203.0.113.9");
    start();
    EXPECT_EQ(state.dns.localDnsIp, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(state.dns.localDnsKind, DnsKind::Dhcp);
    EXPECT_TRUE(state.options.minimizeToTray);
    // 0x78 is F9, matching kF9 in the portal test; the stored key was registered at start.
    EXPECT_EQ(sim.hotkeys.registered().values(), QList<std::uint32_t>{0x78});
    // The queued handler runs when the client opens the dialog modally: it edits the key and DNS
    // choice, confirms, and returns the dialog's result as the modal outcome.
    sim.dialogs.queueModal([](QDialog& d) {
        auto& f = static_cast<SettingsDialog&>(d);
        f.show();
        f.hotKeyCombo->setEditText(QStringLiteral("F8"));
        f.dnsGoogleRadio->setChecked(true);
        f.confirmButton->click();
        return f.result();
    });
    form().settingsAction->trigger();
    EXPECT_EQ(sim.dialogs.modalsShown.last(), QStringLiteral("SettingsDialog"));
    // F9 was released and F8 registered in its place.
    EXPECT_EQ(sim.hotkeys.registered().values(), QList<std::uint32_t>{0x77});
    // Choosing the Google DNS option on confirm produced exactly one DNS write.
    EXPECT_EQ(sim.dns.writes().size(), 1);
    // This handler changes nothing; it only lets the tray action's dialog close.
    sim.dialogs.queueModal([](QDialog& d) { return d.result(); });
    form().traySettingsAction->trigger();
    EXPECT_EQ(sim.dialogs.modalsShown.size(), 2);
    EXPECT_EQ(sim.dialogs.modalsShown.last(), QStringLiteral("SettingsDialog"));
}
