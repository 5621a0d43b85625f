/*
 * Builds the registration dialog's fixed layout: seven caption-and-edit rows, a red note under the
 * contact fields, a hidden full-name pair and two buttons. The Chinese texts stay in place until
 * the registration replaces them. The dialog is flagged to stay on top of other windows. reject
 * and showEvent only call the hooks that the registration sets, and only when they are set.
 */
#include "backend/registrationdialog.h"

#include "backend/accountformparts.h"

namespace zenrun {

namespace {
constexpr int kWidth = 340;
constexpr int kHeight = 350;
constexpr int kLabelX = 10;
constexpr int kLabelWidth = 124;
constexpr int kEditX = 140;
constexpr int kEditWidth = 180;
constexpr int kRow = 34;
constexpr int kTop = 16;
}  // namespace

RegistrationDialog::RegistrationDialog(QWidget* parent) : QDialog(parent) {
    using namespace accountform;
    setObjectName(QStringLiteral("RegistrationDialog"));
    setWindowTitle(QStringLiteral("帐户注册"));
    setFixedSize(kWidth, kHeight);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Rows are kRow apart starting at kTop: row(3), the phone row, is 16 + 3 * 34 = 118, and
    // row(6), the address row, is 220.
    auto row = [](int i) { return kTop + i * kRow; };
    userNameCaption =
        label(this, QStringLiteral("用户名:"), "userNameCaption", kLabelX, row(0), kLabelWidth);
    userNameEdit = edit(this, "userNameEdit", kEditX, row(0), kEditWidth);
    passwordCaption =
        label(this, QStringLiteral("密码:"), "passwordCaption", kLabelX, row(1), kLabelWidth);
    passwordEdit = secret(this, "passwordEdit", kEditX, row(1), kEditWidth);
    confirmCaption =
        label(this, QStringLiteral("确认密码:"), "confirmCaption", kLabelX, row(2), kLabelWidth);
    confirmEdit = secret(this, "confirmEdit", kEditX, row(2), kEditWidth);
    phoneCaption =
        label(this, QStringLiteral("电话:"), "phoneCaption", kLabelX, row(3), kLabelWidth);
    phoneEdit = edit(this, "phoneEdit", kEditX, row(3), kEditWidth);
    emailCaption =
        label(this, QStringLiteral("邮箱:"), "emailCaption", kLabelX, row(4), kLabelWidth);
    emailEdit = edit(this, "emailEdit", kEditX, row(4), kEditWidth);
    messengerCaption =
        label(this, QStringLiteral("QQ/MSN:"), "messengerCaption", kLabelX, row(5), kLabelWidth);
    messengerEdit = edit(this, "messengerEdit", kEditX, row(5), kEditWidth);
    addressCaption =
        label(this, QStringLiteral("地址:"), "addressCaption", kLabelX, row(6), kLabelWidth);
    addressEdit = edit(this, "addressEdit", kEditX, row(6), kEditWidth);

    // The full name is asked nowhere the user can reach: outside the client area and out of
    // the tab chain, so it is always sent empty.
    fullNameCaption = label(this, QStringLiteral("姓名:"), "fullNameCaption", kWidth + 20, 0, 60);
    // Its x of kWidth + 90 = 430 lies beyond the dialog's width of 340.
    fullNameEdit = edit(this, "fullNameEdit", kWidth + 90, 0, 120);
    fullNameEdit->setFocusPolicy(Qt::NoFocus);

    // row(7) - 4 = 250 places the note just below the address edit. Its height of 36 ends it at
    // 286, above the buttons at 350 - 52 = 298.
    noteLabel = place(new QLabel(QStringLiteral("这四项联系信息至少要填写一项"), this), "noteLabel",
                      kEditX - 40, row(7) - 4, kEditWidth + 40, 36);
    noteLabel->setWordWrap(true);
    noteLabel->setStyleSheet(QStringLiteral("color: red;"));

    submitButton = button(this, QStringLiteral("注册"), "submitButton", 70, kHeight - 52);
    cancelButton = button(this, QStringLiteral("取消"), "cancelButton", 186, kHeight - 52);

    // Tab order runs down the visible rows and then to the buttons; the full-name field is not
    // part of it.
    setTabOrder(userNameEdit, passwordEdit);
    setTabOrder(passwordEdit, confirmEdit);
    setTabOrder(confirmEdit, phoneEdit);
    setTabOrder(phoneEdit, emailEdit);
    setTabOrder(emailEdit, messengerEdit);
    setTabOrder(messengerEdit, addressEdit);
    setTabOrder(addressEdit, submitButton);
    setTabOrder(submitButton, cancelButton);
    userNameEdit->setFocus();
    centreOnScreen(*this);
}

void RegistrationDialog::reject() {
    // Without a hook the dialog closes like any QDialog. With a hook, a false answer ends the
    // close here and the dialog stays open.
    if (onCloseQuery && !onCloseQuery()) return;
    QDialog::reject();
}

void RegistrationDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (onShow) onShow();
}

}  // namespace zenrun
