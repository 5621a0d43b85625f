#include "session/linerotation.h"

#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTableView>
#include <algorithm>
#include <exception>

#include "core/appinfo.h"
#include "core/langtext.h"
#include "core/logcategories.h"
#include "core/state/interface.h"
#include "core/state/linestate.h"
#include "core/state/options.h"
#include "core/textutil.h"
#include "lines/lineview.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "session/linkactions.h"
#include "ui/mainwindow.h"

namespace zenrun {

namespace {
// The row after `from` in view order; the first row when `from` is the last row or is not
// listed (no line yet). A list refilled since keeps the line by its name.
LineNode nextnode(const std::vector<LineNode>& rows, const LineNode& from) {
    if (rows.empty()) return {};
    auto it = std::find(rows.begin(), rows.end(), from);
    if (it == rows.end() && from)
        it = std::find_if(rows.begin(), rows.end(),
                          [&](const LineNode& n) { return n && n->name == from->name; });
    if (it == rows.end() || std::next(it) == rows.end()) return rows.front();
    return *std::next(it);
}
}  // namespace

LineRotation::LineRotation(const InterfaceState& ui, LineState& lines, const Options& options,
                           Platform& platform, MainWindow& form, LineView& view,
                           const LinkActions& actions)
    : ui_(ui),
      lines_(lines),
      options_(options),
      platform_(platform),
      form_(form),
      view_(view),
      actions_(actions) {}

void LineRotation::showred(const QString& english, const QString& chinese) {
    form_.statusLabel->setStyleSheet(QStringLiteral("color: red;"));
    form_.statusLabel->setText(langtext(ui_.language, english, chinese));
}

void LineRotation::cleanbrowser() {
    showred(QStringLiteral("cleaning IE cache and cookies"),
            QStringLiteral("正在清理缓存和cookies"));
    platform_.clock->waitms(1000);
    const QString home = platform_.shell->desktopUserHome();
    clearcookies(home);
    clearcache(home);
}

void LineRotation::changetonextline() {
    const LineNode next = nextnode(view_.lines(), lines_.next);
    lines_.next = next;
    if (!next) return;  // an empty list: there is no line to dial
    view_.setFocusedNode(next);
    lines_.connected = next;
    form_.lineCombo->setCurrentIndex(form_.lineCombo->findText(next->name, Qt::MatchFixedString));
    platform_.clock->waitms(2000);
    // A whole connect runs from this timer tick or key press: nothing it raises may leave the
    // event. The link stays down until the user acts or the next automatic tick.
    try {
        if (actions_.reconnect2) actions_.reconnect2();
    } catch (const std::exception& e) {
        qCInfo(lcSession) << "connect to the next line failed:" << e.what();
    } catch (...) {
        qCInfo(lcSession) << "connect to the next line failed";
    }
}

void LineRotation::onLineRotationTick() {
    if (!options_.autoChangeEnabled) return;
    showred(QStringLiteral("ready to connect next line..."),
            QStringLiteral("正在准备连接下一条线路"));
    platform_.clock->waitms(1000);
    if (actions_.disconnect2) actions_.disconnect2();
    if (options_.autoChangeCleansBrowser) cleanbrowser();
    changetonextline();
}

void LineRotation::onChangeLine() {
    if (form_.changeLineTimer->enabled()) {
        platform_.dialogs->messageBox(
            QString::fromUtf8(kAppTitle),
            langtext(
                ui_.language,
                QStringLiteral("You replace the IP too much, do not tired, please wait a moment"),
                QStringLiteral("你更换IP太频繁了，别累坏了，请稍等一下即可")),
            MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    // A held key repeats its press while the change waits; one change per press, not a
    // change per repeat.
    if (oneclickrunning_) return;
    oneclickrunning_ = true;
    const auto done = qScopeGuard([this] { oneclickrunning_ = false; });
    if (options_.hotKeyEnabled) {
        showred(QStringLiteral("ready to connect next line..."),
                QStringLiteral("正在准备连接下一条线路"));
        platform_.clock->waitms(2000);
        if (options_.hotKeyCleansBrowser) cleanbrowser();
        form_.lineTable->setFocus();
        lines_.next = view_.focusedNode();
        lines_.connected = lines_.next;
        if (actions_.disconnect2) actions_.disconnect2();
        changetonextline();
    }
    form_.changeLineTimer->setEnabled(true);
}

void LineRotation::onChangeLineTick() {
    platform_.clock->waitms(12000);
    form_.changeLineTimer->setEnabled(false);
}

}  // namespace zenrun
