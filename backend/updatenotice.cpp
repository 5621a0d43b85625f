/*
 * Shows the update notice and drives its reminder. UpdateNoticeDialog is a plain form.
 * UpdateNotice sets the form's texts from the interface language; on download it opens the
 * account's update address and marks the update as chosen. VersionReminder runs on a timer and
 * puts up a tray balloon when the account's new version equals kOutdatedVersion, but only while
 * the account's check count is low.
 */
#include "backend/updatenotice.h"

#include <QLabel>
#include <QPushButton>

#include "core/langtext.h"
#include "core/state/account.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "platform/shell.h"

namespace zenrun {

namespace {
const char kNoticeEnglish[] =
    "There have been updated version, the old version may not be available, we strongly "
    "recommend that you download the latest version";

// Converts both texts from UTF-8 before langtext picks the one that matches the language.
QString tr3(Language language, const char* english, const char* chinese) {
    return langtext(language, QString::fromUtf8(english), QString::fromUtf8(chinese));
}
}  // namespace

UpdateNoticeDialog::UpdateNoticeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UpdateNoticeDialog"));
    setWindowTitle(QStringLiteral("软件更新"));
    // Setting all flags at once keeps a title, a system menu and a close button, and nothing else.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(360, 160);
    messageLabel = new QLabel(QStringLiteral("已经有新版，请立即下载更新，否则可能无法使用"), this);
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setGeometry(20, 16, 320, 80);
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(QStringLiteral("color: red;"));
    downloadButton = new QPushButton(QStringLiteral("立即下载"), this);
    downloadButton->setObjectName(QStringLiteral("downloadButton"));
    downloadButton->setGeometry(70, 110, 100, 30);
    laterButton = new QPushButton(QStringLiteral("下次再说"), this);
    laterButton->setObjectName(QStringLiteral("laterButton"));
    laterButton->setGeometry(190, 110, 100, 30);
}

void UpdateNoticeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (onShow) onShow();
}

UpdateNotice::UpdateNotice(Account& account, const InterfaceState& ui, Shell& shell,
                           UpdateNoticeDialog& form)
    : account_(account), ui_(ui), shell_(shell), form_(form) {
    form_.onShow = [this] { onShown(); };
    QObject::connect(form_.downloadButton, &QPushButton::clicked, &form_,
                     [this] { onDownloadClicked(); });
    QObject::connect(form_.laterButton, &QPushButton::clicked, &form_,
                     [this] { onLaterClicked(); });
}

void UpdateNotice::onShown() {
    form_.setWindowTitle(tr3(ui_.language, "Update", "软件更新"));
    form_.messageLabel->setText(
        tr3(ui_.language, kNoticeEnglish, "已经有新版，请立即下载更新，否则可能无法使用"));
    form_.downloadButton->setText(tr3(ui_.language, "Download", "立即下载"));
    form_.laterButton->setText(tr3(ui_.language, "Cancel", "下次再说"));
}

void UpdateNotice::onDownloadClicked() {
    // An unusable address fails quietly; the choice still counts.
    shell_.openUrl(account_.updateUrl);
    // This is set whether or not the address opened. The later button leaves it as it was.
    account_.updateChosen = true;
    form_.accept();
}

void UpdateNotice::onLaterClicked() {
    form_.reject();
}

void showupdatenotice(Account& account, const InterfaceState& ui, Platform& platform,
                      QWidget* parent) {
    UpdateNoticeDialog form(parent);
    UpdateNotice notice(account, ui, *platform.shell, form);
    notice.onShown();  // the texts are right before the first paint, and under test too
    platform.dialogs->execModal(form);
}

VersionReminder::VersionReminder(Account& account, const InterfaceState& ui, Dialogs& dialogs,
                                 Timer& versionReminderTimer)
    : account_(account), ui_(ui), dialogs_(dialogs), reminderTimer_(versionReminderTimer) {
    // The timer calls back into this object, so the reminder must live as long as the timer can
    // fire.
    reminderTimer_.setHandler([this] { onVersionReminderTick(); });
}

void VersionReminder::onVersionReminderTick() {
    // The count is what stops the timer. Starting from 0, the ticks at counts 0 and 1 may show a
    // balloon, and the third tick sees 2 and disables the timer.
    if (account_.versionChecks > 1) {
        reminderTimer_.setEnabled(false);
        return;
    }
    if (account_.newVersion == QLatin1String(kOutdatedVersion)) {
        // The English text is the same notice the dialog shows, but the Chinese text differs from
        // the dialog's.
        dialogs_.trayBalloon(
            tr3(ui_.language, "Update Info", "更新提示"),
            tr3(ui_.language, kNoticeEnglish, "已经有更新版本，强烈建议您下载最新版本"),
            MsgIcon::Information, 10000);
    }
    // The count grows on each tick that gets past the check above, whether or not a balloon was
    // shown.
    ++account_.versionChecks;
}

}  // namespace zenrun
