#pragma once

#include <QObject>
#include <memory>

class QAction;

namespace zenrun {

struct Platform;
struct InterfaceState;
struct LinkState;
class LineView;
class QualityMonitor;
class QualityTest;
class QualityTestForm;
class QualityWindow;
class MainWindow;

// Where the connection's quality meets the user: the monitor and its window (from the main
// menu, the tray menu and a double click on the status strip), the figures in the tray
// icon's tooltip while a link is up, and the quality test of lines (from the main menu and
// the line list's popup menu).
class QualityDisplay : public QObject {
    Q_OBJECT
public:
    QualityDisplay(const InterfaceState& ui, const LinkState& link, Platform& platform,
                   MainWindow& form, LineView& view);
    ~QualityDisplay() override;

    QualityMonitor& monitor() { return *monitor_; }
    // Made when first opened: a client whose user never opens them keeps no room for them.
    QualityWindow& window();
    QualityTest& test();

    QAction* windowItem = nullptr;      // main menu
    QAction* testItem = nullptr;        // main menu
    QAction* trayWindowItem = nullptr;  // tray menu
    QAction* popupTestItem = nullptr;   // line list's popup menu

    void showWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    void showTrayFigures();

    const InterfaceState& ui_;
    const LinkState& link_;
    Platform& platform_;
    MainWindow& form_;
    LineView& view_;
    std::unique_ptr<QualityMonitor> monitor_;
    QualityWindow* window_ = nullptr;      // owned by the main window
    QualityTestForm* testForm_ = nullptr;  // owned by the main window
    std::unique_ptr<QualityTest> test_;
    bool trayFigures_ = false;  // the tooltip shows figures now
};

}  // namespace zenrun
