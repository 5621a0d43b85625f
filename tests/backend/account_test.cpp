// The registration and password dialogs on the simulated platform: the field checks in
// their order with their messages and focus moves, the request to the primary host and
// every reply word, in all three languages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>

#include "backend/accountrules.h"
#include "backend/passwordchange.h"
#include "backend/passworddialog.h"
#include "backend/registration.h"
#include "backend/registrationdialog.h"
#include "core/langtext.h"
#include "core/state/clientstate.h"
#include "platform/sim/simplatform.h"

namespace zenrun {
namespace {

// The host the dialogs are built with. Rig puts a different host in the session, so a request that
// reaches this address shows that the dialogs ignore the session host.
const QString kPrimary = QStringLiteral("127.0.0.1:9000");
// The exact address a registration must be posted to: kPrimary with the registration path, over
// plain HTTP.
const QString kRegisterUrl =
    QStringLiteral("http://127.0.0.1:9000/vpnadmin/useradmin/user_self_new_savekiv11.php");
// The exact address a password change must be posted to, built the same way from kPrimary.
const QString kPassUrl =
    QStringLiteral("http://127.0.0.1:9000/vpnadmin/useradmin/mypass_savekiv11.php");

// An expected text in its two written forms.
struct Text {
    const char* english;
    const char* chinese;
    QString in(int lang) const {
        // Picks the form through the same languageFromIndex and langtext the dialogs use, so the
        // expectations follow whatever mapping those two apply to indices 1, 2 and 3.
        return langtext(languageFromIndex(lang), QString::fromUtf8(english),
                        QString::fromUtf8(chinese));
    }
};

// One dialog and its logic over the simulated platform, shown so that focus moves are real.
template <typename Form, typename Logic>
struct Rig {
    // The simulated platform: dialogs.boxes records every message box and http.requests every
    // request, and the tests read these instead of the screen or a network.
    SimPlatform sp;
    ClientState state;
    std::unique_ptr<Form> form;
    std::unique_ptr<Logic> logic;

    // The language is set before the logic is built, because the logic is handed
    // state.ui.language. The form is made before the logic, which takes a reference to it.
    explicit Rig(int lang) {
        state.ui.language = languageFromIndex(lang);
        // The login may have moved to the fallback host; the account dialogs never follow.
        state.account.serverHost = QStringLiteral("127.0.0.2:9000");
        form = std::make_unique<Form>();
        logic = std::make_unique<Logic>(state.ui.language, sp.platform, *form, kPrimary);
        // Showing, activating and processing events makes the window really visible, so later
        // setFocus calls and tab presses change focusWidget.
        form->show();
        form->activateWindow();
        QApplication::processEvents();
    }
    // Hides the form before the members are destroyed; logic goes before form, in reverse order of
    // declaration.
    ~Rig() { form->hide(); }
    // Clicks submit; the one box it showed, or "" (with a failure) when it showed none or more.
    QString submit() {
        // Counts the boxes before the click, so the check below can demand exactly one new box.
        const qsizetype before = sp.dialogs.boxes.size();
        form->submitButton->click();
        EXPECT_EQ(sp.dialogs.boxes.size(), before + 1) << "exactly one message per click";
        // Returns early on a wrong count, so back() is never read when no box was added.
        if (sp.dialogs.boxes.size() != before + 1) return {};
        const auto& box = sp.dialogs.boxes.back();
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        EXPECT_EQ(box.caption, "Zenrun 11.0");
        return box.text;
    }
    QString focused() const {
        // Gives the object name of the focused widget, or an empty string when nothing has focus;
        // cases compare it to names such as "passwordEdit".
        QWidget* w = form->focusWidget();
        return w ? w->objectName() : QString();
    }
    int lang() const { return languageIndex(state.ui.language); }
};
using RegRig = Rig<RegistrationDialog, Registration>;
using PassRig = Rig<PasswordDialog, PasswordChange>;

// Language indices that every language loop runs over; Text::in maps each index to the text it
// expects.
const int kLanguages[] = {1, 2, 3};

// Only ASCII letters and digits pass: the empty string, blanks, a tab, punctuation, Chinese, an
// accented letter and a full-width letter all fail.
TEST(AccountRules, NameIsAsciiLettersAndDigitsOnly) {
    for (const char* ok : {"a", "Z9", "demo123", "ABCxyz0189"})
        EXPECT_TRUE(accountname(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"", "a b", "a_b", "用户", "ab-c", "né", "ａb", "a.b", "a\tb"})
        EXPECT_FALSE(accountname(QString::fromUtf8(bad))) << bad;
}

// --- registration -------------------------------------------------------------------------

struct RegFields {
    // The contact fields default to empty, so a case can give only the first three fields. Cases
    // that must get past the contact check give "1" as the mobile number.
    const char* user;
    const char* pass;
    const char* pass2;
    const char* mobile = "";
    const char* email = "";
    const char* qq = "";
    const char* address = "";
};

// Writes every field, even empty ones, so text never carries over from an earlier fill.
void fill(RegistrationDialog& f, const RegFields& v) {
    f.userNameEdit->setText(QString::fromUtf8(v.user));
    f.passwordEdit->setText(QString::fromUtf8(v.pass));
    f.confirmEdit->setText(QString::fromUtf8(v.pass2));
    f.phoneEdit->setText(QString::fromUtf8(v.mobile));
    f.emailEdit->setText(QString::fromUtf8(v.email));
    f.messengerEdit->setText(QString::fromUtf8(v.qq));
    f.addressEdit->setText(QString::fromUtf8(v.address));
}

// Shared by both dialogs: the name, confirmation and mismatch checks give the same messages in
// registration and in password change.
const Text kNameEmpty{"The user name cannot be empty", "用户名不能为空"};
const Text kNameChars{"User name can only be letters and numbers or a combination of the two",
                      "用户名只能为字母和数字或两者的组合"};
const Text kConfirmEmpty{"Confirm Password can not be empty", "确认密码不能为空"};
const Text kMismatch{"The two input password do not match", "输入的二次密码不一致"};

// Each case passes every check before the one it targets, so the list also fixes the order. The
// name check comes first: "   " trims to empty and gives kNameEmpty, while " a b " trims to "a b"
// and fails the character rule. The password " 12345 " trims to five characters, below six.
// Emptiness is judged after trimming, but the match uses the text as typed: "secret1 " against
// "secret1" is a mismatch, and focus then goes back to passwordEdit, not to confirmEdit.
TEST(Registration, ChecksRunInOrderWithTheirMessageAndFocus) {
    struct Case {
        const char* what;
        RegFields fields;
        Text message;
        const char* focus;
    };
    const Case cases[] = {
        {"empty name", {"", "", ""}, kNameEmpty, "userNameEdit"},
        {"blank name", {"   ", "secret1", "secret1", "1"}, kNameEmpty, "userNameEdit"},
        {"underscore", {"ab_c", "", ""}, kNameChars, "userNameEdit"},
        {"inner blank", {" a b ", "secret1", "secret1", "1"}, kNameChars, "userNameEdit"},
        {"chinese name", {"张三", "secret1", "secret1", "1"}, kNameChars, "userNameEdit"},
        {"empty password", {"demo1", "", ""}, {"Need at least 6", "密码至少6位"}, "passwordEdit"},
        {"5 after trimming",
         {"demo1", " 12345 ", " 12345 "},
         {"Need at least 6", "密码至少6位"},
         "passwordEdit"},
        {"blank confirmation", {"demo1", "secret1", "   "}, kConfirmEmpty, "confirmEdit"},
        {"trailing blank", {"demo1", "secret1", "secret1 ", "1"}, kMismatch, "passwordEdit"},
        {"case differs", {"demo1", "secret1", "Secret1", "1"}, kMismatch, "passwordEdit"},
        {"no contact",
         {"demo1", "secret1", "secret1", " ", "  ", "", "\t"},
         {"The above 4 at least need to fill in 1", "联系信息至少要填写一项"},
         "phoneEdit"},
    };
    // A fresh rig for each language and case, so no text, focus or recorded request leaks between
    // cases.
    for (const int lang : kLanguages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", language " + std::to_string(lang));
            RegRig rig(lang);
            fill(*rig.form, c.fields);
            EXPECT_EQ(rig.submit(), c.message.in(lang));
            EXPECT_EQ(rig.focused(), c.focus);
            // A failed check must leave the dialog open and send nothing.
            EXPECT_TRUE(rig.sp.http.requests.isEmpty()) << "nothing is sent after a failed check";
            EXPECT_TRUE(rig.form->isVisible());
        }
    }
}

TEST(Registration, SendsTrimmedFieldsToThePrimaryHostWithAnEmptyFullName) {
    RegRig rig(2);
    // The reply is queued under a piece of the address it answers.
    rig.sp.http.queueBody(QStringLiteral("user_self_new_savekiv11"), QStringLiteral("ok"));
    // Only the e-mail given is enough; blanks around a name are not part of it.
    fill(*rig.form, {"  Demo42  ", " secret1 ", " secret1 ", " ", " me@example.test "});
    rig.submit();

    ASSERT_EQ(rig.sp.http.requests.size(), 1);
    const auto& r = rig.sp.http.requests.front();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, kRegisterUrl);
    EXPECT_EQ(r.readTimeoutMs, 2000);
    EXPECT_EQ(r.userAgent, "tkoxgnk_vvuoa");
    // All eight names are sent even when their values are empty.
    const FormFields expected{{"UserID", "Demo42"},      {"Upassword", "secret1"},
                              {"Upassword2", "secret1"}, {"User_True", ""},
                              {"User_Mobile", ""},       {"Email_Address", "me@example.test"},
                              {"User_QQ", ""},           {"User_Address", ""}};
    EXPECT_EQ(r.form, expected);
}

// Only the exact body "ok" accepts and closes the dialog. "1" and "2" have their own messages. Any
// other body fails: "0", empty, "OK", " ok" and "ok\r\n", so no trimming or case folding is
// applied. A reply marked failed also gives the general failure, even when its body is "ok", as in
// the 500 case.
TEST(Registration, EveryReplyWordHasItsMessageAndOnlyOkCloses) {
    struct Case {
        const char* what;
        HttpReply reply;
        Text message;
        bool closes;
    };
    const Text failed{"Registration failed, please try again", "注册失败，请再试"};
    const Case cases[] = {
        {"ok", {true, 200, "ok", {}}, {"Successfully registered", "注册成功"}, true},
        {"switched off",
         {true, 200, "1", {}},
         {"Has stopped registration function, please contact customer service",
          "已经停止注册功能，请联系客服"},
         false},
        {"name taken",
         {true, 200, "2", {}},
         {"User name already exists, please re-enter a new name",
          "用户名已经存在，请重新输入用户名"},
         false},
        {"refused input", {true, 200, "0", {}}, failed, false},
        {"empty", {true, 200, "", {}}, failed, false},
        {"ok with a line break", {true, 200, "ok\r\n", {}}, failed, false},
        {"ok with a blank", {true, 200, " ok", {}}, failed, false},
        {"upper case", {true, 200, "OK", {}}, failed, false},
        {"no answer", {false, 0, {}, "timed out"}, failed, false},
        {"server error", {false, 500, "ok", "HTTP status 500"}, failed, false},
    };
    for (const int lang : kLanguages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", language " + std::to_string(lang));
            RegRig rig(lang);
            rig.sp.http.queue(QStringLiteral("user_self_new_savekiv11"), c.reply);
            fill(*rig.form, {"demo1", "secret1", "secret1", "13800000000"});
            EXPECT_EQ(rig.submit(), c.message.in(lang));
            // Accepted is the result only for "ok"; a failing reply leaves the dialog open with no
            // result set.
            EXPECT_EQ(rig.form->result() == QDialog::Accepted, c.closes);
            EXPECT_EQ(rig.form->isVisible(), !c.closes);
            // After any failing reply the typed fields remain and submit can be pressed again.
            if (!c.closes) {
                EXPECT_EQ(rig.form->userNameEdit->text(), "demo1") << "fields stay as typed";
                EXPECT_TRUE(rig.form->submitButton->isEnabled());
            }
        }
    }
}

// --- password change ----------------------------------------------------------------------

struct PassFields {
    // All four fields are required by the password-change checks.
    const char* user;
    const char* old;
    const char* fresh;
    const char* fresh2;
};

void fill(PasswordDialog& f, const PassFields& v) {
    f.userNameEdit->setText(QString::fromUtf8(v.user));
    f.oldPasswordEdit->setText(QString::fromUtf8(v.old));
    f.newPasswordEdit->setText(QString::fromUtf8(v.fresh));
    f.confirmEdit->setText(QString::fromUtf8(v.fresh2));
}

// The same order as registration, with its own texts for the old and new passwords. The old
// password only has to be non-empty after trimming: "x" passes, "   " does not. The six-character
// minimum applies to the new password after trimming, so "  12345" fails. A mismatch sends focus
// to newPasswordEdit.
TEST(PasswordChange, ChecksRunInOrderWithTheirMessageAndFocus) {
    struct Case {
        const char* what;
        PassFields fields;
        Text message;
        const char* focus;
    };
    const Text oldEmpty{"Password cannot be empty", "旧密码不能为空"};
    const Text tooShort{"Need at least 6", "新密码至少6位"};
    const Case cases[] = {
        {"empty name", {"", "", "", ""}, kNameEmpty, "userNameEdit"},
        {"blank name", {" ", "old", "secret1", "secret1"}, kNameEmpty, "userNameEdit"},
        {"underscore", {"de_mo", "old", "secret1", "secret1"}, kNameChars, "userNameEdit"},
        {"inner blank", {"de mo", "", "", ""}, kNameChars, "userNameEdit"},
        {"chinese name", {"演示", "", "", ""}, kNameChars, "userNameEdit"},
        {"empty old", {"demo", "", "secret1", "secret1"}, oldEmpty, "oldPasswordEdit"},
        {"blank old", {"demo", "   ", "secret1", "secret1"}, oldEmpty, "oldPasswordEdit"},
        {"empty new", {"demo", "x", "", ""}, tooShort, "newPasswordEdit"},
        {"5 after trimming", {"demo", "x", "  12345", "  12345"}, tooShort, "newPasswordEdit"},
        {"blank confirmation", {"demo", "x", "secret1", " "}, kConfirmEmpty, "confirmEdit"},
        {"trailing blank", {"demo", "x", "secret1", "secret1 "}, kMismatch, "newPasswordEdit"},
        {"case differs", {"demo", "x", "secret1", "SECRET1"}, kMismatch, "newPasswordEdit"},
    };
    for (const int lang : kLanguages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", language " + std::to_string(lang));
            PassRig rig(lang);
            fill(*rig.form, c.fields);
            EXPECT_EQ(rig.submit(), c.message.in(lang));
            EXPECT_EQ(rig.focused(), c.focus);
            EXPECT_TRUE(rig.sp.http.requests.isEmpty()) << "nothing is sent after a failed check";
            EXPECT_TRUE(rig.form->isVisible());
        }
    }
}

// The request carries whatever account is typed, not the logged-in one. Only the edges are
// trimmed, so "old pw" keeps its inner blank. Upassword1 is the new password and Upassword2 its
// confirmation.
TEST(PasswordChange, SendsTrimmedFieldsToThePrimaryHostForAnyAccount) {
    PassRig rig(1);
    // Session values that differ from the form, so the request and the session's password prove
    // the dialog neither reads nor writes them.
    rig.state.account.userName = QStringLiteral("someoneelse");
    rig.state.account.password = QStringLiteral("different");
    rig.sp.http.queueBody(QStringLiteral("mypass_savekiv11"), QStringLiteral("ok"));
    fill(*rig.form, {" demo ", " old pw ", " secret1 ", " secret1 "});
    rig.submit();

    ASSERT_EQ(rig.sp.http.requests.size(), 1);
    const auto& r = rig.sp.http.requests.front();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, kPassUrl);
    EXPECT_EQ(r.readTimeoutMs, 2000);
    EXPECT_EQ(r.userAgent, "tkoxgnk_vvuoa");
    const FormFields expected{{"UserID", "demo"},
                              {"Upassword", "old pw"},
                              {"Upassword1", "secret1"},
                              {"Upassword2", "secret1"}};
    EXPECT_EQ(r.form, expected);
    EXPECT_EQ(rig.state.account.password, "different") << "the session is not touched";
}

// Here only "1" has a message of its own. "2", which registration treats as a taken name, falls to
// the general failure, as does "ok\n".
TEST(PasswordChange, EveryReplyWordHasItsMessageAndOnlyOkCloses) {
    struct Case {
        const char* what;
        HttpReply reply;
        Text message;
        bool closes;
    };
    const Text failed{"update failed, please try again later", "修改失败，请稍后再试"};
    const Case cases[] = {
        {"ok", {true, 200, "ok", {}}, {"Successfully updated", "修改成功"}, true},
        {"wrong",
         {true, 200, "1", {}},
         {"The user name or password is incorrect, please check and try again",
          "用户名或密码不对，请核对后再试"},
         false},
        {"refused", {true, 200, "0", {}}, failed, false},
        {"two is not a word here", {true, 200, "2", {}}, failed, false},
        {"empty", {true, 200, "", {}}, failed, false},
        {"ok with a line break", {true, 200, "ok\n", {}}, failed, false},
        {"no answer", {false, 0, {}, "read time-out"}, failed, false},
    };
    for (const int lang : kLanguages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", language " + std::to_string(lang));
            PassRig rig(lang);
            rig.sp.http.queue(QStringLiteral("mypass_savekiv11"), c.reply);
            fill(*rig.form, {"demo", "demo123", "secret1", "secret1"});
            EXPECT_EQ(rig.submit(), c.message.in(lang));
            EXPECT_EQ(rig.form->result() == QDialog::Accepted, c.closes);
            EXPECT_EQ(rig.form->isVisible(), !c.closes);
        }
    }
}

// --- both ---------------------------------------------------------------------------------

// While the request waits the window keeps handling events; a second press or a close must
// not send the form again or pull the dialog away before its answer is shown.
TEST(AccountDialogs, APressOrCloseWhileTheRequestWaitsIsIgnored) {
    // The handler runs while the request waits. A click, a direct call of the slot and a reject
    // must add no second request, no second box and no closing; submit() still demands a single
    // box.
    RegRig reg(1);
    fill(*reg.form, {"demo1", "secret1", "secret1", "1"});
    reg.sp.http.setHandler([&](const SimHttp::Request&) {
        reg.form->submitButton->click();
        reg.logic->onSubmitClicked();
        reg.form->reject();
        return HttpReply{true, 200, QStringLiteral("2"), {}};
    });
    // With index 1, the name-taken reply shows its Chinese text.
    EXPECT_EQ(reg.submit(), "用户名已经存在，请重新输入用户名");
    EXPECT_EQ(reg.sp.http.requests.size(), 1);
    EXPECT_TRUE(reg.form->isVisible());

    // The password dialog is checked with a direct slot call and a reject only. Cancel must work
    // again once the answer has been shown.
    PassRig pass(1);
    fill(*pass.form, {"demo", "demo123", "secret1", "secret1"});
    pass.sp.http.setHandler([&](const SimHttp::Request&) {
        pass.logic->onSubmitClicked();
        pass.form->reject();
        return HttpReply{true, 200, QStringLiteral("1"), {}};
    });
    EXPECT_EQ(pass.submit(), "用户名或密码不对，请核对后再试");
    EXPECT_EQ(pass.sp.http.requests.size(), 1);
    EXPECT_TRUE(pass.form->isVisible());
    pass.form->cancelButton->click();
    EXPECT_FALSE(pass.form->isVisible()) << "cancel closes once the request is over";
}

TEST(AccountDialogs, PasswordsAreMaskedAndTheFullNameIsOutOfReach) {
    RegRig rig(1);
    RegistrationDialog& reg = *rig.form;
    for (QLineEdit* e : {reg.passwordEdit, reg.confirmEdit})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << e->objectName().toStdString();
    for (QLineEdit* e :
         {reg.userNameEdit, reg.phoneEdit, reg.emailEdit, reg.messengerEdit, reg.addressEdit})
        EXPECT_EQ(e->echoMode(), QLineEdit::Normal) << e->objectName().toStdString();
    // The full-name field exists, but its geometry lies outside the dialog's rectangle, so it
    // cannot be seen or clicked.
    EXPECT_FALSE(reg.rect().intersects(reg.fullNameEdit->geometry()));
    EXPECT_TRUE(reg.windowFlags() & Qt::WindowStaysOnTopHint);
    // The tab key walks the fields in their order and never reaches the full name.
    reg.userNameEdit->setFocus();
    // Starts at userNameEdit. Eight tab presses, each sent to whatever then has focus, give nine
    // entries, and fullNameEdit must not be among them.
    QStringList walk{rig.focused()};
    for (int i = 0; i < 8; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(reg.focusWidget(), &tab);
        walk << rig.focused();
    }
    EXPECT_EQ(walk,
              (QStringList{"userNameEdit", "passwordEdit", "confirmEdit", "phoneEdit", "emailEdit",
                           "messengerEdit", "addressEdit", "submitButton", "cancelButton"}));

    // Built directly, without Rig or any logic, to show that the user name starts empty and is
    // never filled in from a session.
    PasswordDialog pass;
    for (QLineEdit* e : {pass.oldPasswordEdit, pass.newPasswordEdit, pass.confirmEdit})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << e->objectName().toStdString();
    EXPECT_EQ(pass.userNameEdit->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(pass.userNameEdit->text().isEmpty());
}

// fullNameCaption expects the Chinese text in both forms, so it reads the same in every language;
// "QQ/MSN:" is the same in both as well.
TEST(AccountDialogs, TextsFollowTheLanguage) {
    struct Expect {
        const char* control;
        const char* simplified;
        const char* english;
    };
    const Expect registration[] = {
        {"RegistrationDialog", "帐户注册", "Register"},
        {"userNameCaption", "用户名:", "UserName:"},
        {"passwordCaption", "密码:", "Password:"},
        {"confirmCaption", "确认密码:", "Confirm Password:"},
        {"phoneCaption", "电话:", "Phone:"},
        {"emailCaption", "邮箱:", "E-Mail:"},
        {"messengerCaption", "QQ/MSN:", "QQ/MSN:"},
        {"addressCaption", "地址:", "Address:"},
        {"fullNameCaption", "姓名:", "姓名:"},
        {"noteLabel", "这四项联系信息至少要填写一项", "The above 4 at least need to fill in 1"},
        {"submitButton", "注册", "Submit"},
        {"cancelButton", "取消", "Cancel"},
    };
    const Expect password[] = {
        {"PasswordDialog", "修改密码", "Update Password"},
        {"userNameCaption", "用户名:", "UserID:"},
        {"oldPasswordCaption", "旧密码:", "Password:"},
        {"newPasswordCaption", "新密码:", "New Password:"},
        {"confirmCaption", "确认密码:", "Confirm Password:"},
        {"submitButton", "修改", "Submit"},
        {"cancelButton", "取消", "Cancel"},
    };
    // Reads the window title when the name is the form's own, otherwise the text of a label or
    // button. For anything else it returns "<no NAME>", so a missing control fails showing its
    // name instead of dereferencing null.
    auto textOf = [](QWidget& form, const char* name) -> QString {
        if (form.objectName() == QLatin1String(name)) return form.windowTitle();
        QObject* o = form.findChild<QObject*>(QString::fromLatin1(name));
        if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
        if (auto* b = qobject_cast<QPushButton*>(o)) return b->text();
        return QStringLiteral("<no %1>").arg(QLatin1String(name));
    };
    for (const int lang : kLanguages) {
        SCOPED_TRACE("language " + std::to_string(lang));
        RegRig reg(lang);
        for (const Expect& e : registration) {
            EXPECT_EQ(textOf(*reg.form, e.control), (Text{e.english, e.simplified}.in(lang)))
                << e.control;
        }
        PassRig pass(lang);
        for (const Expect& e : password) {
            EXPECT_EQ(textOf(*pass.form, e.control), (Text{e.english, e.simplified}.in(lang)))
                << e.control;
        }
    }
}

// Each opening runs the next queued function against the dialog being shown. The function checks
// that the user name is empty, types into it, cancels and returns the result.
TEST(AccountDialogs, EachOpeningIsAFreshModalDialog) {
    SimPlatform sp;
    ClientState state;
    int runs = 0;
    auto typeAndCancel = [&](QDialog& d) {
        ++runs;
        auto* user = d.findChild<QLineEdit*>(QStringLiteral("userNameEdit"));
        // Still empty on the second round, after "typed" was entered in the first, so each opening
        // must build a new dialog.
        EXPECT_TRUE(user && user->text().isEmpty()) << "nothing is remembered between openings";
        if (user) user->setText(QStringLiteral("typed"));
        d.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        return d.result();
    };
    for (int i = 0; i < 2; ++i) {
        sp.dialogs.queueModal(typeAndCancel);
        showregistration(state.ui.language, sp.platform, kPrimary, nullptr);
        sp.dialogs.queueModal(typeAndCancel);
        showpassword(state.ui.language, sp.platform, kPrimary, nullptr);
    }
    // Two rounds of two dialogs give four runs, and the dialogs are recorded by object name in
    // opening order. No request is sent, because every run cancels.
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(sp.dialogs.modalsShown, (QStringList{"RegistrationDialog", "PasswordDialog",
                                                   "RegistrationDialog", "PasswordDialog"}));
    EXPECT_TRUE(sp.http.requests.isEmpty());
}

}  // namespace
}  // namespace zenrun
