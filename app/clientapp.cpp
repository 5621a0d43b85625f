#include "app/clientapp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "app/clientbus.h"
#include "backend/endpoints.h"
#include "backend/login.h"
#include "backend/loginwindow.h"
#include "backend/passwordchange.h"
#include "backend/qttranslations.h"
#include "backend/registration.h"
#include "backend/updatenotice.h"
#include "core/heaptrim.h"
#include "core/langtext.h"
#include "core/state/clientstate.h"
#include "helperclient/helperlink.h"
#include "lines/linelist.h"
#include "lines/lineview.h"
#include "lines/linkwatcher.h"
#include "lines/singletest.h"
#include "lines/speedtest.h"
#include "lines/speedtestdialog.h"
#include "netcfg/dns.h"
#include "netcfg/routes.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/iphelper.h"
#include "platform/notices.h"
#include "platform/os/desktop/qtdialogs.h"
#include "platform/platform.h"
#include "platform/systemevents.h"
#include "session/linerotation.h"
#include "session/qualitydisplay.h"
#include "session/statusreport.h"
#include "session/trafficdisplay.h"
#include "settings/settings.h"
#include "settings/settingsdialog.h"
#include "ui/mainwindow.h"
#include "ui/uifont.h"
#include "ui/webpane.h"
#include "vpn/connect.h"
#include "vpn/dialmonitor.h"
#include "vpn/disconnect.h"
#include "vpn/l2tp.h"
#include "vpn/layouts.h"
#include "vpn/repair.h"

namespace zenrun {

ClientApp::ClientApp(ClientState& state, Platform& platform, Options options)
    : state_(state), platform_(platform), options_(options) {
    fillSeams();
}

// The platform outlives the windows: it must not word or show anything through them later.
ClientApp::~ClientApp() {
    if (platform_.systemEvents) platform_.systemEvents->onChange = nullptr;
    platform_.notices->show = nullptr;
    platform_.notices->inform = nullptr;
    platform_.notices->word = nullptr;
}

// What the platform tells the user itself (the helper missing or silent, polkit's no, the
// DNS servers the helper put back) goes to the status label, in the user's language.
void ClientApp::wireNotices() {
    ServiceNotices& n = *platform_.notices;
    n.word = [this](const QString& english, const QString& chinese) {
        return langtext(state_.ui.language, english, chinese);
    };
    QLabel* label = main_->statusLabel;
    n.show = [label](const QString& text) {
        setred(*label);
        label->setText(text);
    };
    n.inform = [label](const QString& text) {
        setwindowtext(*label);
        label->setText(text);
    };
}

void ClientApp::fillSeams() {
    seams_.showLogin = [this] {
        LoginWindow form(main_.get());
        form.bannerPane->setFetchEnabled(options_.fetchPages);
        Login login(state_.account, state_.codes, state_.ui, state_.lines, platform_, form, *main_,
                    Hosts::defaults());
        login.showRegistration = [this] {
            if (seams_.showRegistration) seams_.showRegistration();
        };
        platform_.dialogs->execModal(form);
    };

    // --- Account dialogs ---------------------------------------------------------------
    // Opened from the login window and from the main window's menu: each above the window
    // that opened it, always talking to the primary host.
    auto opener = [this] {
        QWidget* owner = QtDialogs::owner();
        return owner ? owner : static_cast<QWidget*>(main_.get());
    };
    seams_.showRegistration = [this, opener] {
        showregistration(state_.ui.language, platform_, Hosts::defaults().primary, opener());
    };
    seams_.showPassword = [this, opener] {
        showpassword(state_.ui.language, platform_, Hosts::defaults().primary, opener());
    };
    // --- end Account dialogs -----------------------------------------------------------

    // --- Lines -------------------------------------------------------------------------
    seams_.restoreLastLine = [this] {
        lineView_->retranslate();  // the language is known once the login is done
        lineList_->loadareas();
    };
    seams_.selectFirstArea = [this] { lineList_->selectFirstArea(); };
    seams_.refreshLines = [this] { lineList_->onRefreshLines(); };
    // --- end Lines ---------------------------------------------------------------------

    // --- Latency -----------------------------------------------------------------------
    seams_.stopSpeedTest = [this] {
        if (speedTest_) speedTest_->stop();
    };
    // --- end Latency -------------------------------------------------------------------

    // --- Routes ------------------------------------------------------------------------
    seams_.applyRouteMode = [this] {
        if (routes_) routes_->onRouteModeChanged();
    };
    seams_.removeRoutes = [this] {
        if (routes_) routes_->delroutesonteardown();
    };
    // --- end Routes --------------------------------------------------------------------

    // --- Settings and DNS --------------------------------------------------------------
    seams_.captureLocalDns = [this] {
        if (dns_) dns_->getlocaldns();
    };
    seams_.showSettings = [this] { showSettings(); };
    // --- end Settings and DNS ----------------------------------------------------------
    // --- Connection ----------------------------------------------------------------------
    seams_.createDialComponents = [this] {
        if (l2tp_) l2tp_->createparameterkey(*platform_.services);
    };
    seams_.connect = [this] {
        if (connect_) connect_->onConnectClicked();
    };
    seams_.disconnect = [this] {
        if (disconnect_) disconnect_->onDisconnectClicked();
    };
    seams_.hangUp = [this] {
        if (disconnect_) disconnect_->clearvpnentry();
    };
    seams_.forceL2tp = [this] {
        if (l2tp_) l2tp_->onForceL2tp();
    };
    seams_.endClient = [this] {
        if (platform_.helper) platform_.helper->endClient();
    };
    // --- end Connection ------------------------------------------------------------------

    // --- Session supervision -----------------------------------------------------------
    // The change-line hot key clicks the hidden menu item changeLineAction.
    seams_.oneChangeLine = [this] {
        if (rotation_) rotation_->onChangeLine();
    };
    // --- end Session supervision -------------------------------------------------------
}

// --- Lines -----------------------------------------------------------------------------
// Line list and areas, and the line list view.
void ClientApp::createLines() {
    MainWindow& f = *main_;
    lineView_ = new LineView(state_.ui, platform_, f);
    lineList_ = std::make_unique<LineList>(state_.account, state_.codes, state_.ui, state_.lines,
                                           platform_, f, *lineView_);
    LineList* list = lineList_.get();
    LineView* view = lineView_;
    QObject::connect(f.areaCombo, &QComboBox::activated, &f, [list] { list->onAreaChanged(); });
    QObject::connect(f.storedAreaCombo, &QComboBox::activated, &f,
                     [list] { list->onStoredAreaChanged(); });
    QObject::connect(f.lineSearchButton, &QPushButton::clicked, &f,
                     [list] { list->onLineSearchClicked(); });
    QObject::connect(f.lineSearchEdit, &QLineEdit::returnPressed, &f,
                     [list] { list->onLineSearchClicked(); });
    QObject::connect(f.lineTable->horizontalHeader(), &QHeaderView::sectionClicked, view,
                     [view](int column) { view->onHeaderClicked(column); });
    QObject::connect(view, &LineView::clicked, view, [view] { view->onLineClicked(); });
    QObject::connect(view, &LineView::doubleClicked, view, [view] { view->onLineDoubleClicked(); });
    QObject::connect(f.lineTable, &QTableView::customContextMenuRequested, view,
                     [view](const QPoint& pos) { view->popupLineMenu(pos); });
    QObject::connect(view->speedTestLineAction, &QAction::triggered, view,
                     [view] { view->onSpeedTestLine(); });
    QObject::connect(view->connectLineAction, &QAction::triggered, view,
                     [view] { view->onConnectLine(); });
    QObject::connect(view->copyLineNameAction, &QAction::triggered, view,
                     [view] { view->onCopyLineName(); });
    view->onConnect = [this] {
        if (shell_ && shell_->seams().connect) shell_->seams().connect();
    };
}
// --- end Lines -------------------------------------------------------------------------

// --- Latency ---------------------------------------------------------------------------
void ClientApp::createLatency() {
    MainWindow& f = *main_;
    speedTest_ = std::make_unique<SpeedTest>(state_.ui, state_.lines, platform_, f, *lineView_);
    speedForm_ = std::make_unique<SpeedTestDialog>(main_.get());  // destroyed before main_
    singleTest_ = std::make_unique<SingleTest>(state_.ui, state_.lines, platform_, f, *speedForm_);
    linkWatcher_ = std::make_unique<LinkWatcher>(state_.account, state_.ui, state_.options,
                                                 platform_, f, *speedTest_);
    SpeedTest* batch = speedTest_.get();
    SingleTest* single = singleTest_.get();
    LinkWatcher* watcher = linkWatcher_.get();
    QObject::connect(f.batchSpeedTestButton, &QPushButton::clicked, &f,
                     [batch] { batch->onBatchSpeedTestClicked(); });
    QObject::connect(f.speedTestButton, &QPushButton::clicked, &f,
                     [single] { single->onSpeedTestClicked(); });
    QObject::connect(speedForm_->retryButton, &QPushButton::clicked, speedForm_.get(),
                     [single] { single->onRetryClicked(); });
    speedForm_->onShow = [single] { single->onShown(); };
    lineView_->onSpeedTest = [single] { single->onSpeedTestClicked(); };
    lineView_->onSorted = [batch] { batch->showpoolstatus(); };
    f.sweepRefreshTimer->setHandler([batch] { batch->onSweepRefreshTick(); });
    // After link-up the watcher may hide the window to the tray; where no tray is shown the
    // shell puts it on the task bar instead.
    f.linkNoticeTimer->setHandler([this, watcher] {
        watcher->onLinkNoticeTick();
        if (shell_) shell_->keepReachable();
    });
}
// --- end Latency -----------------------------------------------------------------------

// --- Routes ----------------------------------------------------------------------------
// The route table lives as long as the main window; routes a killed earlier run left
// behind are removed before anything else touches the table.
void ClientApp::makeRoutes() {
    routes_ = std::make_unique<Routes>(
        state_.account, state_.ui, state_.lines, state_.link, *platform_.ipHelper,
        Routes::Controls{main_->routeModeCombo, main_->routeListCombo, main_->loadRoutesButton,
                         main_->deleteRoutesButton},
        // Through the helper, its record of what this client added is the one that undoes.
        platform_.helper ? QString() : platform_.stateDir + QStringLiteral("/routes.journal"));
    routes_->wire();
    routes_->clearleftoverroutes();
}
// --- end Routes ------------------------------------------------------------------------

// --- Settings and DNS ------------------------------------------------------------------
void ClientApp::makeDns() {
    if (!platform_.dns) return;
    dns_ = std::make_unique<Dns>(state_.ui, state_.link, state_.dns, *platform_.dns,
                                 platform_.ras.get(), routes_->routerlist);
    std::shared_ptr<ServiceNotices> notices = platform_.notices;
    dns_->onChanged = [notices](const QString& text) { notices->news(text); };
}

namespace {
Settings::HotKey mainHotKey(MainShell& shell) {
    return {[&shell](std::uint32_t key) { return shell.registerHotKey(key); },
            [&shell] { shell.releaseHotKey(); }, [&shell] { return shell.hotKeyNote(); }};
}
}  // namespace

// Its creation applies the stored options, the hot key included, from start-up on.
void ClientApp::createSettingsInstance() {
    settingsInstance_ = std::make_unique<SettingsDialog>();
    settingsInstanceLogic_ = std::make_unique<Settings>(
        state_.account, state_.ui, state_.link, state_.options, *platform_.registry,
        *platform_.dialogs, *settingsInstance_, dns_.get(), mainHotKey(*shell_));
    settingsInstanceLogic_->onCreated();
}

// Each opening is a new dialog that loads (and applies) the stored options again.
void ClientApp::showSettings() {
    SettingsDialog form(main_.get());
    Settings settings(state_.account, state_.ui, state_.link, state_.options, *platform_.registry,
                      *platform_.dialogs, form, dns_.get(), mainHotKey(*shell_));
    settings.onCreated();
    platform_.dialogs->execModal(form);
}
// --- end Settings and DNS --------------------------------------------------------------

// --- Connection ------------------------------------------------------------------------
void ClientApp::createVpn() {
    MainWindow& f = *main_;
    repair_ =
        std::make_unique<ServiceRepair>(*platform_.registry, *platform_.services, *platform_.clock,
                                        [this] { return shell_ && shell_->closing(); });
    disconnect_ = std::make_unique<Disconnect>(state_.ui, state_.link, *platform_.ras, *routes_, f);
    l2tp_ = std::make_unique<L2tpPreparation>(state_.ui, *platform_.registry, *platform_.dialogs, f,
                                              *repair_);
    LineView* view = lineView_;
    connect_ = std::make_unique<Connect>(
        state_.account, state_.codes, state_.ui, state_.lines, state_.link, state_.options,
        platform_, f, *routes_, *disconnect_, *l2tp_, [view] { return view->focusedNode(); });
    Connect* conn = connect_.get();
    dialMonitor_ = std::make_unique<DialMonitor>(
        state_.ui, state_.link, state_.options, *platform_.ras, *platform_.dialogs, *routes_, f,
        *disconnect_, [conn] { conn->onConnectClicked(); });
    dialMonitor_->wire();
    Disconnect* disc = disconnect_.get();
    L2tpPreparation* l2tp = l2tp_.get();
    QObject::connect(f.connectButton, &QPushButton::clicked, &f,
                     [conn] { conn->onConnectClicked(); });
    QObject::connect(f.rotationConnectButton, &QPushButton::clicked, &f,
                     [conn] { conn->onRotationConnect(); });
    // Disconnect ends what a connect still waits for first, so it never waits behind it.
    QObject::connect(f.disconnectButton, &QPushButton::clicked, &f, [this, disc] {
        if (platform_.helper) platform_.helper->cancelWaits();
        disc->onDisconnectClicked();
    });
    QObject::connect(f.l2tpRadio, &QRadioButton::clicked, &f, [l2tp] { l2tp->onL2tpChosen(); });
    QObject::connect(f.pptpRadio, &QRadioButton::clicked, &f, [l2tp] { l2tp->onPptpChosen(); });
}

// After a sleep or a change of the network a link may be gone before pppd's echo requests
// notice it, and the delays measured before no longer tell how the lines answer from here.
void ClientApp::wireSystemEvents() {
    if (!platform_.systemEvents) return;
    platform_.systemEvents->onChange = [this](SystemChange) {
        speedTest_->markStale();
        dialMonitor_->checkNow();
    };
}
// --- end Connection --------------------------------------------------------------------

// --- Session supervision ---------------------------------------------------------------
// What runs while a link is up. The timers are started and stopped by connect, the dial
// monitor and disconnect; the handlers only need them wired. Built after the connection,
// whose operations they call.
void ClientApp::createSupervision() {
    MainWindow& f = *main_;
    Connect* conn = connect_.get();
    Disconnect* disc = disconnect_.get();
    linkActions_.disconnect = [disc] { disc->onDisconnectClicked(); };
    linkActions_.disconnect2 = [disc] { disc->onRotationDisconnect(); };
    linkActions_.reconnect2 = [conn] { conn->onRotationConnect(); };
    traffic_ = std::make_unique<TrafficDisplay>(state_.ui, state_.link, platform_, f);
    report_ = std::make_unique<StatusReport>(state_.account, state_.ui, state_.link, platform_, f,
                                             linkActions_);
    rotation_ = std::make_unique<LineRotation>(state_.ui, state_.lines, state_.options, platform_,
                                               f, *lineView_, linkActions_);
    f.trafficTimer->setHandler([t = traffic_.get()] { t->onTrafficTick(); });
    f.statusReportTimer->setHandler([r = report_.get()] { r->onStatusReportTick(); });
    f.lineRotationTimer->setHandler([r = rotation_.get()] { r->onLineRotationTick(); });
    f.changeLineTimer->setHandler([r = rotation_.get()] { r->onChangeLineTick(); });
}
// --- end Session supervision -----------------------------------------------------------

bool ClientApp::start() {
    // The login window speaks Chinese until a language is chosen, its message boxes too;
    // every window draws with the program's one typeface.
    useqttranslations(state_.ui.language);
    useuifont();
    main_ = std::make_unique<MainWindow>(*platform_.clock);
    wireNotices();
    createLines();
    createLatency();
    makeRoutes();
    makeDns();
    createVpn();
    createSupervision();
    quality_ =
        std::make_unique<QualityDisplay>(state_.ui, state_.link, platform_, *main_, *lineView_);
    wireSystemEvents();
    heapReturn_ = platform_.clock->createTimer(kHeapReturnMs);
    heapReturn_->setHandler([] { returnfreeheap(); });
    heapReturn_->setEnabled(true);
    if (options_.serveSessionBus) {
        bus_ = std::make_unique<ClientBus>(QDBusConnection::sessionBus(), *this, state_, platform_);
        bus_->serve();
    }
    main_->bannerPane->setFetchEnabled(options_.fetchPages);
    main_->noticePane->setFetchEnabled(options_.fetchPages);
    if (auto* qd = dynamic_cast<QtDialogs*>(platform_.dialogs.get()))
        qd->setTrayIcon(main_->trayIcon);
    wireLogin();
    const Hosts hosts = Hosts::defaults();
    shell_ = std::make_unique<MainShell>(
        state_.account, state_.codes, state_.ui, state_.lines, state_.link, platform_, *main_,
        seams_, MainShell::PageHosts{hosts.siblingAccount, hosts.siblingPages, hosts.helpSite});
    shell_->onCreated();
    if (!state_.account.signedIn) return false;
    createLoginInstances();
    createSettingsInstance();
    main_->centreOnScreen();
    main_->show();
    // A user whose privileged service is missing learns it now, not at the first Connect.
    if (platform_.notices->probe) platform_.notices->probe();
    return true;
}

}  // namespace zenrun
