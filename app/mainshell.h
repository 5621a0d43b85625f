#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "platform/hotkeyreport.h"

namespace zenrun {

struct Platform;
struct Account;
struct AccountCodes;
struct InterfaceState;
struct LineState;
struct LinkState;
class MainWindow;

// The main window's life: creation with the modal login, the first show, the close
// confirmation and the ordered teardown, the change-line hot key, the tray and the menus
// that only open pages or the about box. Work that belongs to other subsystems is reached
// through the seams below, which those subsystems fill when the client is assembled.
class MainShell {
public:
    struct Seams {
        std::function<void()> showLogin;  // runs the login window modally
        std::function<void()> createDialComponents;
        std::function<void()> freeDialComponents;
        std::function<void()> restoreLastLine;  // throws when the saved line cannot be restored
        std::function<void()> selectFirstArea;  // fallback: first area and its change handler
        std::function<void()> applyRouteMode;   // onRouteModeChanged
        std::function<void()> captureLocalDns;
        std::function<void()> stopSpeedTest;
        std::function<void()> removeRoutes;
        std::function<void()> hangUp;            // hang up and clean the dial-up state
        std::function<void()> disconnect;        // the disconnect button's work
        std::function<void()> connect;           // the connect button's work
        std::function<void()> refreshLines;      // refreshLinesAction
        std::function<void()> forceL2tp;         // forceL2tpAction
        std::function<void()> showRegistration;  // RegistrationDialog
        std::function<void()> showPassword;      // PasswordDialog
        std::function<void()> showSettings;      // SettingsDialog
        std::function<void()> oneChangeLine;     // one-click line change
        // Tells the privileged service that the client ends cleanly, so it keeps what is the
        // user's (the DNS servers) and undoes the rest; the last step before the exit.
        std::function<void()> endClient;
        // Ends the process; replaced in tests.
        std::function<void(int code)> exitProcess;
    };

    // Hosts of the pages behind menu items (build-time constants).
    struct PageHosts {
        QString accountSite;  // "/vpnadmin/useradmin/"
        QString clientPages;  // "/qoclient162/..."
        QString helpSite;     // "/help/"
    };

    MainShell(const Account& account, AccountCodes& codes, InterfaceState& ui, LineState& lines,
              const LinkState& link, Platform& platform, MainWindow& form, Seams seams,
              PageHosts hosts);

    void onCreated();
    void onShown();
    void onFirstShowTick();
    bool onCloseRequested();
    void onClosed();
    bool registerHotKey(std::uint32_t key);
    void releaseHotKey();
    void onHotKeyPressed(int id);
    // What became of the change-line key asked for last (empty when none is asked for).
    HotKeyNote hotKeyNote() const;
    // After the window went to the tray: on a desktop that shows no tray, the window goes to
    // the task bar instead, so the user can always get it back.
    void keepReachable();
    void aboutBox();
    void restoreFromTray();
    void onTrayExit();  // tray "exit"

    Seams& seams() { return seams_; }
    // True from the start of the teardown on: waits end at once.
    bool closing() const { return closing_; }

private:
    void wire();
    void openPage(const QString& host, const QString& path);
    void run(const std::function<void()>& step) const;  // runs a seam, swallowing failures

    const Account& account_;
    AccountCodes& codes_;
    InterfaceState& ui_;
    LineState& lines_;
    const LinkState& link_;
    Platform& platform_;
    MainWindow& form_;
    Seams seams_;
    PageHosts hosts_;
    bool closing_ = false;
    int atom_ = 0;  // the global atom behind hotkeyid while a key is registered
};

}  // namespace zenrun
