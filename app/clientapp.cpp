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
#include "backend/loginform.h"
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
#include "lines/speedtestform.h"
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
#include "settings/settingsform.h"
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
    QLabel* label = main_->statuslabel;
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
        Tfrmlogin form(main_.get());
        form.wb1->setFetchEnabled(options_.fetchPages);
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
    seams_.refreshLines = [this] { lineList_->N14Click(); };
    // --- end Lines ---------------------------------------------------------------------

    // --- Latency -----------------------------------------------------------------------
    seams_.stopSpeedTest = [this] {
        if (speedTest_) speedTest_->stop();
    };
    // --- end Latency -------------------------------------------------------------------

    // --- Routes ------------------------------------------------------------------------
    seams_.applyRouteMode = [this] {
        if (routes_) routes_->routetypeChange();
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
        if (connect_) connect_->btn_connClick();
    };
    seams_.disconnect = [this] {
        if (disconnect_) disconnect_->btn_disconnClick();
    };
    seams_.hangUp = [this] {
        if (disconnect_) disconnect_->clearvpnentry();
    };
    seams_.forceL2tp = [this] {
        if (l2tp_) l2tp_->L2TPQ1Click();
    };
    seams_.endClient = [this] {
        if (platform_.helper) platform_.helper->endClient();
    };
    // --- end Connection ------------------------------------------------------------------

    // --- Session supervision -----------------------------------------------------------
    // The change-line hot key clicks the hidden menu item onechangeline.
    seams_.oneChangeLine = [this] {
        if (rotation_) rotation_->onechangelineClick();
    };
    // --- end Session supervision -------------------------------------------------------
}

// --- Lines -----------------------------------------------------------------------------
// Line list and areas, and the line list view.
void ClientApp::createLines() {
    Tfrmmain& f = *main_;
    lineView_ = new LineView(state_.ui, platform_, f);
    lineList_ = std::make_unique<LineList>(state_.account, state_.codes, state_.ui, state_.lines,
                                           platform_, f, *lineView_);
    LineList* list = lineList_.get();
    LineView* view = lineView_;
    QObject::connect(f.AreaTxt2, &QComboBox::activated, &f, [list] { list->AreaTxt2Change(); });
    QObject::connect(f.AreaTxt, &QComboBox::activated, &f, [list] { list->AreaTxtChange(); });
    QObject::connect(f.linenamesearch, &QPushButton::clicked, &f,
                     [list] { list->linenamesearchClick(); });
    QObject::connect(f.linenametxt, &QLineEdit::returnPressed, &f,
                     [list] { list->linenamesearchClick(); });
    QObject::connect(f.vt1->horizontalHeader(), &QHeaderView::sectionClicked, view,
                     [view](int column) { view->vt1HeaderClick(column); });
    QObject::connect(view, &LineView::clicked, view, [view] { view->vt1Click(); });
    QObject::connect(view, &LineView::doubleClicked, view, [view] { view->vt1DblClick(); });
    QObject::connect(f.vt1, &QTableView::customContextMenuRequested, view,
                     [view](const QPoint& pos) { view->popupLineMenu(pos); });
    QObject::connect(view->N17, &QAction::triggered, view, [view] { view->N17Click(); });
    QObject::connect(view->N18, &QAction::triggered, view, [view] { view->N18Click(); });
    QObject::connect(view->N19, &QAction::triggered, view, [view] { view->N19Click(); });
    view->onConnect = [this] {
        if (shell_ && shell_->seams().connect) shell_->seams().connect();
    };
}
// --- end Lines -------------------------------------------------------------------------

// --- Latency ---------------------------------------------------------------------------
void ClientApp::createLatency() {
    Tfrmmain& f = *main_;
    speedTest_ = std::make_unique<SpeedTest>(state_.ui, state_.lines, platform_, f, *lineView_);
    speedForm_ = std::make_unique<TForm1>(main_.get());  // destroyed before main_
    singleTest_ = std::make_unique<SingleTest>(state_.ui, state_.lines, platform_, f, *speedForm_);
    linkWatcher_ = std::make_unique<LinkWatcher>(state_.account, state_.ui, state_.options,
                                                 platform_, f, *speedTest_);
    SpeedTest* batch = speedTest_.get();
    SingleTest* single = singleTest_.get();
    LinkWatcher* watcher = linkWatcher_.get();
    QObject::connect(f.btn_speed, &QPushButton::clicked, &f, [batch] { batch->btn_speedClick(); });
    QObject::connect(f.cesu, &QPushButton::clicked, &f, [single] { single->cesuClick(); });
    QObject::connect(speedForm_->Button1, &QPushButton::clicked, speedForm_.get(),
                     [single] { single->Button1Click(); });
    speedForm_->onShow = [single] { single->FormShow(); };
    lineView_->onSpeedTest = [single] { single->cesuClick(); };
    lineView_->onSorted = [batch] { batch->showpoolstatus(); };
    f.Timer1->setHandler([batch] { batch->Timer1Timer(); });
    // After link-up the watcher may hide the window to the tray; where no tray is shown the
    // shell puts it on the task bar instead.
    f.Timer2->setHandler([this, watcher] {
        watcher->Timer2Timer();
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
        Routes::Controls{main_->routetype, main_->com_game, main_->sButton1, main_->sButton2},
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
    return {[&shell](std::uint32_t key) { return shell.SetHotKeyClick(key); },
            [&shell] { shell.releaseHotKey(); }, [&shell] { return shell.hotKeyNote(); }};
}
}  // namespace

// Its creation applies the stored options, the hot key included, from start-up on.
void ClientApp::createSettingsInstance() {
    settingsInstance_ = std::make_unique<TForm7>();
    settingsInstanceLogic_ = std::make_unique<Settings>(
        state_.account, state_.ui, state_.link, state_.options, *platform_.registry,
        *platform_.dialogs, *settingsInstance_, dns_.get(), mainHotKey(*shell_));
    settingsInstanceLogic_->FormCreate();
}

// Each opening is a new dialog that loads (and applies) the stored options again.
void ClientApp::showSettings() {
    TForm7 form(main_.get());
    Settings settings(state_.account, state_.ui, state_.link, state_.options, *platform_.registry,
                      *platform_.dialogs, form, dns_.get(), mainHotKey(*shell_));
    settings.FormCreate();
    platform_.dialogs->execModal(form);
}
// --- end Settings and DNS --------------------------------------------------------------

// --- Connection ------------------------------------------------------------------------
void ClientApp::createVpn() {
    Tfrmmain& f = *main_;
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
    dialMonitor_ = std::make_unique<DialMonitor>(state_.ui, state_.link, state_.options,
                                                 *platform_.ras, *platform_.dialogs, *routes_, f,
                                                 *disconnect_, [conn] { conn->btn_connClick(); });
    dialMonitor_->wire();
    Disconnect* disc = disconnect_.get();
    L2tpPreparation* l2tp = l2tp_.get();
    QObject::connect(f.btn_conn, &QPushButton::clicked, &f, [conn] { conn->btn_connClick(); });
    QObject::connect(f.btn_conn2, &QPushButton::clicked, &f, [conn] { conn->btn_conn2Click(); });
    // Disconnect ends what a connect still waits for first, so it never waits behind it.
    QObject::connect(f.btn_disconn, &QPushButton::clicked, &f, [this, disc] {
        if (platform_.helper) platform_.helper->cancelWaits();
        disc->btn_disconnClick();
    });
    QObject::connect(f.rb_lp2p, &QRadioButton::clicked, &f, [l2tp] { l2tp->rb_lp2pClick(); });
    QObject::connect(f.rb_pptp, &QRadioButton::clicked, &f, [l2tp] { l2tp->rb_pptpClick(); });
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
    Tfrmmain& f = *main_;
    Connect* conn = connect_.get();
    Disconnect* disc = disconnect_.get();
    linkActions_.disconnect = [disc] { disc->btn_disconnClick(); };
    linkActions_.disconnect2 = [disc] { disc->btn_disconn2Click(); };
    linkActions_.reconnect2 = [conn] { conn->btn_conn2Click(); };
    traffic_ = std::make_unique<TrafficDisplay>(state_.ui, state_.link, platform_, f);
    report_ = std::make_unique<StatusReport>(state_.account, state_.ui, state_.link, platform_, f,
                                             linkActions_);
    rotation_ = std::make_unique<LineRotation>(state_.ui, state_.lines, state_.options, platform_,
                                               f, *lineView_, linkActions_);
    f.rast12->setHandler([t = traffic_.get()] { t->rast12Timer(); });
    f.statuscheck->setHandler([r = report_.get()] { r->statuscheckTimer(); });
    f.autochangeline->setHandler([r = rotation_.get()] { r->autochangelineTimer(); });
    f.onechangetime->setHandler([r = rotation_.get()] { r->onechangetimeTimer(); });
}
// --- end Session supervision -----------------------------------------------------------

bool ClientApp::start() {
    // The login window speaks Chinese until a language is chosen, its message boxes too;
    // every window draws with the program's one typeface.
    useqttranslations(state_.ui.language);
    useuifont();
    main_ = std::make_unique<Tfrmmain>(*platform_.clock);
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
    main_->web1->setFetchEnabled(options_.fetchPages);
    main_->web2->setFetchEnabled(options_.fetchPages);
    if (auto* qd = dynamic_cast<QtDialogs*>(platform_.dialogs.get()))
        qd->setTrayIcon(main_->RzTrayIcon1);
    wireLogin();
    const Hosts hosts = Hosts::defaults();
    shell_ = std::make_unique<MainShell>(
        state_.account, state_.codes, state_.ui, state_.lines, state_.link, platform_, *main_,
        seams_, MainShell::PageHosts{hosts.siblingAccount, hosts.siblingPages, hosts.helpSite});
    shell_->FormCreate();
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
