#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zenrun {

// The registration dialog as a form. It holds no logic; the registration (backend/registration.h)
// sets its texts and wires its buttons.
class RegistrationDialog : public QDialog {
    Q_OBJECT
public:
    explicit RegistrationDialog(QWidget* parent = nullptr);

    QLabel* userNameCaption = nullptr;  // user name
    QLineEdit* userNameEdit = nullptr;
    QLabel* passwordCaption = nullptr;  // password
    QLineEdit* passwordEdit = nullptr;
    QLabel* confirmCaption = nullptr;  // confirmation
    QLineEdit* confirmEdit = nullptr;
    QLabel* phoneCaption = nullptr;  // phone
    QLineEdit* phoneEdit = nullptr;
    QLabel* emailCaption = nullptr;  // e-mail
    QLineEdit* emailEdit = nullptr;
    QLabel* messengerCaption = nullptr;  // instant messenger
    QLineEdit* messengerEdit = nullptr;
    QLabel* addressCaption = nullptr;  // address
    QLineEdit* addressEdit = nullptr;
    QLabel* fullNameCaption = nullptr;  // full name, outside the visible area like its field
    QLineEdit* fullNameEdit = nullptr;
    QLabel* noteLabel = nullptr;          // red note under the contact fields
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
