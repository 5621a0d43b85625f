/*
 * Switches the interface language and rewrites the texts of the login and main windows to match.
 * The constructor wires the user's choice in the language selector, a double-click on it and the
 * hidden probe button. onLanguageChanged turns the selector's index into ui_.language, loads the
 * Qt translations and then calls applyLogin and applyMain. Those two walk tables of control,
 * Chinese and English texts and pass each pair through tr3, which leaves the choice of text to
 * langtext. applyMain also keeps the route-mode item and the line-list headers in step, reading
 * lines_ to decide whether the route names come from the back-end.
 */
#include "backend/localisation.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>

#include "backend/loginwindow.h"
#include "backend/qttranslations.h"
#include "core/appinfo.h"
#include "core/langtext.h"
#include "core/state/linestate.h"
#include "platform/dialogs.h"
#include "ui/mainwindow.h"

namespace zenrun {

namespace {
// The English text comes first here, while Text stores the Chinese first, so the loops must pass
// t.english and then t.chinese; swapping them would show each language's text in the other.
QString tr3(Language language, const char* english, const char* chinese) {
    return langtext(language, QString::fromUtf8(english), QString::fromUtf8(chinese));
}

// Writes a text into whatever kind of control carries it.
void settext(QObject* control, const QString& text) {
    // Check boxes and push buttons both land in the QAbstractButton branch. A control of any other
    // type, or a null one, is left unchanged.
    if (auto* w = qobject_cast<QLabel*>(control))
        w->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(control))
        g->setTitle(text);
    else if (auto* a = qobject_cast<QAction*>(control))
        a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(control))
        m->setTitle(text);
}

struct Text {
    QObject* control;
    const char* chinese;
    const char* english;
};
}  // namespace

// Both arguments are the same title, so any difference between languages comes from langtext
// alone.
QString apptitle(Language language) {
    const QString title = QString::fromUtf8(kAppTitle);
    return langtext(language, title, title);
}

// Any column outside 0 to 3 gives an empty string; column 3 reads "L2TP" in every language.
QString vt1columntext(Language language, int column) {
    switch (column) {
        case 0:
            return tr3(language, "Line name", "线路名称");
        case 1:
            return tr3(language, "Delay(ms)", "延时(ms)");
        case 2:
            return tr3(language, "Online rate", "在线率");
        case 3:
            return tr3(language, "L2TP", "L2TP");
        default:
            return {};
    }
}

Localisation::Localisation(InterfaceState& ui, const LineState& lines, Dialogs& dialogs,
                           LoginWindow& login, MainWindow& main)
    : ui_(ui), lines_(lines), dialogs_(dialogs), login_(login), main_(main) {
    // `activated` is the user's choice only; programmatic selections apply explicitly.
    QObject::connect(login_.languageCombo, &QComboBox::activated, &login_,
                     [this] { onLanguageChanged(); });
    login_.onLanguageDoubleClick = [this] { onLanguageDoubleClicked(); };
    QObject::connect(login_.languageProbeButton, &QPushButton::clicked, &login_,
                     [this] { onLanguageProbeClicked(); });
}

void Localisation::onLanguageChanged() {
    const int index = login_.languageCombo->currentIndex();
    // A selector with no current item gives -1, and nothing changes.
    if (index < 0) return;
    // The selector counts from 0 and languageFromIndex is called with one more: the second item,
    // "English", passes 2.
    ui_.language = languageFromIndex(index + 1);
    // The Qt translations are loaded before any text is set, and both window titles are set
    // alongside the control texts.
    useqttranslations(ui_.language);
    applyLogin();
    login_.setWindowTitle(apptitle(ui_.language));
    main_.setWindowTitle(apptitle(ui_.language));
    applyMain();
}

void Localisation::applyLogin() {
    const Text texts[] = {
        {login_.userCaption, "用户名:", "UserName:"},
        {login_.passwordCaption, "密  码:", "Password:"},
        {login_.languageCaption, "语  言:", "Language:"},
        {login_.savePasswordCheck, "记住密码", "save pass"},
        {login_.registerButton, "帐户注册", "Register"},
        {login_.serviceButton, "联系客服", "Service QQ"},
        {login_.loginButton, "登  录", "Login"},
        {login_.exitButton, "关  闭", "Cancel"},
        {login_.loginGroup, "登录", "Login"},
    };
    for (const Text& t : texts) settext(t.control, tr3(ui_.language, t.english, t.chinese));
    // Traditional Chinese shows the bare title instead of the welcome line.
    login_.statusLabel->setText(
        ui_.language == Language::Traditional
            ? totraditional(QString::fromUtf8(kAppTitle))
            : tr3(ui_.language, "Welcome to use Zenrun 11.0", "欢迎使用Zenrun 11.0"));
}

void Localisation::applyMain() {
    MainWindow& m = main_;
    const Text texts[] = {
        {m.areaCaption, "地区:", "Area:"},
        {m.lineCaption, "线路:", "Line:"},
        {m.protocolCaption, "协议:", "Protocol:"},
        {m.encryptionCheck, "增强加密", "128bit Encryption"},
        {m.routeModeCaption, "模式:", "Mode:"},
        {m.batchSpeedTestButton, "批量测速", "Bat Speed"},
        {m.speedTestButton, "单个测速", "Speed test"},
        {m.statusLabel, "未连接", "Disconnected"},
        {m.protocolLabel, "连接方式: 自动", "Mode: auto"},
        {m.accountMenu, "用户管理", "User Management"},
        {m.registerAction, "用户注册", "Register"},
        {m.changePasswordAction, "修改密码", "Update Password"},
        {m.helpMenu, "常见问题", "FAQ"},
        {m.tutorialAction, "使用教程", "Tutorial"},
        {m.faqAction, "常见问题", "FAQ"},
        {m.userNoticeAction, "用户须知", "Readme"},
        {m.newsAction, "新闻公告", "News"},
        {m.aboutAction, "关于", "About"},
        {m.linesMenu, "刷新线路", "Refresh line"},
        {m.refreshLinesAction, "刷新线路", "Refresh line"},
        {m.settingsAction, "高级设置", "Advanced settings"},
        {m.traySettingsAction, "高级设置", "Advanced settings"},
        // The line list's popup items belong to the line view, which may not exist yet.
        {m.lineMenu->findChild<QAction*>(QStringLiteral("speedTestLineAction")), "单个测速",
         "Speed test"},
        {m.lineMenu->findChild<QAction*>(QStringLiteral("connectLineAction")), "启动连接",
         "Connect"},
        {m.lineMenu->findChild<QAction*>(QStringLiteral("copyLineNameAction")), "复制线路名称",
         "copy line name"},
        {m.trayShowAction, "显示主界面", "Show Main Window"},
        {m.trayExitAction, "退出", "Exit"},
        {m.trayAboutAction, "关于", "About"},
        {m.disconnectButton, "断 开", "Disconnect"},
        {m.lineSearchButton, "搜索", "Search"},
    };
    // findChild gives null when the line menu has no action of that name yet, and this check skips
    // such entries.
    for (const Text& t : texts)
        if (t.control) settext(t.control, tr3(ui_.language, t.english, t.chinese));

    // The route-mode selector's single designed item names global mode; once a route list
    // has replaced the items with its modes, their names come from the back-end and stay.
    if (lines_.routeIni.isEmpty()) {
        // The blocker keeps addItem and setItemText from firing the selector's change handlers;
        // signals resume when it leaves scope.
        const QSignalBlocker quiet(m.routeModeCombo);
        // An empty selector gets one blank item so that item 0 exists to be renamed.
        if (m.routeModeCombo->count() == 0) m.routeModeCombo->addItem(QString());
        m.routeModeCombo->setItemText(0, tr3(ui_.language, "global", "全局加速"));
    }

    // Traditional Chinese names the connect button "启 动".
    m.connectButton->setText(ui_.language == Language::Traditional
                                 ? totraditional(QStringLiteral("启 动"))
                                 : tr3(ui_.language, "Connect", "连 接"));

    // Column headers: the line view's model when it has one, else a holder of the headers.
    QAbstractItemModel* model = m.lineTable->model();
    // With no model yet, a 0-row, 4-column model owned by the table holds the header texts; a
    // model set later replaces it.
    if (!model) {
        model = new QStandardItemModel(0, 4, m.lineTable);
        m.lineTable->setModel(model);
    }
    for (int c = 0; c < 4; ++c)
        model->setHeaderData(c, Qt::Horizontal, vt1columntext(ui_.language, c));
    // One notification covers columns 0 to 3, so the header view repaints all four titles.
    Q_EMIT model->headerDataChanged(Qt::Horizontal, 0, 3);
}

void Localisation::onLanguageDoubleClicked() {
    // Index 0 becomes 1, and 1 or 2 becomes 0. setCurrentIndex does not emit activated, so the
    // change is applied by calling onLanguageChanged directly.
    login_.languageCombo->setCurrentIndex(login_.languageCombo->currentIndex() == 0 ? 1 : 0);
    onLanguageChanged();
}

void Localisation::onLanguageProbeClicked() {
    const QString caption = apptitle(ui_.language);
    auto show = [&](const QString& text) {
        dialogs_.messageBox(caption, text, MsgIcon::None, MsgButtons::Ok);
    };
    // A result of 1 shows three boxes in turn: the plain text, a conversion to traditional and one
    // to simplified. Any other value shows a single box.
    if (getsyslang() == 1) {
        show(QStringLiteral("是简体"));
        show(totraditional(QStringLiteral("汉字繁简转换")));
        show(tosimplified(QStringLiteral("漢字繁簡轉換")));
    } else {
        show(QStringLiteral("其它"));
    }
}

}  // namespace zenrun
