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

QString tr3(Language language, const char* english, const char* chinese) {
    return langtext(language, QString::fromUtf8(english), QString::fromUtf8(chinese));
}
}  // namespace

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("软件更新"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(360, 160);
    sLabel1 = new QLabel(QStringLiteral("已经有新版，请立即下载更新，否则可能无法使用"), this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setGeometry(20, 16, 320, 80);
    sLabel1->setWordWrap(true);
    sLabel1->setStyleSheet(QStringLiteral("color: red;"));
    sButton1 = new QPushButton(QStringLiteral("立即下载"), this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sButton1->setGeometry(70, 110, 100, 30);
    sButton2 = new QPushButton(QStringLiteral("下次再说"), this);
    sButton2->setObjectName(QStringLiteral("sButton2"));
    sButton2->setGeometry(190, 110, 100, 30);
}

void TForm6::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (onShow) onShow();
}

UpdateNotice::UpdateNotice(Account& account, const InterfaceState& ui, Shell& shell, TForm6& form)
    : account_(account), ui_(ui), shell_(shell), form_(form) {
    form_.onShow = [this] { FormShow(); };
    QObject::connect(form_.sButton1, &QPushButton::clicked, &form_, [this] { sButton1Click(); });
    QObject::connect(form_.sButton2, &QPushButton::clicked, &form_, [this] { sButton2Click(); });
}

void UpdateNotice::FormShow() {
    form_.setWindowTitle(tr3(ui_.language, "Update", "软件更新"));
    form_.sLabel1->setText(
        tr3(ui_.language, kNoticeEnglish, "已经有新版，请立即下载更新，否则可能无法使用"));
    form_.sButton1->setText(tr3(ui_.language, "Download", "立即下载"));
    form_.sButton2->setText(tr3(ui_.language, "Cancel", "下次再说"));
}

void UpdateNotice::sButton1Click() {
    // An unusable address fails quietly; the choice still counts.
    shell_.openUrl(account_.updateUrl);
    account_.updateChosen = true;
    form_.accept();
}

void UpdateNotice::sButton2Click() {
    form_.reject();
}

void showupdatenotice(Account& account, const InterfaceState& ui, Platform& platform,
                      QWidget* parent) {
    TForm6 form(parent);
    UpdateNotice notice(account, ui, *platform.shell, form);
    notice.FormShow();  // the texts are right before the first paint, and under test too
    platform.dialogs->execModal(form);
}

VersionReminder::VersionReminder(Account& account, const InterfaceState& ui, Dialogs& dialogs,
                                 Timer& vercheck)
    : account_(account), ui_(ui), dialogs_(dialogs), vercheck_(vercheck) {
    vercheck_.setHandler([this] { vercheckTimer(); });
}

void VersionReminder::vercheckTimer() {
    if (account_.versionChecks > 1) {
        vercheck_.setEnabled(false);
        return;
    }
    if (account_.newVersion == QLatin1String(kOutdatedVersion)) {
        dialogs_.trayBalloon(
            tr3(ui_.language, "Update Info", "更新提示"),
            tr3(ui_.language, kNoticeEnglish, "已经有更新版本，强烈建议您下载最新版本"),
            MsgIcon::Information, 10000);
    }
    ++account_.versionChecks;
}

}  // namespace zenrun
