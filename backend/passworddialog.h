#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zenrun {

// The password dialog as a form. It holds no logic; the password change
// (backend/passwordchange.h) sets its texts and wires its buttons.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    QLabel* userNameCaption = nullptr;  // user name
    QLineEdit* userNameEdit = nullptr;
    QLabel* oldPasswordCaption = nullptr;  // old password
    QLineEdit* oldPasswordEdit = nullptr;
    QLabel* newPasswordCaption = nullptr;  // new password
    QLineEdit* newPasswordEdit = nullptr;
    QLabel* confirmCaption = nullptr;  // new password again
    QLineEdit* confirmEdit = nullptr;
    QPushButton* submitButton = nullptr;  // submit
    QPushButton* cancelButton = nullptr;  // cancel

    std::function<void()> onShow;
    // Asked before the dialog closes (cancel, Escape, system menu); false keeps it open.
    std::function<bool()> onCloseQuery;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace zenrun
