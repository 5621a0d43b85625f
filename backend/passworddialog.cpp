/*
 * Builds the password dialog's fixed layout: a caption and an edit box on each of four rows, then
 * two buttons. The Chinese texts stay in place until the password change replaces them. reject and
 * showEvent only call the hooks that the password change sets, and only when they are set.
 */
#include "backend/passworddialog.h"

#include "backend/accountformparts.h"

namespace zenrun {

namespace {
constexpr int kWidth = 340;
constexpr int kHeight = 220;
constexpr int kLabelX = 10;
constexpr int kLabelWidth = 124;
constexpr int kEditX = 140;
constexpr int kEditWidth = 180;
constexpr int kRow = 34;
constexpr int kTop = 16;
}  // namespace

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
    using namespace accountform;
    setObjectName(QStringLiteral("PasswordDialog"));
    setWindowTitle(QStringLiteral("修改密码"));
    setFixedSize(kWidth, kHeight);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Rows are kRow apart starting at kTop: row(0) is 16 and row(3) is 16 + 3 * 34 = 118. The
    // buttons sit at 220 - 52 = 168, below the last edit.
    auto row = [](int i) { return kTop + i * kRow; };
    userNameCaption =
        label(this, QStringLiteral("用户名:"), "userNameCaption", kLabelX, row(0), kLabelWidth);
    userNameEdit = edit(this, "userNameEdit", kEditX, row(0), kEditWidth);
    oldPasswordCaption =
        label(this, QStringLiteral("旧密码:"), "oldPasswordCaption", kLabelX, row(1), kLabelWidth);
    oldPasswordEdit = secret(this, "oldPasswordEdit", kEditX, row(1), kEditWidth);
    newPasswordCaption =
        label(this, QStringLiteral("新密码:"), "newPasswordCaption", kLabelX, row(2), kLabelWidth);
    newPasswordEdit = secret(this, "newPasswordEdit", kEditX, row(2), kEditWidth);
    confirmCaption =
        label(this, QStringLiteral("确认密码:"), "confirmCaption", kLabelX, row(3), kLabelWidth);
    confirmEdit = secret(this, "confirmEdit", kEditX, row(3), kEditWidth);

    submitButton = button(this, QStringLiteral("修改"), "submitButton", 70, kHeight - 52);
    cancelButton = button(this, QStringLiteral("取消"), "cancelButton", 186, kHeight - 52);

    // Tab order follows the rows from top to bottom, then goes to submit and then cancel.
    setTabOrder(userNameEdit, oldPasswordEdit);
    setTabOrder(oldPasswordEdit, newPasswordEdit);
    setTabOrder(newPasswordEdit, confirmEdit);
    setTabOrder(confirmEdit, submitButton);
    setTabOrder(submitButton, cancelButton);
    userNameEdit->setFocus();
    centreOnScreen(*this);
}

void PasswordDialog::reject() {
    // Without a hook the dialog closes like any QDialog. With a hook, a false answer ends the
    // close here and the dialog stays open.
    if (onCloseQuery && !onCloseQuery()) return;
    QDialog::reject();
}

void PasswordDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (onShow) onShow();
}

}  // namespace zenrun
