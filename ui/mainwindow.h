#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "ui/elidelabel.h"  // the status strip's labels, complete for every caller
#include "ui/framebar.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QSystemTrayIcon;
class QTableView;

namespace zenrun {

class WebPane;

// The main window as a form: its controls, menus, tray icon and timers, under the names
// the client's logic uses. It holds no logic; the handlers are wired by the client.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Clock& clock, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Visible controls
    WebPane* bannerPane = nullptr;
    QGroupBox* lineGroup = nullptr;
    QRadioButton* pptpRadio = nullptr;
    QRadioButton* l2tpRadio = nullptr;
    QComboBox* lineCombo = nullptr;
    QComboBox* areaCombo = nullptr;
    QLabel* routeModeCaption = nullptr;
    QComboBox* routeModeCombo = nullptr;
    QPushButton* batchSpeedTestButton = nullptr;
    QPushButton* speedTestButton = nullptr;
    QCheckBox* encryptionCheck = nullptr;
    QPushButton* connectButton = nullptr;
    QPushButton* disconnectButton = nullptr;
    WebPane* noticePane = nullptr;
    QLineEdit* lineSearchEdit = nullptr;
    QPushButton* lineSearchButton = nullptr;
    QTableView* lineTable = nullptr;
    QFrame* statusStrip = nullptr;
    // The status strip, three rows: statusLabel | protocolLabel, trafficLabel | lineLabel,
    // userLabel | localIpLabel. Each label shortens a text too long even for its row with
    // "…" and shows it whole as a tooltip.
    ElideLabel* statusLabel = nullptr;
    ElideLabel* trafficLabel = nullptr;
    ElideLabel* userLabel = nullptr;
    ElideLabel* localIpLabel = nullptr;
    ElideLabel* lineLabel = nullptr;
    ElideLabel* protocolLabel = nullptr;
    // Captions of the area, line and protocol choices (texts set by the language switch)
    QLabel* areaCaption = nullptr;
    QLabel* lineCaption = nullptr;
    QLabel* protocolCaption = nullptr;

    // Controls that hold values off screen
    QComboBox* storedAreaCombo = nullptr;
    QComboBox* routeListCombo = nullptr;
    QWidget* speedTestPanel = nullptr;
    QLabel* poolStatusLabel = nullptr;
    QPushButton* speedTestStopButton = nullptr;
    QStatusBar* messageBar = nullptr;
    FrameBar areaTitles;
    FrameBar::Item* initialAreaTitle = nullptr;
    FrameBar::Item* currentAreaTitle = nullptr;

    // Hidden at start
    QPushButton* rotationConnectButton = nullptr;
    QPushButton* loadRoutesButton = nullptr;
    QPushButton* deleteRoutesButton = nullptr;

    // Main menu menuBar
    QMenu* accountMenu = nullptr;
    QAction* registerAction = nullptr;
    QAction* changePasswordAction = nullptr;
    QAction* loginHistoryAction = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* tutorialAction = nullptr;
    QAction* faqAction = nullptr;
    QAction* userNoticeAction = nullptr;
    QAction* newsAction = nullptr;
    QAction* aboutAction = nullptr;
    QMenu* linesMenu = nullptr;
    QAction* refreshLinesAction = nullptr;
    QAction* forceL2tpAction = nullptr;
    QAction* settingsAction = nullptr;
    QAction* changeLineAction = nullptr;

    // Tray icon and its menu
    QSystemTrayIcon* trayIcon = nullptr;
    QMenu* trayMenu = nullptr;
    QAction* trayShowAction = nullptr;
    QAction* trayExitAction = nullptr;
    QAction* trayConnectAction = nullptr;
    QAction* trayDisconnectAction = nullptr;
    QAction* traySettingsAction = nullptr;
    QAction* trayAboutAction = nullptr;

    // Popup menu of the line list
    QMenu* lineMenu = nullptr;

    // Timers (all disabled at start)
    std::unique_ptr<Timer> firstShowTimer;
    std::unique_ptr<Timer> sweepRefreshTimer;
    std::unique_ptr<Timer> linkNoticeTimer;
    std::unique_ptr<Timer> trafficTimer;
    std::unique_ptr<Timer> statusReportTimer;
    std::unique_ptr<Timer> dialCheckTimer;
    std::unique_ptr<Timer> dialStatusTimer;
    std::unique_ptr<Timer> redialTimer;
    std::unique_ptr<Timer> lineRotationTimer;
    std::unique_ptr<Timer> changeLineTimer;
    std::unique_ptr<Timer> versionReminderTimer;

    void centreOnScreen();

    // Window events, wired by the client.
    std::function<void()> onShow;
    std::function<bool()> onCloseQuery;  // false refuses the close
    std::function<void()> onClose;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildOffstage();
    void buildMenus();

    QWidget* offstage_ = nullptr;  // never shown: parent of the value-holding controls
};

}  // namespace zenrun
