/*
 * Drives the registration dialog: sets its texts in the interface language, checks its fields,
 * posts the new account to the primary host and shows the reply as a message. The constructor
 * hooks the dialog's show, close query and buttons to this object, so the dialog must outlive it.
 * showregistration arranges this by declaring the form first. busy_ links submitting to the close
 * query, so the dialog stays open while a request waits.
 */
#include "backend/registration.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "backend/accountrules.h"
#include "backend/endpoints.h"
#include "backend/registrationdialog.h"
#include "core/langtext.h"
#include "platform/dialogs.h"
#include "platform/platform.h"

namespace zenrun {

Registration::Registration(Language language, Platform& platform, RegistrationDialog& form,
                           QString primaryHost)
    : language_(language), platform_(platform), form_(form), primaryHost_(std::move(primaryHost)) {
    form_.onShow = [this] { onShown(); };
    // While the request waits, the dialog stays: its answer still has to be shown.
    form_.onCloseQuery = [this] { return !busy_; };
    // The form is the context of each connection, so the connections end when the form is
    // destroyed.
    QObject::connect(form_.submitButton, &QPushButton::clicked, &form_,
                     [this] { onSubmitClicked(); });
    QObject::connect(form_.cancelButton, &QPushButton::clicked, &form_,
                     [this] { onCancelClicked(); });
}

void Registration::onShown() {
    const Language s = language_;
    form_.setWindowTitle(tr3(s, "Register", "帐户注册"));
    form_.userNameCaption->setText(tr3(s, "UserName:", "用户名:"));
    form_.passwordCaption->setText(tr3(s, "Password:", "密码:"));
    form_.confirmCaption->setText(tr3(s, "Confirm Password:", "确认密码:"));
    form_.phoneCaption->setText(tr3(s, "Phone:", "电话:"));
    form_.emailCaption->setText(tr3(s, "E-Mail:", "邮箱:"));
    form_.messengerCaption->setText(tr3(s, "QQ/MSN:", "QQ/MSN:"));
    form_.addressCaption->setText(tr3(s, "Address:", "地址:"));
    form_.noteLabel->setText(
        tr3(s, "The above 4 at least need to fill in 1", "这四项联系信息至少要填写一项"));
    form_.submitButton->setText(tr3(s, "Submit", "注册"));
    form_.cancelButton->setText(tr3(s, "Cancel", "取消"));
}

void Registration::onCancelClicked() {
    form_.reject();
}

// A second press while the request waits would register the same name twice and answer
// "name taken" to the user's own account.
void Registration::onSubmitClicked() {
    submitonce(
        busy_, form_.submitButton, form_.cancelButton, [this] { return checkfields(); },
        [this] { send(); });
}

bool Registration::checkfields() {
    RegistrationDialog& f = form_;
    const QString user = trimmed(f.userNameEdit);
    // This is true only when all four contact fields are blank after trimming. With only an e-mail
    // of "a@b" filled in, it is false and that check passes.
    const bool nocontact = trimmed(f.phoneEdit).isEmpty() && trimmed(f.emailEdit).isEmpty() &&
                           trimmed(f.messengerEdit).isEmpty() && trimmed(f.addressEdit).isEmpty();
    // Each entry pairs a condition that fails the form with its message in both languages and the
    // field it concerns. The contact rule names the phone field, the first of the four.
    return passchecks(
        language_, *platform_.dialogs,
        {
            {user.isEmpty(), "The user name cannot be empty", "用户名不能为空", f.userNameEdit},
            {!accountname(user),
             "User name can only be letters and numbers or a combination of the two",
             "用户名只能为字母和数字或两者的组合", f.userNameEdit},
            {trimmed(f.passwordEdit).size() < 6, "Need at least 6", "密码至少6位", f.passwordEdit},
            {trimmed(f.confirmEdit).isEmpty(), "Confirm Password can not be empty",
             "确认密码不能为空", f.confirmEdit},
            // As typed: a trailing blank makes two passwords differ, though both go out trimmed.
            {f.passwordEdit->text() != f.confirmEdit->text(), "The two input password do not match",
             "输入的二次密码不一致", f.passwordEdit},
            {nocontact, "The above 4 at least need to fill in 1", "联系信息至少要填写一项",
             f.phoneEdit},
        });
}

void Registration::send() {
    const RegistrationDialog& f = form_;
    // Every value goes out trimmed. The user cannot reach the full-name field, so User_True
    // carries whatever that field holds.
    const FormFields fields{
        {QStringLiteral("UserID"), trimmed(f.userNameEdit)},
        {QStringLiteral("Upassword"), trimmed(f.passwordEdit)},
        {QStringLiteral("Upassword2"), trimmed(f.confirmEdit)},
        {QStringLiteral("User_True"), trimmed(f.fullNameEdit)},
        {QStringLiteral("User_Mobile"), trimmed(f.phoneEdit)},
        {QStringLiteral("Email_Address"), trimmed(f.emailEdit)},
        {QStringLiteral("User_QQ"), trimmed(f.messengerEdit)},
        {QStringLiteral("User_Address"), trimmed(f.addressEdit)},
    };
    const QString reply =
        postaccount(*platform_.http, *platform_.clock, primaryHost_, paths::kRegisterSave, fields);
    Dialogs& dialogs = *platform_.dialogs;
    // Only "ok" closes the dialog. "1" means the back-end has stopped registering and "2" means
    // the name is taken. Any other reply gets the general failure message, and the dialog stays
    // open.
    if (reply == QLatin1String("ok")) {
        accountmessage(language_, dialogs, "Successfully registered", "注册成功");
        form_.accept();
    } else if (reply == QLatin1String("1")) {
        accountmessage(language_, dialogs,
                       "Has stopped registration function, please contact customer service",
                       "已经停止注册功能，请联系客服");
    } else if (reply == QLatin1String("2")) {
        accountmessage(language_, dialogs, "User name already exists, please re-enter a new name",
                       "用户名已经存在，请重新输入用户名");
    } else {
        accountmessage(language_, dialogs, "Registration failed, please try again",
                       "注册失败，请再试");
    }
}

void showregistration(Language language, Platform& platform, const QString& primaryHost,
                      QWidget* parent) {
    // The form is declared before registration, so it is destroyed after it; registration holds a
    // reference to the form for its whole life.
    RegistrationDialog form(parent);
    Registration registration(language, platform, form, primaryHost);
    registration.onShown();  // the texts are right before the first paint, and under test too
    platform.dialogs->execModal(form);
}

}  // namespace zenrun
