#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "core/linerecord.h"

class QAction;
class QPoint;

namespace zenrun {

struct Platform;
struct InterfaceState;
class MainWindow;
class LineModel;
class LineDelegate;

// The line list `lineTable` as seen by the user: columns, colours, sorting by header, the click
// that picks a line in the line selector, and the popup menu. Rows are filled by the line
// list logic; probe results reach the records through the model on the UI thread.
class LineView : public QObject {
    Q_OBJECT
public:
    LineView(const InterfaceState& ui, Platform& platform, MainWindow& form);
    ~LineView() override;

    LineModel& model() { return *model_; }

    // Rows in view order.
    const std::vector<LineNode>& lines() const;
    void setLines(std::vector<LineNode> lines);

    LineNode focusedNode() const;
    void setFocusedNode(const LineNode& line);  // null clears the focus

    // The header's sort column and direction (column 1, ascending at start).
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortDirection() const { return sortDirection_; }
    void setSort(int column, Qt::SortOrder direction);
    // Sorts by the header's sort column; the comparison applies the header's direction.
    void sort();

    // Header texts and popup captions of the current language.
    void retranslate();

    void onHeaderClicked(int column);
    void onLineClicked();
    void onLineDoubleClicked() { onLineClicked(); }
    void onSpeedTestLine();
    void onConnectLine();
    void onCopyLineName();
    void popupLineMenu(const QPoint& pos);

    // Work of other subsystems, filled when the client is assembled.
    std::function<void()> onSpeedTest;  // single-line test (onSpeedTestClicked)
    std::function<void()> onConnect;    // onConnectClicked
    std::function<void()> onSorted;     // showpoolstatus after a header click

    QAction* speedTestLineAction = nullptr;
    QAction* connectLineAction = nullptr;
    QAction* copyLineNameAction = nullptr;

signals:
    // Any mouse click (or double click) on the list, rows or empty space.
    void clicked();
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupView();
    void showSortIndicator();

    const InterfaceState& ui_;
    Platform& platform_;
    MainWindow& form_;
    LineModel* model_;
    LineDelegate* delegate_;
    // The view's viewport, whose mouse events we watch. Compared, never followed: events
    // still reach the filter while the main window is being torn down.
    const QObject* viewport_ = nullptr;
    int sortColumn_ = 1;
    Qt::SortOrder sortDirection_ = Qt::AscendingOrder;
};

}  // namespace zenrun
