#include "lines/lineview.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

#include "core/langtext.h"
#include "core/state/interface.h"
#include "lines/linedelegate.h"
#include "lines/linemodel.h"
#include "lines/lineorder.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "ui/mainwindow.h"

namespace zenrun {

namespace {
constexpr int kHeaderHeight = 22;
constexpr int kColumnWidths[] = {155, 75, 70, 50};
}  // namespace

LineView::LineView(const InterfaceState& ui, Platform& platform, MainWindow& form)
    : QObject(&form), ui_(ui), platform_(platform), form_(form), model_(new LineModel(this)) {
    delegate_ = new LineDelegate(*model_, *form_.lineTable, this);
    setupView();
    speedTestLineAction = form_.lineMenu->addAction(QString());
    speedTestLineAction->setObjectName(QStringLiteral("speedTestLineAction"));
    connectLineAction = form_.lineMenu->addAction(QString());
    connectLineAction->setObjectName(QStringLiteral("connectLineAction"));
    copyLineNameAction = form_.lineMenu->addAction(QString());
    copyLineNameAction->setObjectName(QStringLiteral("copyLineNameAction"));
    retranslate();
}

LineView::~LineView() = default;

void LineView::setupView() {
    QTableView* v = form_.lineTable;
    v->setModel(model_);
    v->setItemDelegate(delegate_);
    // A table rather than a tree: a tree keeps an item of its own for every row, 0.5 MB for a
    // list of 10,000 lines, where the table only keeps each row's height. The rows look as a
    // list's do: one height, no grid, no row numbers, the whole row focused and selected.
    v->setShowGrid(false);
    v->setWordWrap(false);
    v->setTabKeyNavigation(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setMinimumSectionSize(1);
    v->verticalHeader()->setDefaultSectionSize(LineDelegate::kRowHeight);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The focused row is drawn whole (bold, its own fill): both rows are repainted when the
    // focus moves, not only the cells a table would repaint.
    QObject::connect(v->selectionModel(), &QItemSelectionModel::currentChanged, v->viewport(),
                     [v](const QModelIndex& now, const QModelIndex& before) {
                         for (const QModelIndex& at : {now, before})
                             if (at.isValid())
                                 v->viewport()->update(0, v->rowViewportPosition(at.row()),
                                                       v->viewport()->width(),
                                                       v->rowHeight(at.row()));
                     });
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSortingEnabled(false);  // sorted only on request
    v->setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView* h = v->horizontalHeader();
    h->setVisible(true);
    h->setFixedHeight(kHeaderHeight);
    h->setSectionsClickable(true);
    h->setSectionsMovable(true);
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSortIndicatorShown(true);
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < kLineColumns; ++c) h->resizeSection(c, kColumnWidths[c]);
    // The loss and jitter columns of a quality test come later, as narrow as the L2TP one.
    QObject::connect(model_, &QAbstractItemModel::columnsInserted, h,
                     [h](const QModelIndex&, int first, int last) {
                         for (int c = first; c <= last; ++c) h->resizeSection(c, kColumnWidths[3]);
                     });
    showSortIndicator();
    // The header may move its own arrow on a click; the arrow always shows our direction.
    QObject::connect(h, &QHeaderView::sortIndicatorChanged, this,
                     [this](int column, Qt::SortOrder order) {
                         if (column != sortColumn_ || order != sortDirection_) showSortIndicator();
                     });
    viewport_ = v->viewport();
    v->viewport()->installEventFilter(this);
}

void LineView::showSortIndicator() {
    form_.lineTable->horizontalHeader()->setSortIndicator(sortColumn_, sortDirection_);
}

void LineView::retranslate() {
    auto t = [this](const char* english, const char* chinese) {
        return langtext(ui_.language, QString::fromUtf8(english), QString::fromUtf8(chinese));
    };
    model_->setHeaders({t("Line name", "线路名称"), t("Delay(ms)", "延时(ms)"),
                        t("Online rate", "在线率"), QStringLiteral("L2TP")});
    speedTestLineAction->setText(t("Speed test", "单个测速"));
    connectLineAction->setText(t("Connect", "启动连接"));
    copyLineNameAction->setText(t("copy line name", "复制线路名称"));
}

const std::vector<LineNode>& LineView::lines() const {
    return model_->lines();
}

void LineView::setLines(std::vector<LineNode> lines) {
    model_->setLines(std::move(lines));
}

LineNode LineView::focusedNode() const {
    return model_->node(form_.lineTable->currentIndex().row());
}

void LineView::setFocusedNode(const LineNode& line) {
    const int row = line ? model_->rowOf(line.get()) : -1;
    if (row < 0) {
        form_.lineTable->setCurrentIndex({});
        return;
    }
    const QModelIndex idx = model_->index(row, 0);
    form_.lineTable->setCurrentIndex(idx);
    form_.lineTable->scrollTo(idx);
}

void LineView::setSort(int column, Qt::SortOrder direction) {
    sortColumn_ = column;
    sortDirection_ = direction;
    showSortIndicator();
}

void LineView::sort() {
    model_->sortBy(sortColumn_, sortDirection_);
}

void LineView::onHeaderClicked(int column) {
    setSort(column,
            sortDirection_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    sort();
    if (onSorted) onSorted();
}

void LineView::onLineClicked() {
    const LineNode line = focusedNode();
    if (!line) {
        form_.lineCombo->setCurrentIndex(form_.lineCombo->count() > 0 ? 0 : -1);
        return;
    }
    if (line->name.isEmpty()) return;
    form_.lineCombo->setCurrentIndex(form_.lineCombo->findText(line->name, Qt::MatchFixedString));
    form_.lineLabel->setText(
        langtext(ui_.language, QStringLiteral("Line:"), QStringLiteral("当前节点：")) +
        form_.lineCombo->currentText());
}

void LineView::onSpeedTestLine() {
    if (onSpeedTest) onSpeedTest();
}

void LineView::onConnectLine() {
    if (onConnect) onConnect();
}

void LineView::onCopyLineName() {
    platform_.dialogs->setClipboardText(form_.lineCombo->currentText());
}

void LineView::popupLineMenu(const QPoint& pos) {
    form_.lineMenu->popup(form_.lineTable->viewport()->mapToGlobal(pos));
}

bool LineView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport_) {
        // The view moves the focus on the press; the click is reported once it is done.
        const auto* me = dynamic_cast<QMouseEvent*>(event);
        // A right click opens the popup without moving the focus: the popup acts on the
        // line of the selector, which is the focused row's.
        if (me && me->button() == Qt::RightButton) return true;
        if (event->type() == QEvent::MouseButtonRelease && me && me->button() == Qt::LeftButton)
            QMetaObject::invokeMethod(this, &LineView::clicked, Qt::QueuedConnection);
        else if (event->type() == QEvent::MouseButtonDblClick && me &&
                 me->button() == Qt::LeftButton)
            QMetaObject::invokeMethod(this, &LineView::doubleClicked, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zenrun
