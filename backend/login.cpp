/*
 * Runs the sign-in behind the login window. The constructor wires the buttons, Enter in both edit
 * fields and the window's callbacks, then calls onCreated, which restores the stored options and
 * language from the registry. onLoginClicked guards each attempt with busy_ and calls login. login
 * checks the fields, derives the codes, probes the hosts, handles an outdated version and posts
 * the credentials with a fallback host. It then fills the main window, stores the options,
 * downloads the line and route lists and accepts the dialog. account_, codes_ and lines_ are
 * written here for the rest of the program, and closeAfter_ delays closing until the buttons are
 * restored.
 */
#include "backend/login.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <exception>

#include "backend/loginwindow.h"
#include "backend/mystring.h"
#include "backend/updatenotice.h"
#include "core/langtext.h"
#include "core/logcategories.h"
#include "core/state/account.h"
#include "core/state/linestate.h"
#include "core/textutil.h"
#include "netcfg/routes.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/http.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "ui/mainwindow.h"
#include "ui/webpane.h"

namespace zenrun {

namespace {
// The read timeout of each credential post; with the fallback, a failing check makes two such
// posts.
constexpr int kLoginReadTimeoutMs = 2000;
const char kNetworkEnglish[] =
    "network quality is poor, please try connecting again or try again later";
const char kNetworkChinese[] = "服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试";

// Builds the registry subkey from kLoginKey on each call.
QString key() {
    return QString::fromLatin1(kLoginKey);
}
}  // namespace

// The comparison is exact: "" gives NoAnswer, "error" gives Refused, and "Error" or "error " gives
// Accepted.
LoginAnswer loginanswer(const QString& reply) {
    if (reply.isEmpty()) return LoginAnswer::NoAnswer;
    if (reply == QLatin1String("error")) return LoginAnswer::Refused;
    return LoginAnswer::Accepted;
}

Login::Login(Account& account, AccountCodes& codes, InterfaceState& ui, LineState& lines,
             Platform& platform, LoginWindow& form, MainWindow& main, Hosts hosts)
    : account_(account),
      codes_(codes),
      ui_(ui),
      lines_(lines),
      platform_(platform),
      form_(form),
      main_(main),
      hosts_(std::move(hosts)),
      localisation_(ui, lines, *platform.dialogs, form, main) {
    // Each button calls its own member function through a member pointer; the window is the
    // context, so the connections end with it.
    auto click = [this](QPushButton* b, void (Login::*handler)()) {
        QObject::connect(b, &QPushButton::clicked, &form_, [this, handler] { (this->*handler)(); });
    };
    click(form_.loginButton, &Login::onLoginClicked);
    click(form_.exitButton, &Login::onExitClicked);
    click(form_.registerButton, &Login::onRegisterClicked);
    click(form_.serviceButton, &Login::onServiceClicked);
    QObject::connect(form_.userEdit, &QLineEdit::returnPressed, &form_,
                     [this] { onLoginClicked(); });
    QObject::connect(form_.passwordEdit, &QLineEdit::returnPressed, &form_,
                     [this] { onLoginClicked(); });
    form_.onShow = [this] { onShown(); };
    form_.onRegisterLinkClick = [this] { onRegisterLinkClicked(); };
    // While an attempt runs this returns false, and LoginWindow::reject then ignores Escape and
    // the close button.
    form_.onCloseQuery = [this] { return !busy_; };
    onCreated();
}

void Login::onCreated() {
    // Lets pending events run before the registry reads and the title change.
    platform_.clock->processEvents();
    form_.setWindowTitle(apptitle(ui_.language));
    // Stored options are a convenience: whatever cannot be read leaves the rest as designed.
    try {
        Registry& reg = *platform_.registry;
        reg.createKey(Hive::CurrentUser, key());
        // Only a stored 1 restores the name and password; a missing value counts as 0.
        const bool savepassword =
            reg.readInteger(Hive::CurrentUser, key(), QStringLiteral("savepassword")).value_or(0) ==
            1;
        form_.savePasswordCheck->setChecked(savepassword);
        if (savepassword) {
            form_.userEdit->setText(
                reg.readString(Hive::CurrentUser, key(), QStringLiteral("username"))
                    .value_or(QString()));
            form_.passwordEdit->setText(
                reg.readString(Hive::CurrentUser, key(), QStringLiteral("password"))
                    .value_or(QString()));
        }
        const QString savelang =
            reg.readString(Hive::CurrentUser, key(), QStringLiteral("savelang"))
                .value_or(QString());
        // A missing or empty savelang selects the first item without applying it, so ui_.language
        // keeps its current value.
        if (savelang.isEmpty()) {
            form_.languageCombo->setCurrentIndex(0);
            return;
        }
        bool ok = false;
        const int index = savelang.toInt(&ok);
        // An index the list does not have counts as no stored language.
        if (!ok || index < 0 || index >= form_.languageCombo->count()) return;
        form_.languageCombo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so the stored language must be applied
        // explicitly.
        localisation_.onLanguageChanged();
    } catch (const RegistryError& e) {
        qCDebug(lcBackend) << "stored login options unreadable:" << e.what();
    }
}

void Login::onShown() {
    // Navigates the banner on every show of the window, not only the first.
    form_.bannerPane->navigate(
        endpointurl(hosts_.clientPages, QString::fromLatin1(paths::kLoginTop)));
}

void Login::onExitClicked() {
    form_.close();
}

void Login::onRegisterClicked() {
    // showRegistration is empty until the client assigns it; until then the button does nothing.
    if (showRegistration) showRegistration();
}

void Login::onServiceClicked() {
    platform_.shell->openUrl(hosts_.customerService);
}

void Login::onRegisterLinkClicked() {
    platform_.shell->openUrl(
        endpointurl(hosts_.accountSite, QString::fromLatin1(paths::kRegisterPage)));
}

void Login::warn(const char* english, const char* chinese) {
    platform_.dialogs->messageBox(
        apptitle(ui_.language),
        langtext(ui_.language, QString::fromUtf8(english), QString::fromUtf8(chinese)),
        MsgIcon::Warning, MsgButtons::Ok);
}

void Login::status(const QString& text) {
    // Every status line turns red and becomes visible; failure paths hide it themselves.
    form_.statusLabel->setStyleSheet(QStringLiteral("color: red;"));
    form_.statusLabel->setText(text);
    form_.statusLabel->show();
}

// The requests wait with the window alive: a second press, an Enter in a field or closing
// the window must not start another attempt or pull the window away underneath this one.
void Login::onLoginClicked() {
    if (busy_) return;
    busy_ = true;
    closeAfter_ = false;
    form_.loginButton->setEnabled(false);
    form_.exitButton->setEnabled(false);
    // The whole sign-in runs from this press: whatever it raises must not take the window with
    // it, and the buttons come back below.
    try {
        login();
    } catch (const std::exception& e) {
        qCDebug(lcBackend) << "sign-in failed:" << e.what();
    } catch (...) {
        qCDebug(lcBackend) << "sign-in failed";
    }
    form_.loginButton->setEnabled(true);
    form_.exitButton->setEnabled(true);
    busy_ = false;
    // busy_ is cleared first because closing a dialog calls reject, which onCloseQuery would
    // refuse while busy_ is still set.
    if (closeAfter_) form_.close();
}

void Login::login() {
    // This check sees the text as typed; from here on the trimmed name and password are used for
    // the codes, the requests and the account.
    if (form_.userEdit->text().isEmpty()) {
        warn("The user name cannot be empty", "账号不能为空");
        form_.userEdit->setFocus();
        return;
    }
    if (form_.passwordEdit->text().isEmpty()) {
        warn("Password cannot be empty", "密码必须输入");
        form_.passwordEdit->setFocus();
        return;
    }
    const QString user = form_.userEdit->text().trimmed();
    const QString pass = form_.passwordEdit->text().trimmed();
    // The codes are stored before any request, so the line-list URL can use viewCode.
    const LoginCodes codes = logincodes(user, pass);
    codes_.userCode = codes.usercode;
    codes_.passCode = codes.passcode;
    codes_.upCode = codes.upcode;
    codes_.upCode2 = codes.upcode2;
    codes_.viewCode = codes.viewcode;

    status(langtext(ui_.language, QStringLiteral("Connecting to server, please wait......"),
                    QStringLiteral("请稍候，正在向主节点获取连接信息......")));
    // Lets the status text paint before the blocking probe.
    platform_.clock->processEvents();

    // A failed probe leaves the account unchanged and shows the network message.
    if (!probehosts(account_, *platform_.http, hosts_)) {
        warn(kNetworkEnglish, kNetworkChinese);
        form_.statusLabel->hide();
        return;
    }

    // With the outdated version the reminder timer starts. Choosing the update ends the attempt
    // and closes the window once onLoginClicked has restored its buttons; otherwise the sign-in
    // goes on.
    if (account_.newVersion == QLatin1String(kOutdatedVersion)) {
        account_.versionChecks = 0;
        main_.versionReminderTimer->setEnabled(true);
        status(langtext(ui_.language,
                        QStringLiteral("There have been updated version, the old version may not "
                                       "be available, we strongly recommend that you download "
                                       "the latest version"),
                        QStringLiteral("已经新版本，旧版本可能无法使用，建议您下载最新版本")));
        showupdatenotice(account_, ui_, platform_, &form_);
        if (account_.updateChosen) {
            closeAfter_ = true;
            return;
        }
    }

    const QString reply = postcredentials(user, pass);
    const LoginAnswer answer = loginanswer(reply);
    if (answer == LoginAnswer::NoAnswer) {
        warn(kNetworkEnglish, kNetworkChinese);
        form_.statusLabel->hide();
        form_.userEdit->setFocus();
        return;
    }
    if (answer == LoginAnswer::Refused) {
        warn("The user name or password is incorrect", "用户名或密码错误");
        status(langtext(ui_.language, QStringLiteral("The user name or password is incorrect"),
                        QStringLiteral("用户名或密码错误")));
        form_.userEdit->setFocus();
        return;
    }

    // The account is filled before the main window texts, and the options are stored before the
    // downloads; accept comes last, after the lists are loaded.
    account_.signedIn = true;
    account_.userName = user;
    account_.password = pass;
    account_.userInfo = reply;
    fillmain(user, reply);
    storeoptions();
    downloadlists(user);
    form_.accept();
}

// The credential check: on the chosen host, once more on the other when that request fails.
QString Login::postcredentials(const QString& user, const QString& pass) {
    const FormFields form{{QStringLiteral("UserID"), user}, {QStringLiteral("Upassword"), pass}};
    const QString path = langpath(paths::kUserCheck, ui_.language);
    const QString agent = QString::fromLatin1(kUserAgent);
    Http& http = *platform_.http;
    const HttpReply first =
        http.post(endpointurl(account_.serverHost, path), form, kLoginReadTimeoutMs, agent);
    // When the fallback answers, serverHost becomes that host so that the list downloads follow
    // it. fallbackHost is not changed, so both then name the same host.
    if (first.ok) return first.body;
    const HttpReply second =
        http.post(endpointurl(account_.fallbackHost, path), form, kLoginReadTimeoutMs, agent);
    // A failed second post returns an empty string, which loginanswer reads as NoAnswer.
    if (!second.ok) return {};
    account_.serverHost = account_.fallbackHost;
    return second.body;
}

void Login::fillmain(const QString& user, const QString& reply) {
    // The whole credential reply follows the user name, after two spaces.
    main_.userLabel->setText(
        langtext(ui_.language, QStringLiteral("UserName："), QStringLiteral("用户名：")) + user +
        QStringLiteral("  ") + reply);
    main_.statusLabel->setText(
        langtext(ui_.language, QStringLiteral("Disconnected"), QStringLiteral("未连接")));
    main_.localIpLabel->setText(
        langtext(ui_.language, QStringLiteral("Local IP："), QStringLiteral("本地IP为：")) +
        account_.peerIp);
}

void Login::storeoptions() {
    try {
        Registry& reg = *platform_.registry;
        reg.createKey(Hive::CurrentUser, key());
        reg.writeInteger(Hive::CurrentUser, key(), QStringLiteral("savepassword"),
                         form_.savePasswordCheck->isChecked() ? 1 : 0);
        reg.writeInteger(Hive::CurrentUser, key(), QStringLiteral("saveautodial"),
                         form_.redialOnDropCheck->isChecked() ? 1 : 0);
        // The stored language is the selector's index, which onCreated reads back.
        reg.writeString(Hive::CurrentUser, key(), QStringLiteral("savelang"),
                        QString::number(form_.languageCombo->currentIndex()));
        // The name and password are written only when the box is checked. Unchecking leaves older
        // values in the registry, but onCreated ignores them while savepassword is 0.
        if (form_.savePasswordCheck->isChecked()) {
            reg.writeString(Hive::CurrentUser, key(), QStringLiteral("username"),
                            form_.userEdit->text());
            reg.writeString(Hive::CurrentUser, key(), QStringLiteral("password"),
                            form_.passwordEdit->text());
        }
    } catch (const RegistryError& e) {
        qCDebug(lcBackend) << "login options not stored:" << e.what();
    }
}

void Login::downloadlists(const QString& user) {
    // The line book is parsed from whatever comes back, empty text included.
    lines_.book =
        LineBook::parse(gethtml(*platform_.http, vpnlisturl(account_, codes_, ui_.language, user)));
    // Without routes, or with an empty route reply, routeIni and the selector keep their previous
    // contents.
    if (!account_.routesEnabled) return;
    const QString routes =
        gethtml(*platform_.http,
                endpointurl(account_.serverHost, langpath(paths::kRouteList, ui_.language)));
    if (routes.isEmpty()) return;
    lines_.routeIni = IniDocument::parse(routes);
    // Filling the selector is not a choice of the user: no change handler runs.
    const QSignalBlocker quiet(main_.routeModeCombo);
    fillroutetype(*main_.routeModeCombo, lines_.routeIni);
}

}  // namespace zenrun
