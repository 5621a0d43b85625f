#include "lines/linelist.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QStringListModel>
#include <stdexcept>

#include "backend/endpoints.h"
#include "backend/mystring.h"
#include "core/appinfo.h"
#include "core/heaptrim.h"
#include "core/langtext.h"
#include "core/logcategories.h"
#include "core/state/account.h"
#include "core/state/interface.h"
#include "core/state/linestate.h"
#include "core/textutil.h"
#include "lines/lineview.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "ui/mainwindow.h"

namespace zenrun {

namespace {
const QString kLastLineKey = QStringLiteral("\\SOFTWARE\\ravadeviz");
const QColor kCurrentTitle = Qt::green;

}  // namespace

LineList::LineList(const Account& account, const AccountCodes& codes, const InterfaceState& ui,
                   LineState& lines, Platform& platform, MainWindow& form, LineView& view)
    : account_(account),
      codes_(codes),
      ui_(ui),
      lines_(lines),
      platform_(platform),
      form_(form),
      view_(view) {
    // The line names, shared with the line list rather than copied into one item each.
    keys_ = new QStringListModel(form_.lineCombo);
    form_.lineCombo->setModel(keys_);
    // The model would let its items be edited; in the selector's popup they are only chosen.
    form_.lineCombo->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

std::optional<ps> LineList::parseline(const QString& name, const QString& value,
                                      Language language) {
    std::optional<ps> line = LineBook::makeline(name, value);
    if (line) line->l2tpstatus = l2tptext(line->l2tp, language);
    return line;
}

QString LineList::l2tptext(bool l2tp, Language language) {
    return l2tp ? langtext(language, QStringLiteral("yes"), QStringLiteral("支持"))
                : langtext(language, QStringLiteral("-"), QStringLiteral("不支持"));
}

std::vector<LineNode> LineList::records(const LineBook& list, const QString& area,
                                        const QString& filter, Language language) {
    const QString yes = l2tptext(true, language), no = l2tptext(false, language);
    const std::vector<LineNode>& all = list.lines(area);
    std::vector<LineNode> out;
    out.reserve(filter.isEmpty() ? all.size() : 0);
    for (const LineNode& line : all) {
        if (!filter.isEmpty() && !line->name.contains(filter, Qt::CaseSensitive)) continue;
        // Shown afresh: not measured yet, in the language of the window.
        line->delay = QStringLiteral("NA");
        line->losttimes = 0;
        line->stale = false;
        line->l2tpstatus = line->l2tp ? yes : no;
        out.push_back(line);
    }
    return out;
}

void LineList::selectindex(QComboBox* combo, int index) const {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void LineList::fillkeys(const QString& area) {
    keys_->setStringList(lines_.book.keys(area));
    selectindex(form_.lineCombo, 0);
}

void LineList::fillareas() {
    const QStringList areas = lines_.book.sections();
    for (QComboBox* combo : {form_.areaCombo, form_.storedAreaCombo}) {
        combo->clear();
        combo->addItems(areas);
    }
}

FrameBar::Item* LineList::addtitle(const QString& caption, bool searchTitles) {
    FrameBar::Item* item = form_.areaTitles.add(caption);
    item->onClick = [this, item, searchTitles] {
        areatitleclick(item, searchTitles ? form_.lineSearchEdit->text() : QString());
    };
    return item;
}

void LineList::addtitles(bool searchTitles) {
    form_.areaTitles.clear();
    form_.initialAreaTitle = form_.currentAreaTitle = nullptr;
    const QStringList areas = lines_.book.sections();
    for (const QString& area : areas) addtitle(area, searchTitles);
    if (!areas.isEmpty())
        form_.initialAreaTitle = form_.currentAreaTitle = form_.areaTitles.find(areas.first());
}

void LineList::addselectedtitle(bool searchTitles) {
    if (form_.areaCombo->currentIndex() < 0) throw std::runtime_error("no area selected");
    form_.initialAreaTitle = form_.currentAreaTitle =
        addtitle(form_.areaCombo->currentText(), searchTitles);
}

// A missing value or "-1" stands for the first entry; a value that is no number is an error.
int LineList::savedindex(const QString& valueName) const {
    const std::optional<QString> saved =
        platform_.registry->readString(Hive::LocalMachine, kLastLineKey, valueName);
    if (!saved || *saved == QLatin1String("-1")) return 0;
    bool ok = false;
    const int index = saved->toInt(&ok, 10);
    if (!ok) throw RegistryError("saved index is not a number");
    return index;
}

void LineList::loadareas() {
    fillareas();
    addtitles(false);
    platform_.registry->createKey(Hive::LocalMachine, kLastLineKey);
    selectindex(form_.storedAreaCombo, savedindex(QStringLiteral("AREACombobox2")));
    selectindex(form_.areaCombo, savedindex(QStringLiteral("AREACombobox2")));
    // The line selector ends up with the lines of the area shown in `areaCombo`: filled once,
    // nothing reads it on the way.
    fillkeys(form_.areaCombo->currentText());
    selectindex(form_.lineCombo, savedindex(QStringLiteral("IPCombobox2")));
    addselectedtitle(false);
    form_.routeListCombo->clear();
}

void LineList::refusebusy() {
    platform_.dialogs->messageBox(QString::fromUtf8(kAppTitle),
                                  langtext(ui_.language, QStringLiteral("please close bat speed"),
                                           QStringLiteral("请先关闭测速")),
                                  MsgIcon::Information, MsgButtons::Ok);
}

bool LineList::filllines(const QString& area, const QString& filter) {
    if (lines_.pinging) {
        refusebusy();
        return false;
    }
    if (form_.currentAreaTitle && form_.areaTitles.contains(form_.currentAreaTitle)) {
        form_.currentAreaTitle->titleColor = Qt::black;
        form_.currentAreaTitle->titleBold = false;
    }
    view_.setLines(records(lines_.book, area, filter, ui_.language));
    shownArea_ = area;
    // What the list's download and reading left behind (at login, after a refresh) is freed
    // by now: back to the system with it.
    returnfreeheap();
    return true;
}

void LineList::areatitleclick(FrameBar::Item* item, const QString& filter) {
    if (!item || !filllines(item->caption, filter)) return;
    form_.currentAreaTitle = item;
    item->titleColor = kCurrentTitle;
    item->titleBold = true;
}

void LineList::onAreaChanged() {
    const QString area = form_.areaCombo->currentText();
    if (!filllines(area, {})) {
        // The list still shows the old area: so must the selector, or the line saved at
        // close would pair this area with a line index of the other.
        const int shown = form_.areaCombo->findText(shownArea_, Qt::MatchFixedString);
        if (shown >= 0 || shownArea_.isEmpty()) form_.areaCombo->setCurrentIndex(shown);
        return;
    }
    fillkeys(area);  // an area without lines empties the selector
    if (!lines_.book.keys(area).isEmpty()) form_.lineSearchEdit->clear();
}

void LineList::onStoredAreaChanged() {
    fillkeys(form_.storedAreaCombo->currentText());
}

void LineList::selectFirstArea() {
    selectindex(form_.areaCombo, 0);
    onAreaChanged();
}

void LineList::onRefreshLines() {
    // A sweep reads the records of the shown list; the list is rebuilt only after it ends.
    if (lines_.pinging) {
        refusebusy();
        return;
    }
    form_.refreshLinesAction->setEnabled(
        false);  // the request pumps events: no second refresh meanwhile
    const QString reply = gethtml(*platform_.http, flushvpnlisturl(account_, codes_, ui_.language));
    form_.refreshLinesAction->setEnabled(true);
    LineBook list = LineBook::parse(reply);
    // A reply without a single area (an error page, a cut transfer) would empty the list.
    if (list.isEmpty()) {
        platform_.dialogs->messageBox(
            QString::fromUtf8(kAppTitle),
            langtext(ui_.language,
                     QStringLiteral("Unable to update the server list, please try again later"),
                     QStringLiteral("无法更新服务器列表，请稍后再试")),
            MsgIcon::Information, MsgButtons::Ok);
        return;
    }
    lines_.book = std::move(list);
    try {
        loadareas();
    } catch (const std::runtime_error& e) {
        // The saved area is gone from the new list (no area selected, a saved index that is no
        // number, or a RegistryError of the store): start from its first area.
        qCDebug(lcLines) << "saved line not restored:" << e.what();
        selectindex(form_.areaCombo, 0);
    }
    onAreaChanged();
}

void LineList::onLineSearchClicked() {
    // Refused before anything changes: the area lists stay as the list shows them.
    if (lines_.pinging) {
        refusebusy();
        return;
    }
    lines_.searchArea = form_.areaCombo->currentIndex();
    fillareas();
    addtitles(true);
    selectindex(form_.areaCombo, lines_.searchArea);
    if (form_.areaCombo->currentIndex() >= 0) addselectedtitle(true);
    form_.routeListCombo->clear();

    const QString area = form_.areaCombo->currentText();
    if (!filllines(area, form_.lineSearchEdit->text())) return;
    fillkeys(area);  // an area without lines empties the selector

    if (view_.lines().empty()) return;
    lines_.connected = view_.lines().front();
    form_.lineCombo->setCurrentIndex(
        form_.lineCombo->findText(lines_.connected->name, Qt::MatchFixedString));
}

}  // namespace zenrun
