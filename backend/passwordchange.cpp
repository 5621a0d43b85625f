/*
 * Drives the password dialog: sets its texts in the interface language, checks its fields, posts
 * the change to the primary host and shows the reply as a message. The constructor hooks the
 * dialog's show, close query and two buttons to this object, so the dialog must outlive it.
 * showpassword arranges this by declaring the form first. busy_ links the submit path to the close
 * query, so the dialog stays open while a request waits.
 */
#include "backend/passwordchange.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "backend/accountrules.h"
#include "backend/endpoints.h"
#include "backend/passworddialog.h"
#include "core/langtext.h"
#include "platform/dialogs.h"
#include "platform/platform.h"

namespace zenrun {

PasswordChange::PasswordChange(Language language, Platform& platform, PasswordDialog& form,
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

void PasswordChange::onShown() {
    const Language s = language_;
    form_.setWindowTitle(tr3(s, "Update Password", "修改密码"));
    form_.userNameCaption->setText(tr3(s, "UserID:", "用户名:"));
    form_.oldPasswordCaption->setText(tr3(s, "Password:", "旧密码:"));
    form_.newPasswordCaption->setText(tr3(s, "New Password:", "新密码:"));
    form_.confirmCaption->setText(tr3(s, "Confirm Password:", "确认密码:"));
    form_.submitButton->setText(tr3(s, "Submit", "修改"));
    form_.cancelButton->setText(tr3(s, "Cancel", "取消"));
}

void PasswordChange::onCancelClicked() {
    form_.reject();
}

// A second press while the request waits would send the change again with an old password
// that no longer holds, and answer "wrong password" to a change that worked.
void PasswordChange::onSubmitClicked() {
    submitonce(
        busy_, form_.submitButton, form_.cancelButton, [this] { return checkfields(); },
        [this] { send(); });
}

bool PasswordChange::checkfields() {
    PasswordDialog& f = form_;
    const QString user = trimmed(f.userNameEdit);
    // Each entry pairs a condition that fails the form with its message in both languages and the
    // field it concerns. Lengths count after trimming: "  abc12 " is 8 typed characters but only 5
    // after trimming, so it fails the six-character rule.
    return passchecks(
        language_, *platform_.dialogs,
        {
            {user.isEmpty(), "The user name cannot be empty", "用户名不能为空", f.userNameEdit},
            {!accountname(user),
             "User name can only be letters and numbers or a combination of the two",
             "用户名只能为字母和数字或两者的组合", f.userNameEdit},
            {trimmed(f.oldPasswordEdit).isEmpty(), "Password cannot be empty", "旧密码不能为空",
             f.oldPasswordEdit},
            {trimmed(f.newPasswordEdit).size() < 6, "Need at least 6", "新密码至少6位",
             f.newPasswordEdit},
            {trimmed(f.confirmEdit).isEmpty(), "Confirm Password can not be empty",
             "确认密码不能为空", f.confirmEdit},
            // As typed: a trailing blank makes two passwords differ, though both go out trimmed.
            {f.newPasswordEdit->text() != f.confirmEdit->text(),
             "The two input password do not match", "输入的二次密码不一致", f.newPasswordEdit},
        });
}

void PasswordChange::send() {
    const PasswordDialog& f = form_;
    // All four fields go out trimmed, the confirmation as well.
    const FormFields fields{
        {QStringLiteral("UserID"), trimmed(f.userNameEdit)},
        {QStringLiteral("Upassword"), trimmed(f.oldPasswordEdit)},
        {QStringLiteral("Upassword1"), trimmed(f.newPasswordEdit)},
        {QStringLiteral("Upassword2"), trimmed(f.confirmEdit)},
    };
    const QString reply =
        postaccount(*platform_.http, *platform_.clock, primaryHost_, paths::kPassSave, fields);
    Dialogs& dialogs = *platform_.dialogs;
    // Only "ok" closes the dialog. "1" means the name or old password was refused, and any other
    // reply gets the general failure message; in both cases the dialog stays open for another try.
    if (reply == QLatin1String("ok")) {
        accountmessage(language_, dialogs, "Successfully updated", "修改成功");
        form_.accept();
    } else if (reply == QLatin1String("1")) {
        accountmessage(language_, dialogs,
                       "The user name or password is incorrect, please check and try again",
                       "用户名或密码不对，请核对后再试");
    } else {
        accountmessage(language_, dialogs, "update failed, please try again later",
                       "修改失败，请稍后再试");
    }
}

void showpassword(Language language, Platform& platform, const QString& primaryHost,
                  QWidget* parent) {
    // The form is declared before change, so it is destroyed after it; change holds a reference to
    // the form for its whole life.
    PasswordDialog form(parent);
    PasswordChange change(language, platform, form, primaryHost);
    change.onShown();  // the texts are right before the first paint, and under test too
    platform.dialogs->execModal(form);
}

}  // namespace zenrun
