#pragma once

#include <QString>
#include <functional>

#include "backend/endpoints.h"
#include "backend/localisation.h"

namespace zenrun {

struct Platform;
struct Account;
struct AccountCodes;
struct InterfaceState;
struct LineState;
class LoginWindow;
class MainWindow;

// Where the login options live in the user hive.
inline constexpr char kLoginKey[] = "\\Software\\zididov";

// What the credential check's reply means: nothing came back, the back-end refused the
// name or password ("error"), or anything else, which is the account information.
enum class LoginAnswer { NoAnswer, Refused, Accepted };
LoginAnswer loginanswer(const QString& reply);

// The login: stored options, the credential check against the back-end, the account and
// codes it fills, and the downloads that follow. Runs the login window `LoginWindow`; the main
// window appears only when this leaves the account signed in.
class Login {
public:
    // Wires the window and runs its creation step (stored options and language).
    Login(Account& account, AccountCodes& codes, InterfaceState& ui, LineState& lines,
          Platform& platform, LoginWindow& form, MainWindow& main, Hosts hosts);

    void onCreated();
    void onShown();
    void onLoginClicked();
    void onExitClicked();
    void onRegisterClicked();      // registration dialog
    void onServiceClicked();       // customer-service page
    void onRegisterLinkClicked();  // web registration page

    Localisation& localisation() { return localisation_; }

    // Runs the registration dialog modally; filled by the client.
    std::function<void()> showRegistration;

private:
    void login();
    void warn(const char* english, const char* chinese);
    void status(const QString& text);
    QString postcredentials(const QString& user, const QString& pass);
    void fillmain(const QString& user, const QString& reply);
    void storeoptions();
    void downloadlists(const QString& user);

    Account& account_;
    AccountCodes& codes_;
    InterfaceState& ui_;
    LineState& lines_;
    Platform& platform_;
    LoginWindow& form_;
    MainWindow& main_;
    Hosts hosts_;
    Localisation localisation_;
    bool busy_ = false;
    bool closeAfter_ = false;  // the attempt ends by closing the window
};

}  // namespace zenrun
