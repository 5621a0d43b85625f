/*
 * Builds the advanced-settings dialog from fixed-size widgets at absolute positions, leaving most
 * captions for the settings logic to fill at each show. The constructor sets the values that logic
 * finds when nothing is stored: F6 selected, intervals of 180 and 30, a filled custom DNS field
 * and DNS Keep checked. showEvent centres the dialog on the primary screen and then calls onShow,
 * so captions are written after the dialog is shown.
 */
#include "settings/settingsdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace zenrun {

namespace {
// Two 400-wide columns at x 8 and 416 with 8-pixel margins: 8 + 400 + 8 + 400 + 8 = 824.
constexpr int kWidth = 824;
constexpr int kHeight = 420;
constexpr int kColumn = 400;

// Names the widget and sets its geometry in its parent's coordinates, returning it with its own
// type so the result assigns straight to the typed member.
template <typename W>
W* place(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, width, height);
    return w;
}
}  // namespace

// Two columns. When the rotation groups (1 and 2) are hidden, the DNS group moves to the top
// of the left column and the redial and other groups move up beside each other below it, so
// the designed positions are chosen to leave no overlap in either arrangement.
SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SettingsDialog"));
    // Replaced at each show by the caption for the current language.
    setWindowTitle(QStringLiteral("高级设置"));
    setFixedSize(kWidth, kHeight);
    // Only title, system menu and close button: no minimise or maximise, and the dialog stays
    // above other windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

    // Widgets are parented to the dialog or to their group, so Qt deletes them with the dialog.
    autoChangeGroup = place(new QGroupBox(this), "autoChangeGroup", 8, 8, kColumn, 176);
    autoChangeCheck = place(new QCheckBox(autoChangeGroup), "autoChangeCheck", 14, 28, 340, 24);
    autoChangeCaption = place(new QLabel(autoChangeGroup), "autoChangeCaption", 14, 62, 130, 24);
    autoChangeEdit = place(new QLineEdit(QStringLiteral("180"), autoChangeGroup), "autoChangeEdit",
                           146, 60, 80, 26);
    autoChangeUnit = place(new QLabel(autoChangeGroup), "autoChangeUnit", 234, 62, 120, 24);
    autoChangeCleanCheck =
        place(new QCheckBox(autoChangeGroup), "autoChangeCleanCheck", 14, 98, 350, 24);

    hotKeyGroup = place(new QGroupBox(this), "hotKeyGroup", 416, 8, kColumn, 176);
    hotKeyCheck = place(new QCheckBox(hotKeyGroup), "hotKeyCheck", 14, 28, 340, 24);
    hotKeyCombo = place(new QComboBox(hotKeyGroup), "hotKeyCombo", 14, 60, 120, 26);
    // Editable, so any name can be typed; hotkeyfor decides whether it maps to a key.
    hotKeyCombo->setEditable(true);
    hotKeyCombo->addItems({QStringLiteral("F6"), QStringLiteral("F7"), QStringLiteral("F8"),
                           QStringLiteral("F9"), QStringLiteral("F10"), QStringLiteral("F11"),
                           QStringLiteral("F12"), QStringLiteral("HOME"), QStringLiteral("END")});
    hotKeyCombo->setCurrentIndex(0);
    hotKeyCleanCheck = place(new QCheckBox(hotKeyGroup), "hotKeyCleanCheck", 14, 98, 350, 24);
    hotKeyStateLabel = place(new QLabel(hotKeyGroup), "hotKeyStateLabel", 14, 128, 372, 42);
    hotKeyStateLabel->setWordWrap(true);

    dnsGroup = place(new QGroupBox(this), "dnsGroup", 8, 192, kColumn, 176);
    dnsKeepRadio = place(new QRadioButton(dnsGroup), "dnsKeepRadio", 14, 24, 380, 22);
    dnsRestoreRadio = place(new QRadioButton(dnsGroup), "dnsRestoreRadio", 14, 48, 380, 22);
    dnsGoogleRadio = place(new QRadioButton(dnsGroup), "dnsGoogleRadio", 14, 72, 380, 22);
    dnsOpenDnsRadio = place(new QRadioButton(dnsGroup), "dnsOpenDnsRadio", 14, 96, 380, 22);
    dnsSecureRadio = place(new QRadioButton(dnsGroup), "dnsSecureRadio", 14, 120, 380, 22);
    dnsCustomRadio = place(new QRadioButton(dnsGroup), "dnsCustomRadio", 14, 144, 130, 22);
    // The custom field starts filled; the settings logic reads it as addresses only when the
    // custom radio is chosen.
    dnsEdit = place(new QLineEdit(QStringLiteral("202.96.128.86,202.96.134.33"), dnsGroup),
                    "dnsEdit", 146, 142, 240, 26);
    dnsSecureRadio->setToolTip(QStringLiteral(
        "此DNS拦截钓鱼、病毒、木马等网站  增强网银、证券、购物、游戏、隐私信息安全"));
    dnsEdit->setToolTip(QStringLiteral("输入你想设置的DNS服务器IP地址，2个地址之间用逗号分开"));
    // A QButtonGroup is exclusive by default, so checking one radio unchecks the rest; Keep starts
    // checked.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {dnsKeepRadio, dnsRestoreRadio, dnsGoogleRadio, dnsOpenDnsRadio,
                            dnsSecureRadio, dnsCustomRadio})
        group->addButton(r);
    dnsKeepRadio->setChecked(true);

    // Right column heights: redial from 192 to 288, other from 296 to 368, buttons from 380 to
    // 410, all inside the 420 height.
    redialGroup = place(new QGroupBox(this), "redialGroup", 416, 192, kColumn, 96);
    redialCheck = place(new QCheckBox(redialGroup), "redialCheck", 14, 28, 340, 24);
    redialCaption = place(new QLabel(redialGroup), "redialCaption", 14, 60, 130, 24);
    redialEdit =
        place(new QLineEdit(QStringLiteral("30"), redialGroup), "redialEdit", 146, 58, 80, 26);
    redialUnit = place(new QLabel(redialGroup), "redialUnit", 234, 60, 120, 24);

    otherGroup = place(new QGroupBox(this), "otherGroup", 416, 296, kColumn, 72);
    minimizeToTrayCheck = place(new QCheckBox(otherGroup), "minimizeToTrayCheck", 14, 30, 350, 24);

    confirmButton = place(new QPushButton(this), "confirmButton", 628, 380, 90, 30);
    cancelButton = place(new QPushButton(this), "cancelButton", 726, 380, 90, 30);
    // With no auto-default button, Enter in an edit presses neither button.
    confirmButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
}

void SettingsDialog::showEvent(QShowEvent* event) {
    // Without a primary screen the dialog keeps its position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    // Called after the base event, so the settings logic works on a dialog already shown.
    if (onShow) onShow();
}

}  // namespace zenrun
