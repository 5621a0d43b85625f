/*
 * Widget tests of the line table that ClientFixture builds into the main window. startWithBands
 * fills one area with seven lines and gives each a delay in a different band, one of them a failed
 * probe. Tests then drive the table the way a user would: synthetic mouse events on the header and
 * viewport, emitted header signals, and direct calls to the view's click handlers. They check the
 * results through the view's record list, the model's signals, the area and line selectors, the
 * popup menu and the painted pixels. Delay results are written through the model's setDelay or
 * postDelay and are repainted in batches, so several tests wait on or flush dataChanged.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "linefixture.h"
#include "lines/lineorder.h"

using namespace zenrun;
using namespace zenrun::testing;

namespace {

// startWithBands, and every test after it, reaches records by name through row() and the model's
// rowOf, so row numbers never need to be hard-coded after a sort.
struct LineView_ : ClientFixture {
    // One area whose lines sit in every delay band.
    void startWithBands() {
        // The list text is an area header followed by one lineentry per line, so all seven lines
        // land in the single area the view shows after start().
        lineList = QStringLiteral("[测速]\n");
        const char* names[] = {"快线", "边界200", "中线", "慢线", "很慢", "未测", "不通"};
        for (int i = 0; i < 7; ++i)
            lineList +=
                lineentry(QString::fromUtf8(names[i]), QStringLiteral("10.5.0.%1").arg(i + 1),
                          QStringLiteral("%1%,1,1").arg(90 + i));
        start();
        // The delays are 90, exactly 200, 230, 280 and 350, then the untested "NA" and a failed
        // probe. The paint test expects 90 and 200 to share a colour, so 200 is the top of the
        // fastest band.
        const char* delays[] = {"90", "200", "230", "280", "350", "NA", "禁ping"};
        for (int i = 0; i < 7; ++i)
            model().setDelay(view().lines()[static_cast<std::size_t>(i)],
                             QString::fromUtf8(delays[i]), i == 6);
    }
    QModelIndex indexOf(const QString& name, int column = 0) {
        // rowOf takes the raw record pointer, so the index follows that record to whatever row the
        // current sort has put it in.
        return model().index(model().rowOf(row(name).get()), column);
    }
    void focus(const QString& name) { form().lineTable->setCurrentIndex(indexOf(name)); }
    void mouse(QEvent::Type type, const QPoint& pos) {
        // Press events report the left button as held and releases report no button, which matches
        // what the window system sends for a real click.
        QMouseEvent e(type, pos, form().lineTable->viewport()->mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(form().lineTable->viewport(), &e);
    }
};

TEST_F(LineView_, HasTheColumnsAndSettingsOfTheLineList) {
    start();
    QTableView* v = form().lineTable;
    const QStringList headers = {"线路名称", "延时(ms)", "在线率", "L2TP"};
    const int widths[] = {155, 75, 70, 50};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
        EXPECT_EQ(v->horizontalHeader()->sectionSize(c), widths[c]);
    }
    // The header height and the row heights of the first and last rows are checked, so a row at
    // either end of the list cannot drift from 20.
    EXPECT_EQ(v->horizontalHeader()->height(), 22);
    EXPECT_TRUE(v->horizontalHeader()->isSortIndicatorShown());
    // The table starts sorted by the delay column, ascending, before any header click.
    EXPECT_EQ(v->horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(v->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_TRUE(v->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(v->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(v->font().pixelSize(), 12);
    EXPECT_EQ(v->rowHeight(0), 20);
    EXPECT_EQ(v->rowHeight(model().rowCount() - 1), 20);
    EXPECT_FALSE(v->showGrid());
    EXPECT_TRUE(v->verticalHeader()->isHidden());
    EXPECT_EQ(v->horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // The list's own three items, then the quality test of lines.
    const QStringList captions = {"单个测速", "启动连接", "复制线路名称", "质量测试"};
    // The first three actions belong to the list; the quality test is added after them, which
    // makes four in all.
    ASSERT_EQ(form().lineMenu->actions().size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form().lineMenu->actions()[i]->text(), captions[i]);
}

TEST_F(LineView_, HeadersAndPopupFollowTheLoginLanguage) {
    // The language is set before start() so that the headers and popup captions are built in
    // English from the start.
    state.ui.language = Language::English;
    start();
    const QStringList headers = {"Line name", "Delay(ms)", "Online rate", "L2TP"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
    // The language switch of the login window sets them through the model too.
    model().setHeaderData(0, Qt::Horizontal, QStringLiteral("線路名稱"));
    EXPECT_EQ(model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("線路名稱"));
    const QStringList captions = {"Speed test", "Connect", "copy line name"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(form().lineMenu->actions()[i]->text(), captions[i]);
    EXPECT_EQ(view().lines().front()->l2tpstatus, QStringLiteral("yes"));
}

// Each click flips the direction from the current one, even when it moves to another column.
// Starting from ascending, the first click on column 0 gives descending and the second gives
// ascending, which the loop expects in that order.
TEST_F(LineView_, AMouseClickOnTheHeaderSortsAndShowsOurDirection) {
    startWithBands();
    QHeaderView* h = form().lineTable->horizontalHeader();
    // Processing events lets the header lay out its sections, so sectionViewportPosition gives a
    // real position inside column 0.
    QApplication::processEvents();
    const QPoint at(h->sectionViewportPosition(0) + 20, h->height() / 2);
    for (Qt::SortOrder expected : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, h->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(h->viewport(), &e);
        }
        EXPECT_EQ(view().sortColumn(), 0);
        EXPECT_EQ(view().sortDirection(), expected);
        EXPECT_EQ(h->sortIndicatorSection(), 0);
        EXPECT_EQ(h->sortIndicatorOrder(), expected);
    }
    EXPECT_EQ(view().lines().front()->name, QStringLiteral("不通"));
}

TEST_F(LineView_, HeaderClicksFlipTheDirectionOnEveryClick) {
    startWithBands();
    QHeaderView* h = form().lineTable->horizontalHeader();
    struct Step {
        int column;
        Qt::SortOrder direction;
        QString first;
    };
    const Step steps[] = {
        {0, Qt::DescendingOrder, "边界200"},  // from the ascending start
        {0, Qt::AscendingOrder, "不通"},
        {1, Qt::DescendingOrder, "未测"},  // another column flips too
        {1, Qt::AscendingOrder, "快线"},
        {2, Qt::DescendingOrder, "不通"},
    };
    int sorted = 0;
    // Every header click should sort exactly once; five steps give five calls to onSorted.
    view().onSorted = [&] { ++sorted; };
    for (const Step& s : steps) {
        // Emitting sectionClicked skips the mouse and exercises only the view's own sort handling.
        emit h->sectionClicked(s.column);
        EXPECT_EQ(view().sortColumn(), s.column);
        EXPECT_EQ(view().sortDirection(), s.direction);
        EXPECT_EQ(h->sortIndicatorSection(), s.column);
        EXPECT_EQ(h->sortIndicatorOrder(), s.direction);
        EXPECT_EQ(view().lines().front()->name, s.first);
    }
    EXPECT_EQ(sorted, 5);
}

TEST_F(LineView_, ClickingARowPicksItsLineInTheSelector) {
    startWithBands();
    QTableView* v = form().lineTable;
    v->viewport()->resize(v->viewport()->size());
    // Events are processed so the table lays out its rows and visualRect gives the on-screen cells
    // the clicks below aim at.
    QApplication::processEvents();

    // A real click: the focus moves on the press, the line is picked after the release.
    const QPoint at = v->visualRect(indexOf(QStringLiteral("中线"))).center();
    mouse(QEvent::MouseButtonPress, at);
    mouse(QEvent::MouseButtonRelease, at);
    QApplication::processEvents();
    EXPECT_EQ(form().lineCombo->currentText(), QStringLiteral("中线"));
    EXPECT_EQ(form().lineLabel->text(), QStringLiteral("当前节点：中线"));

    // A right click, through the window system, opens the popup and leaves the focus.
    const QPoint other = v->visualRect(indexOf(QStringLiteral("快线"))).center();
    // The spy counts popup requests, because the right click goes through the window system rather
    // than through a direct call.
    QSignalSpy popup(v, &QWidget::customContextMenuRequested);
    // The point is mapped from viewport to main-window coordinates, since QTest clicks the window
    // handle.
    QTest::mouseClick(form().windowHandle(), Qt::RightButton, Qt::NoModifier,
                      v->viewport()->mapTo(&form(), other));
    QApplication::processEvents();
    EXPECT_EQ(popup.count(), 1);
    // Hiding the popup leaves no menu open for the steps that follow.
    form().lineMenu->hide();
    // The right click has not moved the focus: it is still on the line picked by the left click.
    EXPECT_EQ(view().focusedNode()->name, QStringLiteral("中线"));
    EXPECT_EQ(form().lineCombo->currentText(), QStringLiteral("中线"));

    // Double click does the same and nothing more.
    int connects = 0;
    // The connect hook must stay at zero, showing that a double click only picks the line.
    view().onConnect = [&] { ++connects; };
    focus(QStringLiteral("慢线"));
    view().onLineDoubleClicked();
    EXPECT_EQ(form().lineCombo->currentText(), QStringLiteral("慢线"));
    EXPECT_EQ(connects, 0);

    // The selector matches names without regard to case; a name it lacks leaves it empty.
    form().lineCombo->addItem(QStringLiteral("HK-Fast"));
    // row() returns the record itself, so renaming it changes what the view, and the selector
    // search, see for that row.
    row(QStringLiteral("很慢"))->name = QStringLiteral("hk-fast");
    focus(QStringLiteral("hk-fast"));
    view().onLineClicked();
    EXPECT_EQ(form().lineCombo->currentText(), QStringLiteral("HK-Fast"));
    row(QStringLiteral("hk-fast"))->name = QStringLiteral("不在列表");
    focus(QStringLiteral("不在列表"));
    view().onLineClicked();
    // A name with no match clears the selector, and the label keeps only its prefix.
    EXPECT_EQ(form().lineCombo->currentIndex(), -1);
    EXPECT_EQ(form().lineLabel->text(), QStringLiteral("当前节点："));

    // No focused row: the first line, the label unchanged.
    state.ui.language = Language::English;
    form().lineTable->setCurrentIndex({});
    view().onLineClicked();
    EXPECT_EQ(form().lineCombo->currentIndex(), 0);
    EXPECT_EQ(form().lineLabel->text(), QStringLiteral("当前节点："));
    focus(QStringLiteral("快线"));
    view().onLineClicked();
    EXPECT_EQ(form().lineLabel->text(), QStringLiteral("Line:快线"));
}

TEST_F(LineView_, TheFocusedRowIsSettableAndStaysWithItsLineThroughASort) {
    startWithBands();
    // Focus is held by record and not by row number, so the same record must come back after the
    // rows move.
    const LineNode slow = row(QStringLiteral("很慢"));
    view().setFocusedNode(slow);
    EXPECT_EQ(view().focusedNode(), slow);
    view().setSort(1, Qt::DescendingOrder);
    view().sort();
    // A descending delay sort puts "NA" first and the failed line second, which leaves this 350 ms
    // line in row 2.
    EXPECT_EQ(model().rowOf(slow.get()), 2);  // after "NA" and the failed line
    EXPECT_EQ(view().focusedNode(), slow);
    view().setFocusedNode({});
    EXPECT_FALSE(view().focusedNode());
}

TEST_F(LineView_, PopupItemsTestConnectAndCopyTheSelectorsLine) {
    start();
    int tests = 0, connects = 0;
    view().onSpeedTest = [&] { ++tests; };
    // Connect runs through the app shell's seam and not through a view hook, so the seam is
    // replaced to count it.
    app->shell().seams().connect = [&] { ++connects; };
    view().speedTestLineAction->trigger();
    view().connectLineAction->trigger();
    EXPECT_EQ(tests, 1);
    EXPECT_EQ(connects, 1);

    // Copy takes the selector's current text rather than the focused row. Index 1 of the fixture's
    // default list is the name expected below, and an emptied selector gives an empty clipboard.
    form().lineCombo->setCurrentIndex(1);
    view().copyLineNameAction->trigger();
    EXPECT_EQ(sim.dialogs.clipboardText(), QStringLiteral("上海02"));
    form().lineCombo->clear();
    view().copyLineNameAction->trigger();
    EXPECT_EQ(sim.dialogs.clipboardText(), QString());
}

// Results of a short while are repainted together; a re-sort that keeps the order moves
// nothing, and one that moves rows first repaints what was pending.
TEST_F(LineView_, ResultsAreRepaintedInBatchesAndAStandingOrderIsNotLaidOutAgain) {
    start();
    ASSERT_GE(view().lines().size(), 3u);
    QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
    QSignalSpy laidOut(&model(), &QAbstractItemModel::layoutChanged);
    view().setSort(kColDelay, Qt::AscendingOrder);
    // The order is captured before any result arrives, so later checks can tell whether a sort
    // moved any row.
    const std::vector<LineNode> rows = view().lines();
    model().setDelay(rows[0], QStringLiteral("10"));
    model().setDelay(rows[2], QStringLiteral("30"));
    // Rows 0, 2 and 1 are written out of order, yet they must reach the view as one dataChanged
    // spanning rows 0 to 2.
    model().setDelay(rows[1], QStringLiteral("20"));
    EXPECT_EQ(rows[2]->delay, QStringLiteral("30")) << "the record holds it at once";
    // Equal results share one text (a sweep of thousands of lines has a few hundred values).
    model().setDelay(rows[2], QStringLiteral("1") + QStringLiteral("0"));
    EXPECT_EQ(rows[2]->delay.constData(), rows[0]->delay.constData());
    model().setDelay(rows[2], QStringLiteral("30"));
    // The repaint comes from a deferred batch, so the test waits for it instead of expecting it at
    // once.
    ASSERT_TRUE(changed.wait(5000));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 2);
    // The batch spans every column, so the whole row is repainted and not only the delay cell.
    EXPECT_EQ(changed[0][1].value<QModelIndex>().column(), kLineColumns - 1) << "the whole row";

    // The other rows get "NA" so that the full order 10, 20, 30, NA… is already sorted.
    // flushChanges sends the pending repaint now, so the spy can be cleared before the sort.
    for (std::size_t i = 3; i < rows.size(); ++i) model().setDelay(rows[i], QStringLiteral("NA"));
    model().flushChanges();
    changed.clear();
    view().sort();
    EXPECT_EQ(laidOut.count(), 0) << "10, 20, 30, NA... stand as they are";
    EXPECT_EQ(view().lines(), rows);

    // 40 moves row 0 behind 20 and 30, to index 2. Its pending repaint must be emitted before the
    // layout change.
    model().setDelay(rows[0], QStringLiteral("40"));
    view().sort();
    EXPECT_EQ(laidOut.count(), 1);
    EXPECT_EQ(changed.count(), 1) << "the pending repaint came first";
    EXPECT_EQ(view().lines()[2], rows[0]);
}

TEST_F(LineView_, ProbeResultsArriveAsQueuedUpdatesOnTheUiThread) {
    start();
    const LineNode line = view().lines().front();
    QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
    // postDelay is called from a second thread. The record must not change until the UI thread
    // processes the queued updates.
    std::thread worker([&] {
        model().postDelay(line, QStringLiteral("94"));
        model().postDelay(line, QStringLiteral("禁ping"), true);
    });
    worker.join();
    EXPECT_EQ(line->delay, QStringLiteral("NA"));  // nothing written off the UI thread
    QApplication::processEvents();
    EXPECT_EQ(line->delay, QStringLiteral("禁ping"));
    // The failed probe counts one loss on the record, as well as setting its text.
    EXPECT_EQ(line->losttimes, 1);
    EXPECT_TRUE(changed.wait(5000)) << "the row is repainted";
    // Both posted results for the line are merged into a single repaint.
    EXPECT_EQ(changed.count(), 1) << "both results in one repaint";

    // A result for a record of a list since rebuilt still lands in that record.
    const LineNode old = view().lines().back();
    // This result is posted before the area changes. After choose() rebuilds the view's list,
    // processing the queue still writes it into the old record.
    std::thread late([&] { model().postDelay(old, QStringLiteral("120")); });
    late.join();
    choose(form().areaCombo, 1);
    QApplication::processEvents();
    EXPECT_EQ(old->delay, QStringLiteral("120"));
}

// Pixels of the painted list: every row in its delay band from the first to the last column.
TEST_F(LineView_, RowsArePaintedInTheirDelayBandAcrossTheWholeRow) {
    startWithBands();
    // The focused row is painted in the focus fill in place of its band colour, which the expected
    // table shows for "未测".
    focus(QStringLiteral("未测"));
    QApplication::processEvents();
    const QImage img = form().lineTable->viewport()->grab().toImage();
    QHeaderView* h = form().lineTable->horizontalHeader();
    const std::pair<const char*, QColor> expected[] = {
        {"快线", QColor(0xAA, 0xFF, 0x9B)}, {"边界200", QColor(0xAA, 0xFF, 0x9B)},
        {"中线", QColor(0xC8, 0xFF, 0x96)}, {"慢线", QColor(0xE1, 0xFF, 0x8C)},
        {"很慢", QColor(0xF0, 0xFF, 0x8C)}, {"未测", kFocusFill},
        {"不通", QColor(0xA4, 0xA2, 0xA5)},
    };
    // Logical positions are multiplied by the image's device pixel ratio, because the grab is in
    // physical pixels.
    const qreal dpr = img.devicePixelRatio();
    for (const auto& [name, colour] : expected) {
        for (int column : {0, 3}) {
            SCOPED_TRACE(std::string(name) + " column " + std::to_string(column));
            // Sampling 3 px inside the right edge of columns 0 and 3, the first and last, shows
            // the band fill runs across the whole row and not just the delay cell.
            const int x = h->sectionViewportPosition(column) + h->sectionSize(column) - 3;
            const int y = form().lineTable->visualRect(indexOf(QString::fromUtf8(name))).top() + 3;
            EXPECT_EQ(img.pixelColor(QPoint(x, y) * dpr), colour);
        }
    }
}

// Saves a picture of the main window with lines in every band (build/screenshots).
TEST_F(LineView_, ScreenshotOfTheMainWindow) {
    startWithBands();
    // The list is sorted and a line picked first, so the picture shows a sorted table with a
    // chosen line.
    view().sort();
    focus(QStringLiteral("中线"));
    view().onLineClicked();
    QApplication::processEvents();
    // ZENRUN_BUILD_DIR comes from the build; mkpath creates the folder when it is missing, so the
    // save can succeed on a clean build.
    const QString dir = QStringLiteral(ZENRUN_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(form().grab().save(dir + QStringLiteral("/linelist.png")));
}

}  // namespace
