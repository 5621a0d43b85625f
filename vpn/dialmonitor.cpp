/*
 * Follows a started dial through three form timers and the dial-up service's link-end report.
 * onDialStatusTick polls the dial state: a connected state runs the full link-up, which arms the
 * redial timer and stops both dial timers, and a state from 602 to 1000 is shown as error text and
 * torn down to the idle layout. onDialCheckTick queries the link once, runs the partial link-up or
 * a teardown, and then disables itself. After link-up, onRedialTick re-queries the link and, once
 * it is no longer connected, tears down and may run the redial callback, counting redials until
 * kRedialLimit stops its timer. checkNow and linkEnded run these same ticks early.
 */
#include "vpn/dialmonitor.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <exception>

#include "core/langtext.h"
#include "core/logcategories.h"
#include "core/state/interface.h"
#include "core/state/linkstate.h"
#include "core/state/options.h"
#include "netcfg/routes.h"
#include "platform/dialogs.h"
#include "platform/ras.h"
#include "ui/mainwindow.h"
#include "vpn/disconnect.h"
#include "vpn/layouts.h"

namespace zenrun {

namespace {
constexpr int kCounterSlot = 2;
constexpr int kBalloonMs = 10000;
// The largest interval in seconds whose millisecond count still fits an int: 2147483 × 1000 =
// 2147483000, under 2147483647, while 2147484 × 1000 would overflow.
constexpr std::chrono::seconds kMaxRedial{2147483};

bool dialerror(std::uint16_t state) {
    return state >= 602 && state <= 1000;
}
}  // namespace

// Each listed code picks an English/Chinese pair, with two codes sharing a text in two cases, and
// any unlisted code gets the generic line text; in English, 691 gives "Error:691 Username or
// password cannot be verified".
QString dialerrortext(Language language, int code) {
    QString english, chinese;
    switch (code) {
        case 930:
            english = QStringLiteral("cannot be authenticated");
            chinese = QStringLiteral("服务器无法进行身份验证");
            break;
        case 691:
            english = QStringLiteral("Username or password cannot be verified");
            chinese = QStringLiteral("用户名和密码无法验证");
            break;
        case 619:
        case 800:
            english = QStringLiteral("May your network to limit or the line fault");
            chinese = QStringLiteral("可能您的网络有限制或此线路存在故障");
            break;
        case 756:
        case 633:
            english =
                QStringLiteral("System fault, please open the client or restart the computer");
            chinese = QStringLiteral("系统故障，请重新打开客户端或重新启动电脑");
            break;
        default:
            english = QStringLiteral("Unable to connect, please replace the line");
            chinese = QStringLiteral("无法连接，请更换线路");
            break;
    }
    return langtext(language, QStringLiteral("Error:"), QStringLiteral("错误：")) +
           QString::number(code) + QLatin1Char(' ') + langtext(language, english, chinese);
}

DialMonitor::DialMonitor(const InterfaceState& ui, LinkState& link, const Options& options,
                         Ras& ras, Dialogs& dialogs, Routes& routes, MainWindow& form,
                         Disconnect& disconnect, std::function<void()> redial)
    : ui_(ui),
      link_(link),
      options_(options),
      ras_(ras),
      dialogs_(dialogs),
      routes_(routes),
      form_(form),
      disconnect_(disconnect),
      redial_(std::move(redial)) {}

// Each handler captures this, so the monitor must outlive the form's timers and the Ras object
// that hold these callbacks.
void DialMonitor::wire() {
    form_.dialStatusTimer->setHandler([this] { onDialStatusTick(); });
    form_.dialCheckTimer->setHandler([this] { onDialCheckTick(); });
    form_.redialTimer->setHandler([this] { onRedialTick(); });
    ras_.onLinkEnded = [this](int handle) { linkEnded(handle); };
}

// Steps 1-5 at every link-up; the full set also deletes the entry and hands the link to the
// link watch.
void DialMonitor::linkupactions(bool full) {
    link_.connected = true;
    form_.routeListCombo->setEnabled(false);
    setred(*form_.statusLabel);
    form_.statusLabel->setText(
        langtext(ui_.language, QStringLiteral("Connected"), QStringLiteral("连接成功")));
    form_.messageBar->showMessage(
        langtext(ui_.language, QStringLiteral("Connected"), QStringLiteral("服务器连接成功")));
    form_.batchSpeedTestButton->setEnabled(false);
    form_.lineTable->setEnabled(false);
    form_.trafficTimer->setEnabled(true);
    form_.disconnectButton->setEnabled(true);
    // Status reports only for links whose password came from the back-end.
    form_.statusReportTimer->setEnabled(!link_.dialAccount);
    // The partial run from onDialCheckTick stops here and leaves the dial timers as they are.
    if (!full) return;
    // The full run deletes the phonebook entry, arms the link watch and stops both dial timers, so
    // a later status tick cannot run the link-up a second time.
    ras_.deletePhonebook();
    form_.redialTimer->setEnabled(true);
    form_.dialCheckTimer->setEnabled(false);
    form_.dialStatusTimer->setEnabled(false);
}

void DialMonitor::onDialStatusTick() {
    const std::uint16_t state = ras_.connectState();
    if (state == kRasConnected) {
        linkupactions(true);
        return;
    }
    // Any state that is not connected turns the label red, but only a state in the error range
    // goes on to tear down; any other state returns and the timer polls again.
    setred(*form_.statusLabel);
    if (!dialerror(state)) return;
    // The state itself is the error code, so for example 619 and 800 both show the network-limit
    // text.
    form_.statusLabel->setText(dialerrortext(ui_.language, state));
    // This tear-down shows no tray balloon, and stopping both dial timers keeps a later tick from
    // writing over the error just shown.
    routes_.delroutesonteardown();
    link_.connected = false;
    idlelayout(form_, link_);
    ras_.resetPerfStats();
    disconnect_.clearvpnentry();
    form_.trafficTimer->setEnabled(false);
    form_.statusReportTimer->setEnabled(false);
    form_.dialCheckTimer->setEnabled(false);
    form_.dialStatusTimer->setEnabled(false);
}

void DialMonitor::onDialCheckTick() {
    // One-shot check: it refreshes the status and the counter watch, then branches on the state;
    // both branches end by deleting the phonebook entry and disabling this timer.
    ras_.currentStatusEx(link_.handle);
    ras_.watch(kCounterSlot, link_.handle);
    if (ras_.connectState() == kRasConnected) {
        // dialStatusTimer stays on and runs the full link-up at its next tick.
        linkupactions(false);
        form_.redialTimer->setEnabled(true);
    } else {
        link_.connected = false;
        setred(*form_.statusLabel);
        form_.statusLabel->setText(langtext(
            ui_.language, QStringLiteral("Unable to connect, please replace the other line retry"),
            QStringLiteral("不能连接，请更换其它线路再试")));
        routes_.delroutesonteardown();
        idlelayout(form_, link_);
        disconnect_.clearvpnentry();
        form_.trafficTimer->setEnabled(false);
        form_.statusReportTimer->setEnabled(false);
    }
    ras_.deletePhonebook();
    form_.dialCheckTimer->setEnabled(false);
}

// Used when the watched link is lost; unlike the dial-error path it shows a tray balloon and
// leaves the redial and dial-status timers as they are, so the link watch keeps running after it.
void DialMonitor::teardown() {
    link_.connected = false;
    setred(*form_.statusLabel);
    form_.statusLabel->setText(
        langtext(ui_.language, QStringLiteral("Disconnected"), QStringLiteral("已断开连接")));
    dialogs_.trayBalloon(
        langtext(ui_.language, QStringLiteral("Status Info"), QStringLiteral("断开提示")),
        langtext(ui_.language, QStringLiteral("vpn is disconnected"),
                 QStringLiteral("已经断开连接")),
        MsgIcon::Information, kBalloonMs);
    routes_.delroutesonteardown();
    idlelayout(form_, link_);
    disconnect_.clearvpnentry();
    form_.trafficTimer->setEnabled(false);
    form_.statusReportTimer->setEnabled(false);
    form_.dialCheckTimer->setEnabled(false);
}

void DialMonitor::onRedialTick() {
    ras_.currentStatusEx(link_.handle);
    ras_.watch(kCounterSlot, link_.handle);
    // While the link is still connected the tick does nothing, so the count below only grows after
    // a lost link.
    if (ras_.connectState() == kRasConnected) return;
    teardown();
    if (options_.redialEnabled) {
        // The redial runs a whole connect from this timer tick: nothing it raises may leave
        // the tick, and a redial that failed is not counted.
        try {
            if (redial_) redial_();
            // The count rises only when redial_ returns normally; it also rises when redial_ is
            // empty, since then no call is made.
            ++link_.redialCount;
        } catch (const std::exception& e) {
            qCInfo(lcDial) << "redial failed:" << e.what();
        } catch (...) {
            qCInfo(lcDial) << "redial failed";
        }
        // A number the timer cannot take (none, or past what milliseconds hold) keeps the
        // interval, as text that is no number does.
        if (const auto interval = options_.redialInterval;
            interval && interval->count() > 0 && *interval <= kMaxRedial)
            form_.redialTimer->setInterval(static_cast<int>(interval->count() * 1000));
    }
    // The limit is checked even with redial off; there the count does not grow, so the watch stops
    // only if earlier redials already reached 200.
    if (link_.redialCount >= kRedialLimit) form_.redialTimer->setEnabled(false);
}

void DialMonitor::checkNow() {
    // A watched live link takes precedence over a dial under way; when neither timer is enabled
    // nothing happens.
    if (link_.connected && form_.redialTimer->enabled()) {
        onRedialTick();
    } else if (form_.dialStatusTimer->enabled()) {
        // No status query here: it would put "no such link" in place of a dial error the
        // dial already reported, and the error text would be lost.
        onDialStatusTick();
    }
}

void DialMonitor::linkEnded(int handle) {
    // Reports for another handle, or any report while no link is being watched, are ignored.
    if (!form_.redialTimer->enabled() || handle != link_.handle) return;
    onRedialTick();
}

}  // namespace zenrun
