/*
 * Builds the main window at a fixed size: controls placed at absolute positions on a 690 by 488
 * client widget, a three-row status strip at its foot, menus and a tray icon. A hidden offstage
 * widget holds further combos, labels, a panel and a status bar that are never on screen. The rest
 * of the client can still read and write them like the visible controls. The constructor builds
 * controls, offstage parts and menus, fixes the size, then creates the timers from the given
 * Clock. Other code works through the public members, and through onShow, onCloseQuery and
 * onClose, which the show and close events call when set.
 */
#include "ui/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QVBoxLayout>

#include "core/appinfo.h"
#include "ui/appicon.h"
#include "ui/elidelabel.h"
#include "ui/striplayout.h"
#include "ui/webpane.h"

namespace zenrun {

namespace {
constexpr int kClientWidth = 690;
constexpr int kClientHeight = 488;
// The notice pane and line table subtract this height so they end above the strip. Notice pane:
// 488 - 60 - 358 = 70 high from y 354, ending at 424. Line table: 290 high from 134, also ending
// at 424. The strip starts at 428.
constexpr int kStripHeight = 60;  // three rows of the status strip

// Sets the geometry and hands back the same pointer with its type. Creating, placing and storing a
// control fit in one expression.
template <typename W>
W* place(W* w, int x, int y, int width, int height) {
    w->setGeometry(x, y, width, height);
    return w;
}
}  // namespace

MainWindow::MainWindow(Clock& clock, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString::fromUtf8(kAppTitle));
    buildControls();
    buildOffstage();
    buildMenus();
    // Makes the window keep its layout's size hint, which the fixed-size client widget decides.
    layout()->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

    // Each timer comes from the injected Clock, so tests with a simulated clock control every
    // interval. The lambda holds clock by reference but is used only inside the constructor.
    auto timer = [&clock](int interval) { return clock.createTimer(interval); };
    firstShowTimer = timer(1000);
    sweepRefreshTimer = timer(2000);
    linkNoticeTimer = timer(1000);
    trafficTimer = timer(4000);
    statusReportTimer = timer(218000);
    dialCheckTimer = timer(13000);
    dialStatusTimer = timer(1000);
    redialTimer = timer(20000);
    lineRotationTimer = timer(30000);
    changeLineTimer = timer(15000);
    versionReminderTimer = timer(15000);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    bannerPane = place(new WebPane(client), 0, 0, kClientWidth, 96);
    bannerPane->setObjectName(QStringLiteral("bannerPane"));

    lineGroup = place(new QGroupBox(client), 6, 100, 250, 214);
    lineGroup->setObjectName(QStringLiteral("lineGroup"));
    // Radio buttons sharing lineGroup as parent are exclusive, so checking PPTP here means L2TP
    // starts unchecked.
    pptpRadio = place(new QRadioButton(QStringLiteral("PPTP"), lineGroup), 12, 20, 80, 22);
    pptpRadio->setObjectName(QStringLiteral("pptpRadio"));
    pptpRadio->setChecked(true);
    l2tpRadio = place(new QRadioButton(QStringLiteral("L2TP"), lineGroup), 120, 20, 80, 22);
    l2tpRadio->setObjectName(QStringLiteral("l2tpRadio"));
    areaCombo = place(new QComboBox(lineGroup), 12, 48, 226, 26);
    areaCombo->setObjectName(QStringLiteral("areaCombo"));
    lineCombo = place(new QComboBox(lineGroup), 12, 80, 226, 26);
    lineCombo->setObjectName(QStringLiteral("lineCombo"));
    routeModeCaption = place(new QLabel(lineGroup), 12, 116, 70, 22);
    routeModeCaption->setObjectName(QStringLiteral("routeModeCaption"));
    routeModeCombo = place(new QComboBox(lineGroup), 84, 114, 154, 26);
    routeModeCombo->setObjectName(QStringLiteral("routeModeCombo"));
    routeModeCombo->addItem(QStringLiteral("全局加速"));  // item 0 is always the global mode
    batchSpeedTestButton =
        place(new QPushButton(QStringLiteral("批量测速"), lineGroup), 12, 150, 108, 28);
    batchSpeedTestButton->setObjectName(QStringLiteral("batchSpeedTestButton"));
    speedTestButton =
        place(new QPushButton(QStringLiteral("单个测速"), lineGroup), 130, 150, 108, 28);
    speedTestButton->setObjectName(QStringLiteral("speedTestButton"));
    encryptionCheck = place(new QCheckBox(QStringLiteral("增加加密"), lineGroup), 12, 188, 200, 22);
    encryptionCheck->setObjectName(QStringLiteral("encryptionCheck"));

    connectButton = place(new QPushButton(QStringLiteral("连 接"), client), 6, 318, 122, 32);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    disconnectButton = place(new QPushButton(QStringLiteral("断 开"), client), 134, 318, 122, 32);
    disconnectButton->setObjectName(QStringLiteral("disconnectButton"));
    // Disabled until a connection starts. VpnRig's idle() and connecting() read this enabled
    // state.
    disconnectButton->setEnabled(false);
    // Same place and size as connectButton but hidden, so whichever of the two is shown takes the
    // spot.
    rotationConnectButton =
        place(new QPushButton(QStringLiteral("连 接"), client), 6, 318, 122, 32);
    rotationConnectButton->setObjectName(QStringLiteral("rotationConnectButton"));
    rotationConnectButton->hide();

    // Fills the gap between the buttons and the status strip (see kStripHeight).
    noticePane = place(new WebPane(client), 6, 354, 250, kClientHeight - kStripHeight - 358);
    noticePane->setObjectName(QStringLiteral("noticePane"));

    lineSearchEdit = place(new QLineEdit(client), 262, 102, 336, 26);
    lineSearchEdit->setObjectName(QStringLiteral("lineSearchEdit"));
    lineSearchButton = place(new QPushButton(QStringLiteral("搜索"), client), 604, 101, 80, 28);
    lineSearchButton->setObjectName(QStringLiteral("lineSearchButton"));

    lineTable = place(new QTableView(client), 262, 134, 422, kClientHeight - kStripHeight - 138);
    lineTable->setObjectName(QStringLiteral("lineTable"));
    // The view emits customContextMenuRequested instead of showing Qt's default menu, and lineMenu
    // is created for that use.
    lineTable->setContextMenuPolicy(Qt::CustomContextMenu);

    // Both route buttons sit hidden over the top edge of the line table's area.
    loadRoutesButton =
        place(new QPushButton(QStringLiteral("加载路由表"), client), 262, 134, 100, 28);
    loadRoutesButton->setObjectName(QStringLiteral("loadRoutesButton"));
    loadRoutesButton->hide();
    deleteRoutesButton =
        place(new QPushButton(QStringLiteral("删除路由表"), client), 366, 134, 100, 28);
    deleteRoutesButton->setObjectName(QStringLiteral("deleteRoutesButton"));
    deleteRoutesButton->hide();

    // The status strip is three rows, so every text of every state shows whole in each
    // language: a dial error (up to ~90 characters in English) next to the connection mode,
    // the traffic and online time next to the line, the account next to the local address.
    // Long texts do not share a row with each other. Within a row the labels share the width
    // by weight, so an outside text longer than any of ours (a line name, the account
    // information) cannot cover its neighbour and is shortened with a sign instead.
    statusStrip =
        place(new QFrame(client), 0, kClientHeight - kStripHeight, kClientWidth, kStripHeight);
    statusStrip->setObjectName(QStringLiteral("statusStrip"));
    statusStrip->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(statusStrip);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(0);
    auto row = [rows] {
        auto* strip = new StripLayout;
        strip->setSpacing(12);
        rows->addLayout(strip);
        return strip;
    };
    // The Ignored horizontal policy keeps a label's text from widening it. Its width comes only
    // from its weight in the row, so a long text is shortened instead of covering its neighbour.
    auto label = [this](StripLayout* strip, const char* name, const QString& text, int weight,
                        Qt::Alignment align = Qt::AlignLeft) {
        auto* l = new ElideLabel(text, statusStrip);
        l->setObjectName(QString::fromLatin1(name));
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setAlignment(align | Qt::AlignVCenter);
        strip->addWidget(l, weight);
        return l;
    };
    StripLayout* first = row();
    // Takes five sixths of the first row, with protocolLabel getting the rest. The other two rows
    // split 3 to 2.
    statusLabel = label(first, "statusLabel", QStringLiteral("未连接"), 5);
    statusLabel->setStyleSheet(QStringLiteral("color: red;"));
    protocolLabel =
        label(first, "protocolLabel", QStringLiteral("连接方式：自动"), 1, Qt::AlignRight);
    StripLayout* second = row();
    trafficLabel = label(second, "trafficLabel", {}, 3);
    lineLabel = label(second, "lineLabel", {}, 2, Qt::AlignRight);
    StripLayout* third = row();
    userLabel = label(third, "userLabel", {}, 3);
    localIpLabel = label(third, "localIpLabel", {}, 2, Qt::AlignRight);

    lineMenu = new QMenu(this);
    lineMenu->setObjectName(QStringLiteral("lineMenu"));
}

void MainWindow::buildOffstage() {
    // Kept hidden, so none of its children is ever shown, yet they live as long as the window.
    offstage_ = new QWidget(this);
    offstage_->setObjectName(QStringLiteral("offstage"));
    offstage_->hide();
    storedAreaCombo = new QComboBox(offstage_);
    storedAreaCombo->setObjectName(QStringLiteral("storedAreaCombo"));
    routeListCombo = new QComboBox(offstage_);
    routeListCombo->setObjectName(QStringLiteral("routeListCombo"));
    routeListCombo->setEditable(false);  // typing into it has no effect
    // Also disabled, so the user cannot change the route list through it either.
    routeListCombo->setEnabled(false);
    auto label = [this](const char* name) {
        auto* l = new QLabel(offstage_);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    speedTestPanel = new QWidget(offstage_);
    speedTestPanel->setObjectName(QStringLiteral("speedTestPanel"));
    poolStatusLabel = new QLabel(speedTestPanel);
    poolStatusLabel->setObjectName(QStringLiteral("poolStatusLabel"));
    speedTestStopButton = new QPushButton(speedTestPanel);
    speedTestStopButton->setObjectName(QStringLiteral("speedTestStopButton"));
    // Captions of the area, line and protocol choices; the choices speak for themselves on
    // screen, so these only hold their language's text.
    areaCaption = label("areaCaption");
    areaCaption->setText(QStringLiteral("地区:"));
    lineCaption = label("lineCaption");
    lineCaption->setText(QStringLiteral("线路:"));
    protocolCaption = label("protocolCaption");
    protocolCaption->setText(QStringLiteral("协议:"));
    messageBar = new QStatusBar(offstage_);
    messageBar->setObjectName(QStringLiteral("messageBar"));
}

void MainWindow::buildMenus() {
    QMenuBar* mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("mainMenu"));
    // Adds a named action. Those created with visible false stay in their menu but are not shown
    // until other code makes them visible.
    auto item = [](QMenu* menu, const char* name, const QString& caption, bool visible = true) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setVisible(visible);
        return a;
    };
    accountMenu = mainMenu->addMenu(QStringLiteral("帐户管理"));
    accountMenu->setObjectName(QStringLiteral("accountMenu"));
    registerAction = item(accountMenu, "registerAction", QStringLiteral("帐户注册"));
    changePasswordAction = item(accountMenu, "changePasswordAction", QStringLiteral("修改密码"));
    loginHistoryAction = item(accountMenu, "loginHistoryAction", QStringLiteral("登录查询"), false);

    linesMenu = mainMenu->addMenu(QStringLiteral("刷新线路"));
    linesMenu->setObjectName(QStringLiteral("linesMenu"));
    refreshLinesAction = item(linesMenu, "refreshLinesAction", QStringLiteral("刷新线路"));
    forceL2tpAction = item(linesMenu, "forceL2tpAction", QStringLiteral("L2TP强制生效"), false);
    settingsAction = item(linesMenu, "settingsAction", QStringLiteral("高级设置"));
    changeLineAction = item(linesMenu, "changeLineAction", QStringLiteral("一键换IP"), false);

    helpMenu = mainMenu->addMenu(QStringLiteral("常见问题"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    // Hides the whole help menu from the bar, while its actions are still created below.
    helpMenu->menuAction()->setVisible(false);
    tutorialAction = item(helpMenu, "tutorialAction", QStringLiteral("使用教程"));
    faqAction = item(helpMenu, "faqAction", QStringLiteral("常见问题"));
    userNoticeAction = item(helpMenu, "userNoticeAction", QStringLiteral("用户须知"));
    newsAction = item(helpMenu, "newsAction", QStringLiteral("新闻公告"));
    aboutAction = item(helpMenu, "aboutAction", QStringLiteral("关于"));

    trayMenu = new QMenu(this);
    trayMenu->setObjectName(QStringLiteral("trayMenu"));
    trayShowAction = item(trayMenu, "trayShowAction", QStringLiteral("显示主界面"));
    trayExitAction = item(trayMenu, "trayExitAction", QStringLiteral("退出"));
    trayConnectAction = item(trayMenu, "trayConnectAction", QStringLiteral("连接"), false);
    trayDisconnectAction = item(trayMenu, "trayDisconnectAction", QStringLiteral("断开"), false);
    traySettingsAction = item(trayMenu, "traySettingsAction", QStringLiteral("高级设置"));
    trayAboutAction = item(trayMenu, "trayAboutAction", QStringLiteral("关于"));

    // Shares one icon with the window through appicon().
    trayIcon = new QSystemTrayIcon(appicon(), this);
    trayIcon->setObjectName(QStringLiteral("trayIcon"));
    trayIcon->setContextMenu(trayMenu);
    setWindowIcon(appicon());
}

void MainWindow::centreOnScreen() {
    // Sizes the window first so its frame geometry is final. It then moves it by the distance
    // between the screen's and the frame's centres. For a 700 by 540 frame at (0, 0) and a screen
    // centre of (960, 540), it moves to (610, 270). With no screen the window stays put.
    adjustSize();
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - frameGeometry().center() + pos());
}

void MainWindow::showEvent(QShowEvent* event) {
    // Qt's own handling runs first, then onShow if it is set.
    QMainWindow::showEvent(event);
    if (onShow) onShow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // When onCloseQuery is set and returns false, the close is ignored and onClose is not called.
    // With no query set, every close is accepted.
    if (onCloseQuery && !onCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    if (onClose) onClose();
}

}  // namespace zenrun
