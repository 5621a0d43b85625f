#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zenrun {

// The advanced settings dialog as a form: its controls under the names the settings logic
// uses (settings/settings.h), which wires them. No logic here.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    // Automatic line change
    QGroupBox* autoChangeGroup = nullptr;
    QCheckBox* autoChangeCheck = nullptr;
    QLabel* autoChangeCaption = nullptr;
    QLineEdit* autoChangeEdit = nullptr;
    QLabel* autoChangeUnit = nullptr;
    QCheckBox* autoChangeCleanCheck = nullptr;
    // Change-line hot key
    QGroupBox* hotKeyGroup = nullptr;
    QCheckBox* hotKeyCheck = nullptr;
    QComboBox* hotKeyCombo = nullptr;
    QCheckBox* hotKeyCleanCheck = nullptr;
    // What the desktop made of the key: in force (perhaps as another trigger), or why not.
    QLabel* hotKeyStateLabel = nullptr;
    // Automatic redial
    QGroupBox* redialGroup = nullptr;
    QCheckBox* redialCheck = nullptr;
    QLabel* redialCaption = nullptr;
    QLineEdit* redialEdit = nullptr;
    QLabel* redialUnit = nullptr;
    // Other
    QGroupBox* otherGroup = nullptr;
    QCheckBox* minimizeToTrayCheck = nullptr;
    // DNS
    QGroupBox* dnsGroup = nullptr;
    QRadioButton* dnsKeepRadio = nullptr;
    QRadioButton* dnsRestoreRadio = nullptr;
    QRadioButton* dnsGoogleRadio = nullptr;
    QRadioButton* dnsOpenDnsRadio = nullptr;
    QRadioButton* dnsSecureRadio = nullptr;
    QRadioButton* dnsCustomRadio = nullptr;
    QLineEdit* dnsEdit = nullptr;

    QPushButton* confirmButton = nullptr;  // confirm
    QPushButton* cancelButton = nullptr;   // cancel

    std::function<void()> onShow;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace zenrun
