/*
 * Hangs up the link and returns the window to idle, both for a user disconnect and for line
 * rotation. clearvpnentry also hangs up an active connection that uses our entry name and then
 * deletes the phonebook entry. runs_ and active_ let a connect see that a disconnect ran or is
 * still under way.
 */
#include "vpn/disconnect.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>

#include "core/langtext.h"
#include "core/state/interface.h"
#include "core/state/linkstate.h"
#include "netcfg/routes.h"
#include "platform/ras.h"
#include "ui/mainwindow.h"
#include "vpn/layouts.h"

namespace zenrun {

namespace {
constexpr int kHangUpWaitMs = 3000;
constexpr int kHangUpPollMs = 50;
}  // namespace

Disconnect::Disconnect(const InterfaceState& ui, LinkState& link, Ras& ras, Routes& routes,
                       MainWindow& form)
    : ui_(ui), link_(link), ras_(ras), routes_(routes), form_(form) {}

void Disconnect::onDisconnectClicked() {
    disconnect(false);
}
void Disconnect::onRotationDisconnect() {
    disconnect(true);
}

void Disconnect::disconnect(bool rotation) {
    // runs_ counts every call, and the scope guard keeps active_ above zero until this method
    // returns, even if something in it throws.
    ++runs_;
    ++active_;
    const auto done = qScopeGuard([this] { --active_; });
    form_.statusLabel->setText(
        langtext(ui_.language, QStringLiteral("disconnecting...."), QStringLiteral("正在断开")));
    idlelayout(form_, link_);
    // Rotation takes the routes down before anything else changes on screen.
    if (rotation) routes_.delroutesonteardown();
    form_.routeListCombo->setEnabled(true);
    form_.speedTestStopButton->setEnabled(true);
    form_.messageBar->showMessage(
        langtext(ui_.language, QStringLiteral("Disconnected"), QStringLiteral("连接已断开")));
    form_.statusLabel->setText(
        langtext(ui_.language, QStringLiteral("Disconected"), QStringLiteral("连接已经断开")));
    setwindowtext(*form_.lineLabel);
    setwindowtext(*form_.trafficLabel);
    // A plain disconnect removes the routes only here, after the labels have changed.
    if (!rotation) routes_.delroutesonteardown();
    idlelayout(form_, link_);
    ras_.resetPerfStats();
    form_.dialCheckTimer->setEnabled(false);
    form_.redialTimer->setEnabled(false);
    clearvpnentry();
    // Rotation leaves its own timer running so that it can reconnect.
    if (!rotation) form_.lineRotationTimer->setEnabled(false);
}

void Disconnect::clearvpnentry() {
    // Our own handle is hung up first, waiting up to 3000 ms and polling every 50 ms; zeroing it
    // makes a repeated call skip this step.
    if (link_.handle != 0) {
        ras_.disconnectEx(link_.handle, kHangUpWaitMs, kHangUpPollMs);
        link_.handle = 0;
    }
    // A zero from validateName ends the call here, before the active-connection check and the
    // entry deletion.
    if (ras_.validateName(link_.entryName) == 0) return;
    // Only the first active connection is compared: another program's link is never ours.
    const Ras::Active active = ras_.getConnection();
    // An empty active name never matches, even when our entry name is empty too.
    if (!active.entryName.isEmpty() && active.entryName == link_.entryName)
        ras_.disconnectEx(active.handle, kHangUpWaitMs, kHangUpPollMs);
    ras_.setEntryName(link_.entryName);
    ras_.deletePhonebook();
    // The second call retries a failed first one; after a success it meets an empty name.
    ras_.deletePhonebook();
}

}  // namespace zenrun
