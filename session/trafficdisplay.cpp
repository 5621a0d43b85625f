/*
 * On each traffic tick, queries the dial-up service for the link's status and, only when it
 * reports the link connected, refreshes the counters and shows the sent and received kilobytes
 * with the online time in the second status-bar panel and the traffic label, then turns the
 * traffic, status and line labels red with connected wording. The status query and the watch on
 * kTrafficSlot run on every tick that has a dial-up service, before the connected check.
 */
#include "session/trafficdisplay.h"

#include <QComboBox>
#include <QLabel>

#include "core/langtext.h"
#include "core/state/interface.h"
#include "core/state/linkstate.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/ras.h"
#include "session/statusbarpanels.h"
#include "session/traffictext.h"
#include "ui/mainwindow.h"

namespace zenrun {

namespace {
const QString kRed = QStringLiteral("color: red;");
}

TrafficDisplay::TrafficDisplay(const InterfaceState& ui, const LinkState& link, Platform& platform,
                               MainWindow& form)
    : ui_(ui), link_(link), platform_(platform), form_(form) {}

void TrafficDisplay::onTrafficTick() {
    if (!platform_.ras) return;  // no dial-up service: no link can be up
    Ras& ras = *platform_.ras;
    ras.currentStatusEx(link_.handle);
    ras.watch(kTrafficSlot, link_.handle);
    if (ras.connectState() != kRasConnected) return;
    // Counters are refreshed only for a connected link, and every read in reading() comes after
    // this refresh.
    ras.refreshCounters();

    // Each output reads the counters and the clock when it is written.
    const auto reading = [&] {
        // Evaluated once per output, so the panel and the label can differ by a tick of clock or
        // counter; onlinemillis turns a clock behind the connect time into 0.
        return datatext(ui_.language, ras.bytesXmited(), ras.bytesRcved(),
                        onlinemillis(link_.connectTime, platform_.clock->now()));
    };
    // statusbarpanel may return null, and then only the labels are written.
    if (QLabel* panel = statusbarpanel(form_.messageBar, 1)) panel->setText(reading());
    form_.trafficLabel->setStyleSheet(kRed);
    form_.trafficLabel->setText(reading());
    form_.statusLabel->setStyleSheet(kRed);
    form_.statusLabel->setText(
        langtext(ui_.language, QStringLiteral("Connected"), QStringLiteral("连接成功")));
    form_.lineLabel->setStyleSheet(kRed);
    form_.lineLabel->setText(
        langtext(ui_.language, QStringLiteral("Line:"), QStringLiteral("连接线路：")) +
        form_.lineCombo->currentText());
}

}  // namespace zenrun
