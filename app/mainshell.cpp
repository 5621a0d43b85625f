/*
 * Runs the main window's life. The constructor fills in a default process exit and wires window
 * events, menu and tray actions and the hot key to handlers, so a click either opens a page or the
 * about box, or runs a seam that other subsystems supply. Every seam goes through run(), which
 * swallows what it throws. onCreated runs the login and closes the window when the user is not
 * signed in; onShown arms a timer whose tick does the first-show work; onClosed saves the
 * selection, tears down routes and dial-up state, and ends the process.
 */
#include "app/mainshell.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "core/appinfo.h"
#include "core/langtext.h"
#include "core/logcategories.h"
#include "core/state/account.h"
#include "core/state/interface.h"
#include "core/state/linestate.h"
#include "core/state/linkstate.h"
#include "platform/dialogs.h"
#include "platform/hotkeys.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "ui/hintstyle.h"
#include "ui/mainwindow.h"
#include "ui/webpane.h"

namespace zenrun {

namespace {
const QString kLastLineKey = QStringLiteral("\\SOFTWARE\\ravadeviz");
constexpr int kAtomBase = 0xC000;
}  // namespace

MainShell::MainShell(const Account& account, AccountCodes& codes, InterfaceState& ui,
                     LineState& lines, const LinkState& link, Platform& platform, MainWindow& form,
                     Seams seams, PageHosts hosts)
    : account_(account),
      codes_(codes),
      ui_(ui),
      lines_(lines),
      link_(link),
      platform_(platform),
      form_(form),
      seams_(std::move(seams)),
      hosts_(std::move(hosts)) {
    // Without a supplied exit, the default flushes every open C stream and then ends at once with
    // _Exit, which skips static destructors and atexit handlers.
    if (!seams_.exitProcess) {
        seams_.exitProcess = [](int code) {
            std::fflush(nullptr);
            std::_Exit(code);
        };
    }
    wire();
}

void MainShell::run(const std::function<void()>& step) const {
    // An empty seam is skipped without a trace, so an action whose seam was never filled does
    // nothing.
    if (!step) return;
    // Each step is a whole feature run from a window event: whatever it raises must not leave
    // the event, and a failing step costs only itself.
    try {
        step();
    } catch (const std::exception& e) {
        qCDebug(lcApp) << "step failed:" << e.what();
    } catch (...) {
        qCDebug(lcApp) << "step failed";
    }
}

void MainShell::wire() {
    form_.onShow = [this] { onShown(); };
    form_.onCloseQuery = [this] { return onCloseRequested(); };
    form_.onClose = [this] { onClosed(); };
    form_.firstShowTimer->setHandler([this] { onFirstShowTick(); });
    platform_.hotkeys->setHandler([this](int id) { onHotKeyPressed(id); });

    auto on = [](QAction* a, std::function<void()> f) {
        QObject::connect(a, &QAction::triggered, a, [f = std::move(f)] { f(); });
    };
    // The lambda keeps a pointer to the Seams member, not its value, so the function is looked up
    // when the action fires; a seam filled later through seams() still runs.
    auto seam = [this](std::function<void()> Seams::*member) {
        return [this, member] { run(seams_.*member); };
    };
    on(form_.registerAction, seam(&Seams::showRegistration));
    on(form_.changePasswordAction, seam(&Seams::showPassword));
    on(form_.loginHistoryAction,
       [this] { openPage(hosts_.accountSite, QStringLiteral("/vpnadmin/useradmin/")); });
    on(form_.tutorialAction,
       [this] { openPage(hosts_.clientPages, QStringLiteral("/qoclient162/help.htm")); });
    on(form_.faqAction, [this] { openPage(hosts_.helpSite, QStringLiteral("/help/")); });
    on(form_.userNoticeAction,
       [this] { openPage(hosts_.clientPages, QStringLiteral("/qoclient162/user.htm")); });
    on(form_.newsAction,
       [this] { openPage(hosts_.clientPages, QStringLiteral("/qoclient162/gg.htm")); });
    on(form_.aboutAction, [this] { aboutBox(); });
    on(form_.refreshLinesAction, seam(&Seams::refreshLines));
    on(form_.forceL2tpAction, seam(&Seams::forceL2tp));
    on(form_.settingsAction, seam(&Seams::showSettings));
    on(form_.changeLineAction, seam(&Seams::oneChangeLine));

    on(form_.trayShowAction, [this] { restoreFromTray(); });
    on(form_.trayExitAction, [this] { onTrayExit(); });
    // The tray's connect and disconnect press the window's own buttons, so they take the same path
    // as a click on them.
    on(form_.trayConnectAction, [this] { form_.connectButton->click(); });
    on(form_.trayDisconnectAction, [this] { form_.disconnectButton->click(); });
    on(form_.traySettingsAction, seam(&Seams::showSettings));
    on(form_.trayAboutAction, [this] { aboutBox(); });
    QObject::connect(form_.trayIcon, &QSystemTrayIcon::activated, &form_,
                     [this](QSystemTrayIcon::ActivationReason r) {
                         // Only the Trigger activation, a single click, restores the window; other
                         // activations such as the context menu do nothing here.
                         if (r == QSystemTrayIcon::Trigger) restoreFromTray();
                     });
}

void MainShell::onCreated() {
    // Routing and adapter services open their netlink sockets on demand: nothing to load.
    form_.setWindowTitle(QString::fromUtf8(kAppTitle));
    run(seams_.showLogin);
    run(seams_.createDialComponents);
    // Not signed in: the window is closed and the tray icon is never made visible.
    if (!account_.signedIn) {
        form_.close();
        return;
    }
    form_.trayIcon->setToolTip(form_.windowTitle());
    form_.trayIcon->setVisible(true);
    // The hint style is installed once, wrapping the current style by name; a later call finds it
    // in place and leaves it alone.
    if (!dynamic_cast<HintStyle*>(QApplication::style()))
        QApplication::setStyle(new HintStyle(QApplication::style()->name()));
}

// The first-show work runs once: a later show (a restore from the tray) must not refill the
// line list under a live link, nor read the tunnel's gateway and DNS as the local ones.
void MainShell::onShown() {
    if (ui_.firstShow != FirstShow::Pending) return;
    ui_.firstShow = FirstShow::Running;
    // The first-show work waits for the timer's tick, after the show event has returned.
    form_.firstShowTimer->setEnabled(true);
}

void MainShell::onFirstShowTick() {
    // A tick that finds the state not Running only marks it Done and stops the timer, so the work
    // runs at most once.
    if (ui_.firstShow == FirstShow::Running) {
        try {
            // A missing seam is thrown as the same runtime_error a failed restore raises, so both
            // fall back to the first area.
            if (!seams_.restoreLastLine) throw std::runtime_error("no line list");
            seams_.restoreLastLine();
        } catch (const std::runtime_error& e) {
            qCDebug(lcLines) << "saved line not restored:" << e.what();
            run(seams_.selectFirstArea);
        }
        form_.areaTitles.activate(form_.initialAreaTitle);
        // The two chain codes and the up code are derived from the user and pass codes and stored
        // back into the account codes.
        const FirstShowCodes codes = firstshowcodes(codes_.userCode, codes_.passCode);
        codes_.chainCode1 = codes.chaincode1;
        codes_.chainCode2 = codes.chaincode2;
        codes_.upCode = codes.upcode;
        run(seams_.applyRouteMode);
        // The route-mode caption and combo appear only for accounts with routes enabled.
        const bool routes = account_.routesEnabled;
        form_.routeModeCaption->setVisible(routes);
        form_.routeModeCombo->setVisible(routes);
        form_.lineLabel->setText(
            langtext(ui_.language, QStringLiteral("Line:"), QStringLiteral("当前节点：")) +
            form_.lineCombo->currentText());
        form_.bannerPane->navigate(QStringLiteral("http://") + account_.serverHost +
                                   QStringLiteral("/kivclient11/maintop.htm"));
        form_.noticePane->navigate(QStringLiteral("http://") + account_.serverHost +
                                   QStringLiteral("/kivclient11/news.htm"));
        run(seams_.captureLocalDns);
    }
    ui_.firstShow = FirstShow::Done;
    form_.firstShowTimer->setEnabled(false);
}

bool MainShell::onCloseRequested() {
    // With no link up the close goes ahead without asking; a No answer minimises the window and
    // refuses the close.
    if (!link_.connected) return true;
    const MsgAnswer a = platform_.dialogs->messageBox(
        QString::fromUtf8(kAppTitle),
        langtext(ui_.language,
                 QStringLiteral("Network is connected, are you sure you want to close it?"),
                 QStringLiteral("VPN正在连接,关闭将断开VPN连接,您确定要关闭吗")),
        MsgIcon::Question, MsgButtons::YesNo);
    if (a == MsgAnswer::Yes) return true;
    form_.showMinimized();
    return false;
}

void MainShell::onClosed() {
    if (closing_) return;
    // Set before any teardown step, so a second close event arriving while it is under way returns
    // at once.
    closing_ = true;
    if (account_.signedIn) {
        try {
            Registry& reg = *platform_.registry;
            reg.createKey(Hive::LocalMachine, kLastLineKey);
            // Both combo indices are written as decimal strings, the key created first so the
            // writes have somewhere to go.
            reg.writeString(Hive::LocalMachine, kLastLineKey, QStringLiteral("AREACombobox2"),
                            QString::number(form_.areaCombo->currentIndex()));
            reg.writeString(Hive::LocalMachine, kLastLineKey, QStringLiteral("IPCombobox2"),
                            QString::number(form_.lineCombo->currentIndex()));
        } catch (const RegistryError& e) {
            // Closing goes on; the next start finds the selection saved before.
            qCDebug(lcLines) << "last line not saved:" << e.what();
        }
    }
    // Teardown order: the hot key goes, pinging and the speed test stop, routes come off only when
    // they were added, the line is hung up, then the dial components are freed and the service
    // told the client ends; the exit comes last.
    releaseHotKey();
    lines_.pinging = false;
    run(seams_.stopSpeedTest);
    if (link_.routesAdded) run(seams_.removeRoutes);
    run(seams_.hangUp);
    form_.trayIcon->setVisible(false);
    // The two route batch files are deleted whether or not routes were added.
    platform_.shell->deleteFile(ui_.programFolder + QStringLiteral("delroute.bat"));
    platform_.shell->deleteFile(ui_.programFolder + QStringLiteral("route.bat"));
    run(seams_.freeDialComponents);
    run(seams_.endClient);
    seams_.exitProcess(0);
}

// One change-line key at a time: a new key replaces the one registered before.
bool MainShell::registerHotKey(std::uint32_t key) {
    releaseHotKey();
    const int atom = platform_.hotkeys->addAtom(QStringLiteral("MyHotKey"));
    atom_ = atom;
    // The key's id is the atom less kAtomBase, so an atom of kAtomBase + 5 gives id 5;
    // releaseHotKey unregisters by this id.
    ui_.hotKeyId = atom - kAtomBase;
    return platform_.hotkeys->registerKey(ui_.hotKeyId, key);
}

void MainShell::releaseHotKey() {
    platform_.hotkeys->unregisterKey(ui_.hotKeyId);
    // An atom of 0 means none is held, so a second release deletes nothing.
    if (atom_ != 0) platform_.hotkeys->deleteAtom(atom_);
    atom_ = 0;
}

void MainShell::onHotKeyPressed(int /*id*/) {
    // The id is ignored: a press always fires the change-line action, taking the same path as the
    // menu item.
    form_.changeLineAction->trigger();
}

HotKeyNote MainShell::hotKeyNote() const {
    const auto* report = dynamic_cast<const HotKeyReport*>(platform_.hotkeys.get());
    // A hot-key service that gives no report, or no atom held, yields an empty note.
    return report && atom_ != 0 ? report->note(ui_.hotKeyId) : HotKeyNote{};
}

void MainShell::keepReachable() {
    // A hidden window is shown minimised only when no tray icon is there to restore it from.
    if (form_.isHidden() && !platform_.dialogs->trayShown()) form_.showMinimized();
}

void MainShell::aboutBox() {
    platform_.dialogs->messageBox(
        langtext(ui_.language, QStringLiteral("About"), QStringLiteral("关于")),
        QString::fromUtf8(kAppTitle), MsgIcon::None, MsgButtons::Ok);
}

void MainShell::restoreFromTray() {
    form_.showNormal();
    form_.raise();
    form_.activateWindow();
}

void MainShell::onTrayExit() {
    // A live link is dropped through the disconnect seam before the window is closed.
    if (link_.connected) run(seams_.disconnect);
    form_.close();
}

void MainShell::openPage(const QString& host, const QString& path) {
    platform_.shell->openUrl(QStringLiteral("http://") + host + path);
}

}  // namespace zenrun
