#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zenrun {

class WebPane;

// The login window as a form: its controls under the names the login logic uses. It holds
// no logic; the handlers are wired by the login (backend/login.h).
class LoginWindow : public QDialog {
    Q_OBJECT
public:
    explicit LoginWindow(QWidget* parent = nullptr);

    WebPane* bannerPane = nullptr;
    QGroupBox* loginGroup = nullptr;
    QLabel* userCaption = nullptr;
    QLineEdit* userEdit = nullptr;
    QLabel* passwordCaption = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QLabel* languageCaption = nullptr;
    QComboBox* languageCombo = nullptr;
    QCheckBox* savePasswordCheck = nullptr;
    QCheckBox* redialOnDropCheck = nullptr;  // hidden; stored as an option
    QPushButton* registerButton = nullptr;
    QPushButton* serviceButton = nullptr;  // hidden
    QPushButton* loginButton = nullptr;
    QPushButton* exitButton = nullptr;
    QFrame* bottomPanel = nullptr;
    QLabel* statusLabel = nullptr;               // status line
    QLabel* registerLink = nullptr;              // link text, outside the visible area
    QPushButton* languageProbeButton = nullptr;  // hidden language probe

    // Window and control events that Qt has no signal for, wired by the login.
    std::function<void()> onShow;
    std::function<void()> onLanguageDoubleClick;
    std::function<void()> onRegisterLinkClick;
    // Asked before the window closes (close button, Escape, system menu); false keeps it.
    std::function<bool()> onCloseQuery;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace zenrun
