#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace zenrun {

struct Platform;
struct Account;
struct InterfaceState;
class Dialogs;
class Shell;
class Timer;

// The version that the back-end reports when this client is outdated. Compared as text:
// any other report, a higher version included, counts as up to date.
inline constexpr char kOutdatedVersion[] = "11.1";

// The update notice as a form.
class UpdateNoticeDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateNoticeDialog(QWidget* parent = nullptr);

    QLabel* messageLabel = nullptr;
    QPushButton* downloadButton = nullptr;  // download
    QPushButton* laterButton = nullptr;     // later

    std::function<void()> onShow;

protected:
    void showEvent(QShowEvent* event) override;
};

// What the notice does: its texts, the download and the cancel buttons.
class UpdateNotice {
public:
    UpdateNotice(Account& account, const InterfaceState& ui, Shell& shell,
                 UpdateNoticeDialog& form);

    void onShown();
    // Opens the download address, marks the update as chosen and closes.
    void onDownloadClicked();
    void onLaterClicked();

private:
    Account& account_;
    const InterfaceState& ui_;
    Shell& shell_;
    UpdateNoticeDialog& form_;
};

// Creates the notice, runs it modally and frees it. `Account::updateChosen` tells what the user
// chose.
void showupdatenotice(Account& account, const InterfaceState& ui, Platform& platform,
                      QWidget* parent);

// The reminder after login: the main window's `versionReminderTimer` timer shows the update balloon
// on its first two ticks and switches itself off on the third.
class VersionReminder {
public:
    VersionReminder(Account& account, const InterfaceState& ui, Dialogs& dialogs,
                    Timer& versionReminderTimer);
    void onVersionReminderTick();

private:
    Account& account_;
    const InterfaceState& ui_;
    Dialogs& dialogs_;
    Timer& reminderTimer_;
};

}  // namespace zenrun
