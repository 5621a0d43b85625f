/*
 * Drives the login window through LoginRig, which pairs a login form and a main window with a
 * simulated back-end, HTTP and dialog recorders, a registry store, a shell and a clock, and checks
 * what each submit leaves behind. A submit first probes a host, then POSTs the trimmed credentials
 * to usercheckkiv11. On any reply other than the exact text error it fills the session, the main
 * window labels and the line and route lists. The update notice tests follow what the probe's
 * version field triggers, and the option tests reopen the window over the same registry to see
 * what is restored.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "backend/updatenotice.h"
#include "core/textutil.h"
#include "loginrig.h"
#include "ui/mainwindow.h"

namespace zenrun {
namespace {

using testing::kPrimary;
using testing::kSecondary;
using testing::LoginRig;
using testing::pressNotice;

// Box text expected whenever no host answers, whether at the probe or at the POST; it is compared
// literally, so it must match the message character for character.
const QString kNetworkMessage =
    QStringLiteral("服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试");
// Registry key under Hive::CurrentUser where the login window keeps savepassword, saveautodial,
// savelang, username and password.
const QString kKey = QStringLiteral("\\Software\\zididov");

// The default rig back-end answers every request, so one submit runs the whole success path; the
// padded input also checks trimming.
TEST(Login, GoodLoginFillsTheSessionTheMainWindowAndTheLists) {
    LoginRig rig;
    // Blanks around both fields are trimmed before they are stored or sent: "  alice " becomes
    // "alice" and " s3cret " becomes "s3cret".
    rig.submit(QStringLiteral("  alice "), QStringLiteral(" s3cret "));
    const ClientState& s = rig.state;

    EXPECT_TRUE(s.account.signedIn);
    EXPECT_EQ(rig.form->result(), QDialog::Accepted);
    EXPECT_TRUE(rig.sp.dialogs.boxes.isEmpty());
    EXPECT_EQ(s.account.userName, "alice");
    EXPECT_EQ(s.account.password, "s3cret");
    // userInfo keeps the login reply verbatim; the user label below repeats it after two spaces.
    EXPECT_EQ(s.account.userInfo, rig.backend.loginReply);
    EXPECT_EQ(s.account.serverHost, kPrimary);
    EXPECT_EQ(s.account.fallbackHost, kSecondary);
    // peerIp, newVersion, serverHostIp and updateUrl follow the dash-separated field order of the
    // probe reply, as the probe strings in the later tests show; the bracketed address field loses
    // its parentheses.
    EXPECT_EQ(s.account.peerIp, "198.51.100.7");
    EXPECT_EQ(s.account.newVersion, "11.0");
    EXPECT_EQ(s.account.serverHostIp, "10.0.0.9");
    EXPECT_EQ(s.account.updateUrl, "http://dl.test/z.exe");
    // The last probe field of the default reply enables route modes, which is what triggers the
    // route list request.
    EXPECT_TRUE(s.account.routesEnabled);
    // The expected codes are recomputed from the trimmed credentials, so the session must hold
    // exactly the five codes logincodes derives from them.
    const LoginCodes codes = logincodes(QStringLiteral("alice"), QStringLiteral("s3cret"));
    EXPECT_EQ(s.codes.userCode, codes.usercode);
    EXPECT_EQ(s.codes.passCode, codes.passcode);
    EXPECT_EQ(s.codes.upCode, codes.upcode);
    EXPECT_EQ(s.codes.upCode2, codes.upcode2);
    EXPECT_EQ(s.codes.viewCode, codes.viewcode);

    // No language was chosen, so the labels keep their simplified Chinese prefixes; the user label
    // is prefix, user name, two spaces, then the reply text.
    EXPECT_EQ(rig.main.userLabel->text(), "用户名：alice  " + rig.backend.loginReply);
    EXPECT_EQ(rig.main.statusLabel->text(), "未连接");
    EXPECT_EQ(rig.main.localIpLabel->text(), "本地IP为：198.51.100.7");

    // The credentials go trimmed, once, to the probed host, with the short read time-out.
    const auto posts = rig.requestsTo(QStringLiteral("usercheckkiv11"));
    // Exactly one POST: a first-time success never retries on the fallback host.
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].url, "http://" + kPrimary + "/vpnadmin/useradmin/usercheckkiv11.php");
    EXPECT_EQ(posts[0].form, (FormFields{{"UserID", "alice"}, {"Upassword", "s3cret"}}));
    // The credential POST uses a 2000 ms read time-out, and the retry on the fallback host keeps
    // the same value.
    EXPECT_EQ(posts[0].readTimeoutMs, 2000);

    const auto lists = rig.requestsTo(QStringLiteral("vpnlistkiv11"));
    ASSERT_EQ(lists.size(), 1);
    // vpnlisturl builds the expected address from the same session, codes, language and user name,
    // so this check does not depend on the URL format.
    EXPECT_EQ(lists[0].url, vpnlisturl(s.account, s.codes, s.ui.language, QStringLiteral("alice")));
    // Sections keep the order in which the back-end's line list gives them.
    EXPECT_EQ(s.lines.book.sections(), (QStringList{"华东", "华南"}));
    // line() returns a LineNode that tests false when no such section and line exist; the ASSERT
    // stops the test before it is dereferenced.
    const LineNode tokyo = s.lines.book.line("华东", "Tokyo-02");
    ASSERT_TRUE(tokyo);
    // The stored ip is the decoded form of the raw address field, not the raw text itself.
    EXPECT_EQ(tokyo->ip, decodelineaddr(u"enc2"));
    EXPECT_EQ(tokyo->onlinerate, "90%");
    EXPECT_FALSE(tokyo->l2tp);
    EXPECT_EQ(tokyo->marknum, "1");

    // The route sections fill the mode combo one to one and in the same order.
    EXPECT_EQ(s.lines.routeIni.sections(), (QStringList{"全局加速", "游戏A", "游戏B"}));
    QStringList items;
    for (int i = 0; i < rig.main.routeModeCombo->count(); ++i)
        items << rig.main.routeModeCombo->itemText(i);
    EXPECT_EQ(items, s.lines.routeIni.sections());
    // After the list is loaded the first mode is selected.
    EXPECT_EQ(rig.main.routeModeCombo->currentIndex(), 0);
    // Probe version 11.0 triggers no notice, so the reminder timer stays off.
    EXPECT_FALSE(rig.main.versionReminderTimer->enabled());
}

// The route list is fetched only when the probe's last field is "2"; "1" or an empty field skips
// the request and leaves the single designed combo item.
TEST(Login, RouteListOnlyWhenTheProbeOffersRouteModes) {
    struct Case {
        const char* flag;
        const char* routes;
        bool requested;
        QStringList items;
    };
    // The second case shows that an empty route reply still counts as requested, but it adds no
    // items and the designed one remains.
    const Case cases[] = {
        {"2", "[全局加速]\n[游戏A]\n", true, {"全局加速", "游戏A"}},
        {"2", "", true, {"全局加速"}},  // an empty list keeps the designed item
        {"1", "[全局加速]\n[游戏A]\n", false, {"全局加速"}},
        {"", "[全局加速]\n[游戏A]\n", false, {"全局加速"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("routeenable '%1'").arg(c.flag).toStdString());
        LoginRig rig;
        // The flag becomes the fifth dash-separated field; with an empty flag the string ends in a
        // dash and that field is empty.
        rig.backend.probePrimary = QStringLiteral("198.51.100.7-11.0-10.0.0.9-(x)-") + c.flag;
        rig.backend.routes = QString::fromUtf8(c.routes);
        rig.submit(QStringLiteral("alice"), QStringLiteral("pw"));
        ASSERT_TRUE(rig.state.account.signedIn);
        // Each case expects either one route request or none, never a repeat.
        EXPECT_EQ(rig.requestsTo(QStringLiteral("routelistkiv11")).size(), c.requested ? 1 : 0);
        QStringList items;
        for (int i = 0; i < rig.main.routeModeCombo->count(); ++i)
            items << rig.main.routeModeCombo->itemText(i);
        EXPECT_EQ(items, c.items);
    }
}

// An empty line list is not an error: the login succeeds, the book stays empty and no box appears.
TEST(Login, AnEmptyLineListStillLogsIn) {
    LoginRig rig;
    rig.backend.lines.clear();
    rig.submit(QStringLiteral("alice"), QStringLiteral("pw"));
    EXPECT_TRUE(rig.state.account.signedIn);
    EXPECT_TRUE(rig.state.lines.book.isEmpty());
    EXPECT_TRUE(rig.sp.dialogs.boxes.isEmpty());
}

// An error reply shows one warning box whose caption carries the client version, and it also shows
// the same text in the form's status label.
TEST(Login, WrongCredentialsShowTheMessageInTheBoxAndTheStatusLine) {
    LoginRig rig;
    rig.backend.loginReply = QStringLiteral("error");
    rig.submit(QStringLiteral("alice"), QStringLiteral("wrong"));

    ASSERT_EQ(rig.sp.dialogs.boxes.size(), 1);
    EXPECT_EQ(rig.sp.dialogs.boxes[0].text, "用户名或密码错误");
    EXPECT_EQ(rig.sp.dialogs.boxes[0].caption, "Zenrun 11.0");
    EXPECT_EQ(rig.sp.dialogs.boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(rig.form->statusLabel->text(), "用户名或密码错误");
    EXPECT_FALSE(rig.form->statusLabel->isHidden());
    EXPECT_FALSE(rig.state.account.signedIn);
    EXPECT_NE(rig.form->result(), QDialog::Accepted);
    EXPECT_EQ(rig.state.account.peerIp, "198.51.100.7");  // the probe fields stay
    // The user name is stored only on success, so after a failed attempt it is still empty.
    EXPECT_TRUE(rig.state.account.userName.isEmpty());
    // A failed login stops before the line list request.
    EXPECT_TRUE(rig.requestsTo(QStringLiteral("vpnlistkiv11")).isEmpty());
    // Options are written only on a successful login, so either a missing key or a missing
    // savelang value satisfies this check.
    EXPECT_FALSE(rig.sp.registry.keyExists(Hive::CurrentUser, kKey) &&
                 rig.sp.registry.valueExists(Hive::CurrentUser, kKey, "savelang"));

    // The window stays usable: a second attempt with the right password goes through.
    rig.backend.loginReply = QStringLiteral("ok");
    rig.form->passwordEdit->setText(QStringLiteral("right"));
    // The button is clicked on the same form without reopening it, which shows that the failure
    // left the form wired and enabled.
    rig.form->loginButton->click();
    EXPECT_TRUE(rig.state.account.signedIn);
}

// Only the exact lowercase text "error" fails: a blank, "Error" and "error" with a newline all
// sign in, so the comparison neither trims nor ignores case.
TEST(Login, AnyReplyButErrorIsAccountInformation) {
    for (const QString& reply :
         {QStringLiteral(" "), QStringLiteral("Error"), QStringLiteral("error\n")}) {
        LoginRig rig;
        rig.backend.loginReply = reply;
        rig.submit(QStringLiteral("alice"), QStringLiteral("pw"));
        EXPECT_TRUE(rig.state.account.signedIn) << reply.toStdString();
        // Each of these replies is stored unchanged as account information.
        EXPECT_EQ(rig.state.account.userInfo, reply);
    }
}

// When the POST to the probed host fails, the same form is resent to the fallback host, and both
// host fields then point to the fallback.
TEST(Login, PrimaryFailingThePostMovesBothHostsToTheFallback) {
    LoginRig rig;
    rig.backend.postFails = {kPrimary};
    rig.submit(QStringLiteral("alice"), QStringLiteral("pw"));

    EXPECT_TRUE(rig.state.account.signedIn);
    EXPECT_EQ(rig.state.account.serverHost, kSecondary);
    EXPECT_EQ(rig.state.account.fallbackHost, kSecondary);
    const auto posts = rig.requestsTo(QStringLiteral("usercheckkiv11"));
    ASSERT_EQ(posts.size(), 2);
    // posts[1] is the retry; it keeps the fields and the 2000 ms time-out of the first attempt.
    EXPECT_TRUE(posts[1].url.startsWith("http://" + kSecondary + "/"));
    EXPECT_EQ(posts[1].form, posts[0].form);
    EXPECT_EQ(posts[1].readTimeoutMs, 2000);
    // The lists come from the host that answered.
    EXPECT_TRUE(
        rig.requestsTo(QStringLiteral("vpnlistkiv11"))[0].url.startsWith("http://" + kSecondary));
}

// There are two ways for no host to answer. If both probes are silent, no POST is sent and
// serverHost stays empty. If the probe answers but both POSTs fail, two POSTs are sent and
// serverHost stays the primary. Both end in one network box.
TEST(Login, NetworkMessageWhenNoHostAnswers) {
    struct Case {
        const char* what;
        bool probeSilent;
        QStringList postFails;
        int posts;
    };
    const Case cases[] = {
        {"both hosts silent at the probe", true, {}, 0},
        {"the POST fails on both hosts", false, {kPrimary, kSecondary}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoginRig rig;
        if (c.probeSilent) {
            // Clearing both probe replies makes both hosts silent at the probe.
            rig.backend.probePrimary.clear();
            rig.backend.probeSecondary.clear();
        }
        rig.backend.postFails = c.postFails;
        rig.submit(QStringLiteral("alice"), QStringLiteral("pw"));

        ASSERT_EQ(rig.sp.dialogs.boxes.size(), 1);
        EXPECT_EQ(rig.sp.dialogs.boxes[0].text, kNetworkMessage);
        // Unlike the wrong-password case, the network message goes only into the box; the status
        // label stays hidden.
        EXPECT_TRUE(rig.form->statusLabel->isHidden());
        EXPECT_FALSE(rig.state.account.signedIn);
        EXPECT_EQ(rig.requestsTo(QStringLiteral("usercheckkiv11")).size(), c.posts);
        EXPECT_EQ(rig.state.account.serverHost, c.probeSilent ? QString() : kPrimary);
        EXPECT_FALSE(rig.state.codes.viewCode.isEmpty());  // the codes were computed first
    }
}

// Empty fields are refused before anything is sent. The user-name check runs first, so when both
// fields are empty only the user-name message appears; combo index 1 gives the English texts.
TEST(Login, EmptyFieldsAreRefusedBeforeAnyRequest) {
    struct Case {
        const char* user;
        const char* pass;
        int lang;
        const char* message;
    };
    const Case cases[] = {
        {"", "pw", 0, "账号不能为空"},
        {"", "", 0, "账号不能为空"},
        {"alice", "", 0, "密码必须输入"},
        {"", "pw", 1, "The user name cannot be empty"},
        {"alice", "", 1, "Password cannot be empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        LoginRig rig;
        rig.open();
        // onLanguageChanged is called right after the index changes, so the refusal message is
        // already in the chosen language.
        rig.form->languageCombo->setCurrentIndex(c.lang);
        rig.login->localisation().onLanguageChanged();
        rig.submit(QString::fromUtf8(c.user), QString::fromUtf8(c.pass));
        ASSERT_EQ(rig.sp.dialogs.boxes.size(), 1);
        EXPECT_EQ(rig.sp.dialogs.boxes[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(rig.sp.dialogs.boxes[0].icon, MsgIcon::Warning);
        // Not even the probe is sent; the check comes before any network step.
        EXPECT_TRUE(rig.sp.http.requests.isEmpty());
    }
    // Blanks count as typed: the check passes and the back-end gets the trimmed (empty) text.
    LoginRig rig;
    rig.submit(QStringLiteral("  "), QStringLiteral(" "));
    EXPECT_TRUE(rig.sp.dialogs.boxes.isEmpty());
    ASSERT_EQ(rig.requestsTo(QStringLiteral("usercheckkiv11")).size(), 1);
    EXPECT_EQ(rig.requestsTo(QStringLiteral("usercheckkiv11"))[0].form,
              (FormFields{{"UserID", ""}, {"Upassword", ""}}));
}

// Return in either line edit starts one login, which is seen as exactly one credential POST per
// key press.
TEST(Login, EnterInEitherFieldLogsInOnce) {
    for (bool inPassword : {false, true}) {
        LoginRig rig;
        rig.open();
        rig.form->userEdit->setText(QStringLiteral("alice"));
        rig.form->passwordEdit->setText(QStringLiteral("pw"));
        QLineEdit* field = inPassword ? rig.form->passwordEdit : rig.form->userEdit;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key press synchronously, so the whole login has finished before
        // the checks run.
        QApplication::sendEvent(field, &press);
        EXPECT_TRUE(rig.state.account.signedIn) << (inPassword ? "password" : "user name");
        EXPECT_EQ(rig.requestsTo(QStringLiteral("usercheckkiv11")).size(), 1);
    }
}

// The register link opens the account page and the service action opens the customer service
// address, in that order; onShown loads the banner page, and the register button hands over to
// showRegistration.
TEST(Login, ExitAndPageButtons) {
    LoginRig rig;
    rig.open();
    // A left-button release inside the link's area is what the link treats as a click.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rig.form->registerLink, &click);
    rig.login->onServiceClicked();
    rig.login->onShown();
    EXPECT_EQ(rig.sp.shell.opened, (QStringList{"http://" + testing::testhosts().accountSite +
                                                    "/vpnadmin/useradmin/user_self_new.php",
                                                testing::testhosts().customerService}));
    EXPECT_EQ(rig.form->bannerPane->currentUrl(),
              "http://" + testing::testhosts().clientPages + "/kivclient11/top.htm");
    bool registration = false;
    // showRegistration is a replaceable callback; the flag shows that the register button calls
    // it.
    rig.login->showRegistration = [&] { registration = true; };
    rig.form->registerButton->click();
    EXPECT_TRUE(registration);

    rig.form->show();
    // Exit hides the form without signing in.
    rig.form->exitButton->click();
    EXPECT_FALSE(rig.form->isVisible());
    EXPECT_FALSE(rig.state.account.signedIn);
    // None of these buttons, nor onShown, sends a request through the simulated HTTP layer.
    EXPECT_TRUE(rig.sp.http.requests.isEmpty());
}

// Re-entry guard: while the credential POST is pending, the handler rejects the dialog, clicks
// Login and presses Enter. None of these may start a second POST or close the form, and the
// attempt still ends accepted.
TEST(Login, TheWindowStaysWhileAnAttemptWaits) {
    LoginRig rig;
    rig.open();
    rig.form->show();
    int presses = 0;
    // The handler replaces the back-end for every request; anything other than the credential
    // check gets a probe-style reply.
    rig.sp.http.setHandler([&](const SimHttp::Request& r) {
        if (r.url.contains(QStringLiteral("usercheckkiv11"))) {
            // The user presses everything while the back-end thinks.
            rig.form->reject();
            rig.form->loginButton->click();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(rig.form->passwordEdit, &enter);
            ++presses;
            return HttpReply{true, 200, QStringLiteral("ok"), {}};
        }
        // This reply also serves as the probe; its flag "1" means no route list is requested.
        return HttpReply{true, 200, QStringLiteral("198.51.100.7-11.0-10.0.0.9-(x)-1"), {}};
    });
    rig.form->userEdit->setText(QStringLiteral("alice"));
    rig.form->passwordEdit->setText(QStringLiteral("pw"));
    rig.form->loginButton->click();
    // One call means the nested click and Enter made no second credential POST.
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(rig.state.account.signedIn);
    EXPECT_EQ(rig.form->result(), QDialog::Accepted);
    // The login button is enabled once the attempt has returned.
    EXPECT_TRUE(rig.form->loginButton->isEnabled());
}

// --- Version notice -----------------------------------------------------------------------

TEST(UpdateNotice, OutdatedVersionAndDownloadEndsTheLoginWithoutCredentials) {
    // Probe version 11.1 with a download address triggers the update notice before the credentials
    // are sent.
    LoginRig rig;
    rig.backend.probePrimary =
        QStringLiteral("198.51.100.7-11.1-10.0.0.9-(http://dl.test/new.exe)-2");
    // queueModal answers the next modal dialog; pressNotice(true) chooses download, the later
    // test's false chooses cancel.
    rig.sp.dialogs.queueModal(pressNotice(true));
    rig.open();
    rig.form->show();
    rig.submit(QStringLiteral("alice"), QStringLiteral("pw"));

    EXPECT_EQ(rig.sp.dialogs.modalsShown, QStringList{"UpdateNoticeDialog"});
    EXPECT_EQ(rig.sp.shell.opened, QStringList{"http://dl.test/new.exe"});
    EXPECT_TRUE(rig.state.account.updateChosen);
    EXPECT_FALSE(rig.state.account.signedIn);
    EXPECT_FALSE(rig.form->isVisible());
    // Choosing download ends the attempt after the probe, so no credentials are sent.
    EXPECT_TRUE(rig.requestsTo(QStringLiteral("usercheckkiv11")).isEmpty());
    // The reminder timer is started even though the login was abandoned.
    EXPECT_TRUE(rig.main.versionReminderTimer->enabled());
    EXPECT_EQ(rig.form->statusLabel->text(), "已经新版本，旧版本可能无法使用，建议您下载最新版本");
}

// After cancel the login goes on, and the reminder shows a balloon at 15 s and at 30 s, then turns
// its timer off. The VersionReminder must exist before submit for the timer to reach it.
TEST(UpdateNotice, CancelContinuesAndTheReminderBalloonsTwice) {
    LoginRig rig;
    VersionReminder reminder(rig.state.account, rig.state.ui, rig.sp.dialogs,
                             *rig.main.versionReminderTimer);
    rig.backend.probePrimary =
        QStringLiteral("198.51.100.7-11.1-10.0.0.9-(http://dl.test/new.exe)-2");
    // updateChosen is set false first, so the later check shows that cancel leaves it unset.
    rig.state.account.updateChosen = false;
    rig.sp.dialogs.queueModal(pressNotice(false));
    rig.submit(QStringLiteral("alice"), QStringLiteral("pw"));

    EXPECT_TRUE(rig.state.account.signedIn);
    EXPECT_FALSE(rig.state.account.updateChosen);
    EXPECT_TRUE(rig.sp.shell.opened.isEmpty());
    ASSERT_TRUE(rig.main.versionReminderTimer->enabled());

    auto balloonsAt = [&](qint64 seconds) {
        // The clock advances by the difference, so the argument is absolute: balloonsAt(14) moves
        // 14000 ms from zero, and balloonsAt(15) moves only 1000 ms more.
        rig.sp.clock.advance(seconds * 1000 - rig.sp.clock.elapsedMs());
        return rig.sp.dialogs.balloons.size();
    };
    // The sequence gives a 15 s period with at most two balloons: none at 14 s, the first at 15 s,
    // the second at 30 s, none more at 45 s or 120 s.
    EXPECT_EQ(balloonsAt(14), 0);
    EXPECT_EQ(balloonsAt(15), 1);
    EXPECT_EQ(balloonsAt(29), 1);
    EXPECT_EQ(balloonsAt(30), 2);
    EXPECT_EQ(balloonsAt(45), 2);
    EXPECT_FALSE(rig.main.versionReminderTimer->enabled());
    EXPECT_EQ(balloonsAt(120), 2);

    const auto& b = rig.sp.dialogs.balloons[0];
    EXPECT_EQ(b.title, "更新提示");
    EXPECT_EQ(b.text, "已经有更新版本，强烈建议您下载最新版本");
    EXPECT_EQ(b.icon, MsgIcon::Information);
    // Each balloon stays up for 10 s.
    EXPECT_EQ(b.timeoutMs, 10000);
}

// Probe versions 11.2, 11.10, 11.0, a missing field and "11.1 " with a trailing blank all skip
// both the modal notice and the reminder, while login still succeeds.
TEST(UpdateNotice, OtherVersionsNeitherNoticeNorRemind) {
    for (const char* version : {"11.2", "11.10", "11.0", "", "11.1 "}) {
        SCOPED_TRACE(version);
        LoginRig rig;
        VersionReminder reminder(rig.state.account, rig.state.ui, rig.sp.dialogs,
                                 *rig.main.versionReminderTimer);
        rig.backend.probePrimary =
            QStringLiteral("198.51.100.7-%1-10.0.0.9-(http://dl.test/new.exe)-2")
                .arg(QString::fromUtf8(version));
        // For the empty case the probe carries only the address, so the version field is absent
        // rather than empty.
        if (QByteArray(version).isEmpty())
            rig.backend.probePrimary = QStringLiteral("198.51.100.7");
        rig.submit(QStringLiteral("alice"), QStringLiteral("pw"));
        EXPECT_TRUE(rig.state.account.signedIn);
        EXPECT_TRUE(rig.sp.dialogs.modalsShown.isEmpty());
        EXPECT_FALSE(rig.main.versionReminderTimer->enabled());
        // One minute covers four 15 s reminder periods, so any running timer would have shown a
        // balloon.
        rig.sp.clock.advance(60000);
        EXPECT_TRUE(rig.sp.dialogs.balloons.isEmpty());
    }
}

// The notice texts follow language indices 1 to 3: simplified, English, and the simplified texts
// converted to traditional.
TEST(UpdateNotice, TextsFollowTheLanguage) {
    struct Case {
        int langindex;
        QString caption, label, download, cancel;
    };
    const QString english = QStringLiteral(
        "There have been updated version, the old version may not be available, we strongly "
        "recommend that you download the latest version");
    const Case cases[] = {
        {1, "软件更新", "已经有新版，请立即下载更新，否则可能无法使用", "立即下载", "下次再说"},
        {2, "Update", english, "Download", "Cancel"},
        {3, totraditional("软件更新"),
         totraditional("已经有新版，请立即下载更新，否则可能无法使用"), totraditional("立即下载"),
         totraditional("下次再说")},
    };
    for (const Case& c : cases) {
        ClientState s;
        // A fresh ClientState per case, with languageFromIndex setting the language before the
        // form is shown.
        s.ui.language = languageFromIndex(c.langindex);
        SimShell shell;
        UpdateNoticeDialog form;
        UpdateNotice notice(s.account, s.ui, shell, form);
        form.show();  // the show event sets the texts
        EXPECT_EQ(form.windowTitle(), c.caption);
        EXPECT_EQ(form.messageLabel->text(), c.label);
        EXPECT_EQ(form.downloadButton->text(), c.download);
        EXPECT_EQ(form.laterButton->text(), c.cancel);
        form.close();
    }
    // An unusable address still counts as the choice to download.
    ClientState s;
    SimShell shell;
    UpdateNoticeDialog form;
    UpdateNotice notice(s.account, s.ui, shell, form);
    // A default ClientState has an empty updateUrl, so the shell receives exactly one empty
    // string.
    notice.onDownloadClicked();
    EXPECT_TRUE(s.account.updateChosen);
    EXPECT_EQ(shell.opened, QStringList{QString()});
}

// --- Stored options --------------------------------------------------------------------------

TEST(LoginOptions, SecondStartRestoresWhatWasTypedOnlyWhenRemembered) {
    // A successful login stores savepassword 1 or 0, saveautodial 0 and the combo index as the
    // text savelang. On reopening, the checkbox and language always come back, but the typed
    // fields come back only when remembered.
    for (bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "remembered" : "not remembered");
        LoginRig rig;
        rig.open();
        rig.form->savePasswordCheck->setChecked(remember);
        // Combo index 2 is traditional Chinese, and it is stored as "2".
        rig.form->languageCombo->setCurrentIndex(2);
        rig.login->localisation().onLanguageChanged();
        rig.submit(QStringLiteral("  bob "), QStringLiteral(" p w "));
        ASSERT_TRUE(rig.state.account.signedIn);
        EXPECT_EQ(rig.state.account.userName, "bob");

        RegStore& reg = rig.sp.registry;
        EXPECT_EQ(reg.readInteger(Hive::CurrentUser, kKey, "savepassword"), remember ? 1 : 0);
        EXPECT_EQ(reg.readInteger(Hive::CurrentUser, kKey, "saveautodial"), 0);
        EXPECT_EQ(reg.readString(Hive::CurrentUser, kKey, "savelang"), "2");

        // Next start: a fresh session and window over the same store.
        rig.state.ui.language = Language::Simplified;
        rig.open();
        EXPECT_EQ(rig.form->savePasswordCheck->isChecked(), remember);
        // The fields come back exactly as typed, blanks included, while the session holds the
        // trimmed user name.
        EXPECT_EQ(rig.form->userEdit->text(), remember ? "  bob " : "");
        EXPECT_EQ(rig.form->passwordEdit->text(), remember ? " p w " : "");
        EXPECT_EQ(rig.form->languageCombo->currentIndex(), 2);
        EXPECT_EQ(rig.state.ui.language, Language::Traditional);
    }
}

// Unchecking only stops loading: the second login writes savepassword 0 but leaves the username
// and password values from the first login, and reopening shows empty fields.
TEST(LoginOptions, UncheckingKeepsTheStoredCredentialsButStopsLoadingThem) {
    LoginRig rig;
    rig.open();
    rig.form->savePasswordCheck->setChecked(true);
    rig.submit(QStringLiteral("bob"), QStringLiteral("old"));
    rig.open();
    rig.form->savePasswordCheck->setChecked(false);
    rig.submit(QStringLiteral("carol"), QStringLiteral("new"));
    rig.open();
    EXPECT_TRUE(rig.form->userEdit->text().isEmpty());
    EXPECT_TRUE(rig.form->passwordEdit->text().isEmpty());
    EXPECT_EQ(rig.sp.registry.readString(Hive::CurrentUser, kKey, "username"), "bob");
    EXPECT_EQ(rig.sp.registry.readString(Hive::CurrentUser, kKey, "password"), "old");
}

// Unreadable or missing options fall back to the designed window: combo index 0, language 0 and
// the designed button text.
TEST(LoginOptions, UnreadableOptionsLeaveTheWindowAsDesigned) {
    struct Case {
        const char* what;
        std::function<void(RegStore&)> store;
        bool checked;
        int langindex;
    };
    const Case cases[] = {
        {"nothing stored", [](RegStore&) {}, false, 0},
        {"savepassword of the wrong type",
         [](RegStore& r) {
             // With savepassword stored as text, the checkbox stays off, and the savelang "1"
             // beside it is not applied either, although the same value alone selects English.
             r.writeString(Hive::CurrentUser, kKey, "savepassword", "1");
             r.writeString(Hive::CurrentUser, kKey, "savelang", "1");
         },
         false, 0},
        {"non-numeric savelang",
         [](RegStore& r) {
             r.writeInteger(Hive::CurrentUser, kKey, "savepassword", 1);
             // A non-numeric savelang is ignored while the integer savepassword still checks the
             // box.
             r.writeString(Hive::CurrentUser, kKey, "savelang", "en");
         },
         true, 0},
        {"savelang out of range",
         [](RegStore& r) { r.writeString(Hive::CurrentUser, kKey, "savelang", "7"); }, false, 0},
        {"stored English",
         [](RegStore& r) { r.writeString(Hive::CurrentUser, kKey, "savelang", "1"); }, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoginRig rig;
        c.store(rig.sp.registry);
        rig.open();
        EXPECT_EQ(rig.form->savePasswordCheck->isChecked(), c.checked);
        EXPECT_EQ(rig.state.ui.language, languageFromIndex(c.langindex));
        // The combo index is langindex minus one, except that language 0 shows the first item.
        EXPECT_EQ(rig.form->languageCombo->currentIndex(), c.langindex == 0 ? 0 : c.langindex - 1);
        EXPECT_EQ(rig.form->loginButton->text(), c.langindex == 2 ? "Login" : "登  陆");
    }
}

}  // namespace
}  // namespace zenrun
