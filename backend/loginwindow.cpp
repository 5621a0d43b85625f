/*
 * Builds the fixed-size login dialog in code. Each widget is placed at an absolute position under
 * an object name, then the tab order is set and the window is centred on its screen. Behaviour
 * comes from callbacks the owner assigns: onShow, onCloseQuery, onLanguageDoubleClick and
 * onRegisterLinkClick. The showEvent and reject overrides and the event filter call these only
 * when they are set, so an unset callback leaves the plain dialog behaviour.
 */
#include "backend/loginwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "core/appinfo.h"
#include "ui/appicon.h"
#include "ui/webpane.h"

namespace zenrun {

namespace {
// Fixed window size; the bottom panel sits at kHeight - 32, and the hidden controls sit at kWidth
// + 20, beyond the right edge.
constexpr int kWidth = 349;
constexpr int kHeight = 285;

// Returns the same pointer, so a widget can be created, named and placed in one expression; the
// object name lets findChild locate it.
template <typename W>
W* place(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, width, height);
    return w;
}

// Enter belongs to the edit fields (they start the login); no button may take it as the
// dialog's default as well, or one key press would log in twice.
QPushButton* button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}
}  // namespace

LoginWindow::LoginWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LoginWindow"));
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setWindowIcon(appicon());
    setFixedSize(kWidth, kHeight);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    bannerPane = place(new WebPane(this), "bannerPane", 0, 0, kWidth, 72);
    bannerPane->setFocusPolicy(Qt::NoFocus);  // the window opens with the cursor in the user name

    // The initial texts are replaced by the language texts once a language is applied.
    loginGroup = place(new QGroupBox(QStringLiteral("登陆"), this), "loginGroup", 6, 76, 337, 172);
    userCaption =
        place(new QLabel(QStringLiteral("用户名:"), loginGroup), "userCaption", 14, 26, 72, 22);
    userEdit = place(new QLineEdit(loginGroup), "userEdit", 88, 24, 150, 26);
    passwordCaption =
        place(new QLabel(QStringLiteral("密  码:"), loginGroup), "passwordCaption", 14, 60, 72, 22);
    passwordEdit = place(new QLineEdit(loginGroup), "passwordEdit", 88, 58, 150, 26);
    passwordEdit->setEchoMode(QLineEdit::Password);
    languageCaption =
        place(new QLabel(QStringLiteral("语  言:"), loginGroup), "languageCaption", 14, 94, 72, 22);
    // The item order fixes the meaning of each index: the stored savelang and the language mapping
    // both use it, so reordering the items changes which language a stored index restores.
    languageCombo = place(new QComboBox(loginGroup), "languageCombo", 88, 92, 150, 26);
    languageCombo->addItems(
        {QStringLiteral("简体中文"), QStringLiteral("English"), QStringLiteral("繁体中文")});
    // The filter turns a double-click on the selector into onLanguageDoubleClick.
    languageCombo->installEventFilter(this);

    savePasswordCheck = place(new QCheckBox(QStringLiteral("记住密码"), loginGroup),
                              "savePasswordCheck", 246, 26, 88, 22);
    redialOnDropCheck = place(new QCheckBox(QStringLiteral("断线重拨"), loginGroup),
                              "redialOnDropCheck", 246, 60, 88, 22);
    // Hidden but still read: its state is stored as saveautodial when a sign-in succeeds.
    redialOnDropCheck->hide();
    registerButton =
        place(button(QStringLiteral("帐户注册"), loginGroup), "registerButton", 246, 90, 84, 28);
    serviceButton =
        place(button(QStringLiteral("联系客服"), loginGroup), "serviceButton", 246, 58, 84, 28);
    serviceButton->hide();
    loginButton =
        place(button(QStringLiteral("登  陆"), loginGroup), "loginButton", 88, 130, 72, 30);
    exitButton =
        place(button(QStringLiteral("关  闭"), loginGroup), "exitButton", 166, 130, 72, 30);

    bottomPanel = place(new QFrame(this), "bottomPanel", 0, kHeight - 32, kWidth, 32);
    bottomPanel->setFrameShape(QFrame::StyledPanel);
    statusLabel = place(new QLabel(QStringLiteral("欢迎使用Zenrun 11.0"), bottomPanel),
                        "statusLabel", 8, 4, kWidth - 16, 24);
    statusLabel->setStyleSheet(QStringLiteral("color: red;"));

    // Outside the visible client area: present, never seen.
    registerLink =
        place(new QLabel(QStringLiteral("注册帐户"), this), "registerLink", kWidth + 20, 0, 80, 20);
    registerLink->setCursor(Qt::PointingHandCursor);
    registerLink->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    // The filter turns a mouse release on this label into onRegisterLinkClick.
    registerLink->installEventFilter(this);
    languageProbeButton = place(button(QStringLiteral("判断语言"), this), "languageProbeButton",
                                kWidth + 20, 30, 80, 26);
    languageProbeButton->hide();

    // Tab moves from the user name through the password, the language, the password box, login and
    // close, and ends on registration.
    setTabOrder(userEdit, passwordEdit);
    setTabOrder(passwordEdit, languageCombo);
    setTabOrder(languageCombo, savePasswordCheck);
    setTabOrder(savePasswordCheck, loginButton);
    setTabOrder(loginButton, exitButton);
    setTabOrder(exitButton, registerButton);
    userEdit->setFocus();

    // Places the window's centre on the centre of the screen's available area, leaving room for
    // any taskbar.
    if (const QScreen* screen = this->screen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(kWidth / 2, kHeight / 2));
    }
}

void LoginWindow::reject() {
    // Ignores Escape and the close button whenever the callback refuses; with no callback the
    // dialog closes as usual.
    if (onCloseQuery && !onCloseQuery()) return;
    QDialog::reject();
}

void LoginWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The callback runs after the base handling on every show, not only the first.
    if (onShow) onShow();
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == languageCombo && event->type() == QEvent::MouseButtonDblClick &&
        onLanguageDoubleClick) {
        onLanguageDoubleClick();
        // Returning true consumes the event, so the selector does not also handle the double-click
        // or the release.
        return true;
    }
    if (watched == registerLink && event->type() == QEvent::MouseButtonRelease &&
        onRegisterLinkClick) {
        onRegisterLinkClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zenrun
