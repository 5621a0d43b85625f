/*
 * Tests how the assembled client on the simulated platform restores, parses, shows and refills its
 * line list. Each test takes the ClientFixture login, optionally sets `lineList` or the saved area
 * and line indices before `start()`, drives the main window's widgets, and reads the results back
 * through `rows()` (the list view), `items()` (a combo) and `row()` (one record). The registry
 * lives in the fixture's `sim`, so values saved in one run are read again after `restart()` within
 * the same test. Message boxes and HTTP requests are recorded by the simulated dialogs and HTTP,
 * so tests can count them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include "core/appinfo.h"
#include "linefixture.h"

using namespace zenrun;
using namespace zenrun::testing;

namespace {

// Areas in the order of their sections in the line list; both area combos list them in this order.
const QStringList kAreas = {"华东电信", "华南", "美国"};
// The line selector lists every key of an area, including `停用` whose value is empty; the list view
// leaves that key out, as the three-row expectations below show.
const QStringList kEastKeys = {"上海01", "上海02", "停用", "杭州11"};
const QStringList kSouthKeys = {"广州1", "广州2", "深圳1", "深圳2"};

using LineList_ = ClientFixture;

TEST_F(LineList_, FirstShowRestoresTheSavedAreaAndLine) {
    saveLast(QStringLiteral("1"), QStringLiteral("2"));
    start();
    MainWindow& f = form();
    EXPECT_EQ(items(f.areaCombo), kAreas);
    EXPECT_EQ(items(f.storedAreaCombo), kAreas);
    EXPECT_EQ(f.areaCombo->currentIndex(), 1);
    EXPECT_EQ(f.storedAreaCombo->currentIndex(), 1);
    EXPECT_EQ(items(f.lineCombo), kSouthKeys);
    EXPECT_EQ(f.lineCombo->currentText(), QStringLiteral("深圳1"));
    EXPECT_EQ(f.lineLabel->text(), QStringLiteral("当前节点：深圳1"));
    EXPECT_EQ(rows(), kSouthKeys);
    // `start()` adds a `leftover` entry to the route list before the first-show step runs, so a
    // count of 0 shows that the first show empties it.
    EXPECT_EQ(f.routeListCombo->count(), 0);

    // One title per area plus the restored one, which is current and marked.
    ASSERT_EQ(f.areaTitles.count(), 4u);
    // Three titles come from the areas, and the restored area gets a fourth, the last one.
    EXPECT_EQ(f.initialAreaTitle, f.areaTitles.item(3));
    EXPECT_EQ(f.currentAreaTitle, f.initialAreaTitle);
    EXPECT_EQ(f.initialAreaTitle->caption, QStringLiteral("华南"));
    EXPECT_EQ(f.currentAreaTitle->titleColor, QColor(Qt::green));
    EXPECT_TRUE(f.currentAreaTitle->titleBold);

    const LineNode gz1 = row(QStringLiteral("广州1"));
    ASSERT_TRUE(gz1);
    EXPECT_EQ(gz1->ip, QStringLiteral("10.2.0.1"));
    // Before any speed test the delay reads `NA` and the loss count is 0; the L2TP flag `1` reads
    // as supported in the default language.
    EXPECT_EQ(gz1->delay, QStringLiteral("NA"));
    EXPECT_EQ(gz1->onlinerate, QStringLiteral("90%"));
    EXPECT_EQ(gz1->l2tpstatus, QStringLiteral("支持"));
    EXPECT_EQ(gz1->marknum, QStringLiteral("5"));
    EXPECT_EQ(gz1->losttimes, 0);
}

TEST_F(LineList_, SavedSelectionsThatCannotBeUsedFallBackToTheFirstArea) {
    struct Case {
        std::optional<QString> area, line;
        QString shownLine;
    };
    // Every case lands on area 0 and its first line. `3` and `9` lie beyond the three areas, and
    // `east` and `-1` are not usable indices; for `{"3", "0"}` the area alone is out of range, and
    // that is enough to fall back.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "上海01"},
        {"-1", "-1", "上海01"},
        {"3", "0", "上海01"},  // beyond the list
        {"9", "1", "上海01"},
        {"east", "1", "上海01"},  // not a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area.value_or("missing").toStdString());
        // Both values are removed first, so the case without saved values is not affected by what
        // an earlier case or restart left in the registry.
        sim.registry.deleteValue(Hive::LocalMachine, kLastLineKey, QStringLiteral("AREACombobox2"));
        sim.registry.deleteValue(Hive::LocalMachine, kLastLineKey, QStringLiteral("IPCombobox2"));
        if (c.area) saveLast(*c.area, *c.line);
        restart();
        EXPECT_EQ(form().areaCombo->currentIndex(), 0);
        EXPECT_EQ(items(form().lineCombo), kEastKeys);
        EXPECT_EQ(form().lineCombo->currentText(), c.shownLine);
        EXPECT_EQ(rows(), QStringList({"上海01", "上海02", "杭州11"}));
    }
}

TEST_F(LineList_, AStoredIndexOfTheWrongTypeFallsBackToTheFirstArea) {
    // The value is stored as an integer, not as the string the client reads, so it counts as
    // unusable even though 2 is a valid area.
    sim.registry.writeInteger(Hive::LocalMachine, kLastLineKey, QStringLiteral("AREACombobox2"), 2);
    start();
    EXPECT_EQ(form().areaCombo->currentIndex(), 0);
    EXPECT_EQ(rows(), QStringList({"上海01", "上海02", "杭州11"}));
}

TEST_F(LineList_, TheAreaAndLineSavedAtCloseAreRestoredAtTheNextStart) {
    start();
    // Selects `美国` as a user would, so the close path has a non-default area to save.
    choose(form().areaCombo, 2);
    form().lineCombo->setCurrentIndex(0);
    form().close();
    EXPECT_EQ(
        sim.registry.readString(Hive::LocalMachine, kLastLineKey, QStringLiteral("AREACombobox2")),
        QStringLiteral("2"));
    // The registry is kept across the restart, so the index written at close, `2`, selects `美国`
    // again.
    restart();
    EXPECT_EQ(form().areaCombo->currentText(), QStringLiteral("美国"));
    EXPECT_EQ(rows(), QStringList({"US-LA"}));
}

TEST_F(LineList_, ShiftedAndNonNumericFieldsAreReadAsTheyFall) {
    // Area 1 is saved so the `华南` rows, which hold both odd entries, are in the list view.
    saveLast(QStringLiteral("1"), QStringLiteral("0"));
    start();
    // ",1,4": the empty rate field is dropped, so the L2TP flag becomes the rate and the
    // type code becomes the L2TP flag.
    const LineNode shifted = row(QStringLiteral("广州2"));
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->onlinerate, QStringLiteral("1"));
    EXPECT_EQ(shifted->l2tpstatus, QStringLiteral("不支持"));
    // After the empty field is dropped only two fields follow the address, so nothing is left for
    // the type code.
    EXPECT_EQ(shifted->marknum, QString());
    // "x" as the L2TP flag: not supported, and the lines after it are still read.
    const LineNode text = row(QStringLiteral("深圳1"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->l2tpstatus, QStringLiteral("不支持"));
    EXPECT_EQ(text->marknum, QStringLiteral("6"));
    EXPECT_TRUE(row(QStringLiteral("深圳2")));
}

TEST_F(LineList_, SameNamesInTwoAreasAreSeparateAndARepeatedNameReadsItsFirstValue) {
    lineList =
        QStringLiteral("[甲]\n") +
        lineentry(QStringLiteral("同名"), QStringLiteral("10.7.0.1"), QStringLiteral("91%,1,1")) +
        lineentry(QStringLiteral("重复"), QStringLiteral("10.7.0.2"), QStringLiteral("92%,1,1")) +
        lineentry(QStringLiteral("重复"), QStringLiteral("10.7.0.3"), QStringLiteral("93%,0,3")) +
        QStringLiteral("[乙]\n") +
        lineentry(QStringLiteral("同名"), QStringLiteral("10.8.0.1"), QStringLiteral("81%,0,4")) +
        // Names are matched without case; the Kelvin sign folds to a plain k.
        QStringLiteral("[丙]\n") +
        lineentry(QStringLiteral("HK-Line"), QStringLiteral("10.9.0.1"), QStringLiteral("1%,1,1")) +
        lineentry(QStringLiteral("hk-line"), QStringLiteral("10.9.0.2"), QStringLiteral("2%,1,1")) +
        lineentry(QStringLiteral("\u212A9"), QStringLiteral("10.9.0.3"), QStringLiteral("3%,1,1")) +
        lineentry(QStringLiteral("k9"), QStringLiteral("10.9.0.4"), QStringLiteral("4%,1,1")) +
        lineentry(QStringLiteral("K8"), QStringLiteral("10.9.0.5"), QStringLiteral("5%,1,1"));
    start();
    EXPECT_EQ(rows(), QStringList({"同名", "重复", "重复"}));
    EXPECT_EQ(view().lines()[1]->ip, QStringLiteral("10.7.0.2"));
    EXPECT_EQ(view().lines()[2]->ip, QStringLiteral("10.7.0.2"));
    EXPECT_NE(view().lines()[1], view().lines()[2]);
    EXPECT_EQ(row(QStringLiteral("同名"))->ip, QStringLiteral("10.7.0.1"));
    choose(form().areaCombo, 1);
    EXPECT_EQ(row(QStringLiteral("同名"))->ip, QStringLiteral("10.8.0.1"));
    EXPECT_EQ(row(QStringLiteral("同名"))->marknum, QStringLiteral("4"));
    choose(form().areaCombo, 2);
    QStringList ips;
    for (const LineNode& n : view().lines()) ips << n->ip;
    // Names are matched without regard to case, so `hk-line` reads `HK-Line`'s address and `k9`
    // reads the Kelvin-sign entry's address; `K8` matches nothing before it and keeps its own.
    EXPECT_EQ(ips, QStringList({"10.9.0.1", "10.9.0.1", "10.9.0.3", "10.9.0.3", "10.9.0.5"}));
}

TEST(LineParse, L2tpTextsFollowTheLanguage) {
    const QString value = encodeaddr(QStringLiteral("10.0.0.9")) + QStringLiteral(",99%,1,3");
    const QString off = encodeaddr(QStringLiteral("10.0.0.9")) + QStringLiteral(",99%,2,3");
    // `parseline` is called directly. Flag `1` gives the supported text and flag `2` the
    // unsupported one, in English or Chinese by the language argument.
    EXPECT_EQ(LineList::parseline("a", value, Language::English)->l2tpstatus,
              QStringLiteral("yes"));
    EXPECT_EQ(LineList::parseline("a", off, Language::English)->l2tpstatus, QStringLiteral("-"));
    EXPECT_EQ(LineList::parseline("a", value, Language::Simplified)->l2tpstatus,
              QStringLiteral("支持"));
    // Index 0 gives the Simplified Chinese texts.
    EXPECT_EQ(LineList::parseline("a", off, languageFromIndex(0))->l2tpstatus,
              QStringLiteral("不支持"));
    // An empty value yields no record.
    EXPECT_FALSE(LineList::parseline("a", QString(), Language::Simplified));
}

TEST_F(LineList_, ChangingTheAreaRefillsTheListAndTheLineSelector) {
    start();
    // Search text typed before the area change is cleared by the change, and the selector moves to
    // the first line.
    form().lineSearchEdit->setText(QStringLiteral("上海"));
    choose(form().areaCombo, 1);
    EXPECT_EQ(rows(), kSouthKeys);
    EXPECT_EQ(items(form().lineCombo), kSouthKeys);
    EXPECT_EQ(form().lineCombo->currentIndex(), 0);
    EXPECT_TRUE(form().lineSearchEdit->text().isEmpty());

    // The hidden area combo refills only the line selector.
    choose(form().storedAreaCombo, 2);
    EXPECT_EQ(items(form().lineCombo), QStringList({"US-LA"}));
    EXPECT_EQ(rows(), kSouthKeys);
}

TEST_F(LineList_, AnAreaWithoutLinesEmptiesTheListAndTheSelector) {
    // An area section with no lines is appended, so it becomes area 3.
    lineList += QStringLiteral("[空]\n");
    start();
    choose(form().areaCombo, 3);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(form().lineCombo->count(), 0);
}

TEST_F(LineList_, AreaTitleClickFillsTheListAndMarksTheTitle) {
    start();
    FrameBar::Item* east = form().areaTitles.item(0);
    FrameBar::Item* before = form().currentAreaTitle;
    form().areaTitles.activate(east);
    EXPECT_EQ(rows(), QStringList({"上海01", "上海02", "杭州11"}));
    EXPECT_EQ(form().currentAreaTitle, east);
    EXPECT_TRUE(east->titleBold);
    // Activating another title removes the bold from the previous one and sets its colour back to
    // black.
    EXPECT_FALSE(before->titleBold);
    EXPECT_EQ(before->titleColor, QColor(Qt::black));
    // The title click leaves the line selector alone.
    EXPECT_EQ(items(form().lineCombo), kEastKeys);
}

TEST_F(LineList_, SearchListsMatchingLinesWhileTheSelectorKeepsAll) {
    saveLast(QStringLiteral("1"), QStringLiteral("3"));
    start();
    form().lineSearchEdit->setText(QStringLiteral("深圳"));
    form().lineSearchButton->click();
    // The search remembers the area it searched in, `1`, which is the shown area.
    EXPECT_EQ(state.lines.searchArea, 1);
    EXPECT_EQ(form().areaCombo->currentIndex(), 1);
    EXPECT_EQ(rows(), QStringList({"深圳1", "深圳2"}));
    EXPECT_EQ(items(form().lineCombo), kSouthKeys);
    ASSERT_TRUE(state.lines.connected);
    EXPECT_EQ(state.lines.connected->name, QStringLiteral("深圳1"));
    EXPECT_EQ(form().lineCombo->currentText(), QStringLiteral("深圳1"));
    EXPECT_EQ(form().routeListCombo->count(), 0);

    // Title items made by the search filter by the text at the moment of the click.
    form().lineSearchEdit->setText(QStringLiteral("01"));
    form().areaTitles.activate(form().areaTitles.item(0));
    EXPECT_EQ(rows(), QStringList({"上海01"}));

    // Enter searches too; a text matching nothing leaves the list empty.
    form().lineSearchEdit->setText(QStringLiteral("东京"));
    emit form().lineSearchEdit->returnPressed();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(items(form().lineCombo), kSouthKeys);
    // With no match there is no first line to take, so the line in use stays `深圳1`.
    EXPECT_EQ(state.lines.connected->name, QStringLiteral("深圳1"));  // kept: no first line

    // The search is case-sensitive.
    form().lineSearchEdit->setText(QStringLiteral("us"));
    // Choosing an area clears the search text, so the text is set again before the button is
    // pressed; `us` does not match `US-LA`.
    choose(form().areaCombo, 2);
    form().lineSearchEdit->setText(QStringLiteral("us"));
    form().lineSearchButton->click();
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(LineList_, RefreshReplacesTheListAndAnEmptyReplyKeepsIt) {
    saveLast(QStringLiteral("1"), QStringLiteral("0"));
    start();
    const LineNode inUse = row(QStringLiteral("广州1"));
    // Marks `广州1` as the line in use, to check that it survives the rebuild.
    state.lines.connected = inUse;

    sim.http.queueBody(QStringLiteral("flushvpnlistkiv11.php"),
                       QStringLiteral("[欧洲]\n") +
                           lineentry(QStringLiteral("DE-1"), QStringLiteral("10.9.0.1"),
                                     QStringLiteral("60%,1,1")) +
                           QStringLiteral("[华南]\n") +
                           lineentry(QStringLiteral("新广州"), QStringLiteral("10.9.0.2"),
                                     QStringLiteral("61%,0,1")));
    form().refreshLinesAction->trigger();
    ASSERT_EQ(sim.http.requests.size(), 1);
    // The URL is built from the server host, view code and user name that the fixture's login put
    // in the session.
    EXPECT_EQ(sim.http.requests[0].url,
              QStringLiteral("http://127.0.0.1:9/vpnadmin/useradmin/"
                             "flushvpnlistkiv11.php?viewstr=v1&&viewuser=tester"));
    EXPECT_EQ(items(form().areaCombo), QStringList({"欧洲", "华南"}));
    // The new list also has `华南` at index 1, so it stays the current area.
    EXPECT_EQ(form().areaCombo->currentText(), QStringLiteral("华南"));
    EXPECT_EQ(rows(), QStringList({"新广州"}));
    EXPECT_EQ(items(form().lineCombo), QStringList({"新广州"}));
    // The line in use outlives the rebuild.
    EXPECT_EQ(state.lines.connected->ip, QStringLiteral("10.2.0.1"));
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());

    // An empty body and a non-list body are both refused: one box appears, the list is kept, and
    // the action is enabled again for a retry.
    for (const QString& reply : {QString(), QStringLiteral("<html>busy</html>")}) {
        SCOPED_TRACE(reply.toStdString());
        sim.dialogs.boxes.clear();
        sim.http.queueBody(QStringLiteral("flushvpnlistkiv11.php"), reply);
        form().refreshLinesAction->trigger();
        ASSERT_EQ(sim.dialogs.boxes.size(), 1);
        EXPECT_EQ(sim.dialogs.boxes[0].caption, QStringLiteral("Zenrun 11.0"));
        EXPECT_EQ(sim.dialogs.boxes[0].text, QStringLiteral("无法更新服务器列表，请稍后再试"));
        EXPECT_EQ(items(form().areaCombo), QStringList({"欧洲", "华南"}));
        EXPECT_EQ(rows(), QStringList({"新广州"}));
        EXPECT_TRUE(form().refreshLinesAction->isEnabled());
    }
}

TEST_F(LineList_, RefreshWithTheSavedAreaGoneShowsTheFirstArea) {
    // Saved area 2 does not exist in the one-area list that arrives, so the first area is shown.
    saveLast(QStringLiteral("2"), QStringLiteral("0"));
    start();
    // In English the request goes to the `_en` page, and the L2TP text reads `yes`.
    state.ui.language = Language::English;
    sim.http.queueBody(
        QStringLiteral("flushvpnlistkiv11_en.php"),
        QStringLiteral("[Europe]\n") + lineentry(QStringLiteral("DE-1"), QStringLiteral("10.9.0.1"),
                                                 QStringLiteral("60%,1,1")));
    form().refreshLinesAction->trigger();
    EXPECT_EQ(form().areaCombo->currentText(), QStringLiteral("Europe"));
    EXPECT_EQ(rows(), QStringList({"DE-1"}));
    EXPECT_EQ(view().lines().front()->l2tpstatus, QStringLiteral("yes"));
}

TEST_F(LineList_, ASpeedTestRunningRefusesEveryRefill) {
    saveLast(QStringLiteral("1"), QStringLiteral("0"));
    start();
    // With a speed test marked as running, each of the four refill paths below (area combo, search
    // button, title click, refresh) must show a box and change nothing.
    state.lines.pinging = true;
    const std::vector<LineNode> before = view().lines();
    const QStringList selector = items(form().lineCombo);

    choose(form().areaCombo, 0);
    form().lineSearchEdit->setText(QStringLiteral("深圳"));
    form().lineSearchButton->click();
    form().areaTitles.activate(form().areaTitles.item(0));
    form().refreshLinesAction->trigger();

    // One box per attempt, and no HTTP request goes out.
    ASSERT_EQ(sim.dialogs.boxes.size(), 4);
    for (const auto& box : sim.dialogs.boxes) {
        EXPECT_EQ(box.caption, QStringLiteral("Zenrun 11.0"));
        EXPECT_EQ(box.text, QStringLiteral("请先关闭测速"));
        EXPECT_EQ(box.icon, MsgIcon::Information);
    }
    EXPECT_EQ(view().lines(), before);  // the very same records
    EXPECT_EQ(items(form().lineCombo), selector);
    // The refused choice is undone, so the combo shows the area whose rows are still listed.
    EXPECT_EQ(form().areaCombo->currentText(), QStringLiteral("华南"));  // back to the shown area
    EXPECT_TRUE(sim.http.requests.isEmpty());
    EXPECT_EQ(form().currentAreaTitle->caption, QStringLiteral("华南"));

    // The refusal text follows the current language at the moment of each attempt.
    state.ui.language = Language::English;
    choose(form().areaCombo, 0);
    EXPECT_EQ(sim.dialogs.boxes.last().text, QStringLiteral("please close bat speed"));
    state.ui.language = Language::Traditional;
    choose(form().areaCombo, 0);
    EXPECT_EQ(sim.dialogs.boxes.last().text, QStringLiteral("請先關閉測速"));
}

}  // namespace
