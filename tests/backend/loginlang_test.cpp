/*
 * Checks the language switch. For each choice in the combo, every control of the login form and
 * the main window, found by object name, must show the table's simplified, English or traditional
 * text, and the line table headers, the route combo and Qt's own translations follow. Further
 * tests cover the designed texts before any switch, the double-click toggle, messages that convert
 * only their literal parts, the endpoint suffix per language, and the probe button.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

#include "backend/localisation.h"
#include "core/textutil.h"
#include "loginrig.h"

namespace zenrun {
namespace {

using testing::LoginRig;

// The text a control shows, whatever kind of control it is.
QString shown(QObject* o) {
    // The casts are tried in order, and any other kind yields a marker that fails the comparison
    // visibly.
    if (auto* w = qobject_cast<QLabel*>(o)) return w->text();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
    return QStringLiteral("<no text>");
}

// One expected control text per row: the object name, which window holds it, and its simplified
// Chinese and English forms.
struct Row {
    bool login;  // else the main window
    const char* name;
    const char* chinese;
    const char* english;
    // When set, the traditional text is converted from this string; for the login status label it
    // has no Chinese, so it stays as it is.
    const char* traditionalSource = nullptr;  // converted instead of the Chinese text
};

// Every text the language switch sets, as the windows must show it.
const Row kTable[] = {
    {true, "userCaption", "用户名:", "UserName:"},
    {true, "passwordCaption", "密  码:", "Password:"},
    {true, "languageCaption", "语  言:", "Language:"},
    {true, "savePasswordCheck", "记住密码", "save pass"},
    {true, "registerButton", "帐户注册", "Register"},
    {true, "serviceButton", "联系客服", "Service QQ"},
    {true, "loginButton", "登  录", "Login"},
    {true, "exitButton", "关  闭", "Cancel"},
    {true, "statusLabel", "欢迎使用Zenrun 11.0", "Welcome to use Zenrun 11.0", "Zenrun 11.0"},
    {true, "loginGroup", "登录", "Login"},
    {false, "areaCaption", "地区:", "Area:"},
    {false, "lineCaption", "线路:", "Line:"},
    {false, "protocolCaption", "协议:", "Protocol:"},
    {false, "encryptionCheck", "增强加密", "128bit Encryption"},
    {false, "routeModeCaption", "模式:", "Mode:"},
    {false, "batchSpeedTestButton", "批量测速", "Bat Speed"},
    {false, "speedTestButton", "单个测速", "Speed test"},
    {false, "statusLabel", "未连接", "Disconnected"},
    {false, "protocolLabel", "连接方式: 自动", "Mode: auto"},
    {false, "accountMenu", "用户管理", "User Management"},
    {false, "registerAction", "用户注册", "Register"},
    {false, "changePasswordAction", "修改密码", "Update Password"},
    {false, "helpMenu", "常见问题", "FAQ"},
    {false, "tutorialAction", "使用教程", "Tutorial"},
    {false, "faqAction", "常见问题", "FAQ"},
    {false, "userNoticeAction", "用户须知", "Readme"},
    {false, "newsAction", "新闻公告", "News"},
    {false, "aboutAction", "关于", "About"},
    {false, "linesMenu", "刷新线路", "Refresh line"},
    {false, "refreshLinesAction", "刷新线路", "Refresh line"},
    {false, "settingsAction", "高级设置", "Advanced settings"},
    {false, "traySettingsAction", "高级设置", "Advanced settings"},
    {false, "speedTestLineAction", "单个测速", "Speed test"},
    {false, "connectLineAction", "启动连接", "Connect"},
    {false, "copyLineNameAction", "复制线路名称", "copy line name"},
    {false, "trayShowAction", "显示主界面", "Show Main Window"},
    {false, "trayExitAction", "退出", "Exit"},
    {false, "trayAboutAction", "关于", "About"},
    {false, "connectButton", "连 接", "Connect", "启 动"},
    {false, "disconnectButton", "断 开", "Disconnect"},
    {false, "lineSearchButton", "搜索", "Search"},
};

// Headers of the four line table columns, each as a simplified and English pair.
const char* const kColumns[][2] = {{"线路名称", "Line name"},
                                   {"延时(ms)", "Delay(ms)"},
                                   {"在线率", "Online rate"},
                                   {"L2TP", "L2TP"}};

// langindex 2 gives English and 3 gives the traditional conversion; 0 and 1 both give simplified
// Chinese.
QString expected(int langindex, const char* chinese, const char* english,
                 const char* traditionalSource = nullptr) {
    if (langindex == 2) return QString::fromUtf8(english);
    if (langindex == 3)
        return totraditional(QString::fromUtf8(traditionalSource ? traditionalSource : chinese));
    return QString::fromUtf8(chinese);
}

// The line view adds its popup items; here the test stands in for it.
void addLineMenu(MainWindow& main) {
    for (const char* name : {"speedTestLineAction", "connectLineAction", "copyLineNameAction"}) {
        if (main.lineMenu->findChild<QAction*>(QString::fromLatin1(name))) continue;
        QAction* a = main.lineMenu->addAction(QStringLiteral("?"));
        a->setObjectName(QString::fromLatin1(name));
        // With the menu as parent, findChild from the main window reaches the action through the
        // menu.
        a->setParent(main.lineMenu);
    }
}

TEST(Localisation, EachLanguageSetsEveryTextOfBothWindows) {
    LoginRig rig;
    addLineMenu(rig.main);
    rig.open();
    // The user's choice in the list applies at once; go through every language and back.
    for (int index : {1, 2, 0, 2, 1}) {
        const int langindex = index + 1;
        SCOPED_TRACE("langindex " + std::to_string(langindex));
        rig.form->languageCombo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so the signal is raised by hand as a user
        // choice would raise it.
        Q_EMIT rig.form->languageCombo->activated(index);
        EXPECT_EQ(rig.state.ui.language, languageFromIndex(langindex));

        for (const Row& r : kTable) {
            // The form is held through a smart pointer and the main window by value, hence the
            // different ways of reaching each.
            QObject* window = r.login ? static_cast<QObject*>(rig.form.get()) : &rig.main;
            QObject* control = window->findChild<QObject*>(QString::fromLatin1(r.name));
            ASSERT_NE(control, nullptr) << r.name;
            EXPECT_EQ(shown(control),
                      expected(langindex, r.chinese, r.english, r.traditionalSource))
                << (r.login ? "login " : "main ") << r.name;
        }
        for (int c = 0; c < 4; ++c) {
            ASSERT_NE(rig.main.lineTable->model(), nullptr);
            EXPECT_EQ(rig.main.lineTable->model()->headerData(c, Qt::Horizontal).toString(),
                      expected(langindex, kColumns[c][0], kColumns[c][1]))
                << "column " << c;
        }
        // Only the designed route mode exists before login, and its text is translated too.
        EXPECT_EQ(rig.main.routeModeCombo->currentText(),
                  expected(langindex, "全局加速", "global"));
        EXPECT_EQ(rig.main.routeModeCombo->count(), 1);
        // Window titles carry the product name and version, and they stay the same in every
        // language.
        EXPECT_EQ(rig.form->windowTitle(), "Zenrun 11.0");
        EXPECT_EQ(rig.main.windowTitle(), "Zenrun 11.0");
        // Qt's own buttons switch with the language (qt6-translations-l10n).
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"),
                  expected(langindex, "确定", "OK"));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                  expected(langindex, "取消", "Cancel"));
    }
}

// The traditional texts that come from their own source string instead of the simplified one.
TEST(Localisation, TraditionalExceptionsUseTheirOwnSource) {
    // Checked only where the conversion really changes characters.
    if (totraditional(QStringLiteral("启动")) == QStringLiteral("启动"))
        GTEST_SKIP() << "character conversion not available in this build";
    LoginRig rig;
    rig.open();
    rig.form->languageCombo->setCurrentIndex(2);
    rig.login->localisation().onLanguageChanged();
    // The Taiwan form of 启, not OpenCC's standard 啓.
    EXPECT_EQ(rig.main.connectButton->text(), totraditional(QStringLiteral("启 动")));
    // The exact characters pin the variant that the conversion produces.
    EXPECT_EQ(rig.main.connectButton->text(), "啟 動");
    EXPECT_EQ(rig.form->statusLabel->text(), "Zenrun 11.0");
    EXPECT_EQ(rig.form->userCaption->text(), "用戶名:");
}

// Before any switch the designed texts remain, and several differ from those the switch sets, such
// as the login button and the encryption check.
TEST(Localisation, NoStoredLanguageKeepsTheDesignedTexts) {
    LoginRig rig;
    rig.open();
    EXPECT_EQ(rig.state.ui.language, Language::Simplified);
    EXPECT_EQ(rig.form->languageCombo->currentIndex(), 0);
    EXPECT_EQ(rig.form->loginButton->text(), "登  陆");
    EXPECT_EQ(rig.form->loginGroup->title(), "登陆");
    EXPECT_EQ(rig.main.accountMenu->title(), "帐户管理");
    EXPECT_EQ(rig.main.encryptionCheck->text(), "增加加密");
    EXPECT_EQ(rig.main.protocolLabel->text(), "连接方式：自动");
    // Language 0 behaves as simplified Chinese in every message.
    rig.submit(QString(), QStringLiteral("pw"));
    ASSERT_EQ(rig.sp.dialogs.boxes.size(), 1);
    EXPECT_EQ(rig.sp.dialogs.boxes[0].text, "账号不能为空");
}

TEST(Localisation, DoubleClickTogglesBetweenTheFirstTwoItems) {
    // Pairs of start index and index after a double-click: 0 goes to 1, and both 1 and 2 go to 0.
    const int cases[][2] = {{0, 1}, {1, 0}, {2, 0}};
    for (const auto& c : cases) {
        LoginRig rig;
        rig.open();
        rig.form->languageCombo->setCurrentIndex(c[0]);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rig.form->languageCombo, &dbl);
        EXPECT_EQ(rig.form->languageCombo->currentIndex(), c[1]) << "from " << c[0];
        EXPECT_EQ(rig.state.ui.language, languageFromIndex(c[1] + 1));
        // Only index 1 gives English, so the disconnect button shows English text only there.
        EXPECT_EQ(rig.main.disconnectButton->text(), c[1] == 1 ? "Disconnect" : "断 开");
    }
}

// Under traditional Chinese only the client's own literals are converted; the server reply and the
// typed user name pass through unchanged.
TEST(Localisation, MessagesConvertOnlyTheirChineseLiteral) {
    LoginRig rig;
    // Texts from outside contain characters that the conversion would change.
    rig.backend.loginReply = QStringLiteral("账户余额100元，会员级别：黄金");
    rig.backend.probePrimary = QStringLiteral("198.51.100.7-11.0-10.0.0.9-(x)-1");
    rig.open();
    rig.form->languageCombo->setCurrentIndex(2);
    rig.login->localisation().onLanguageChanged();
    rig.submit(QStringLiteral("张国荣"), QStringLiteral("pw"));
    ASSERT_TRUE(rig.state.account.signedIn);
    EXPECT_EQ(rig.main.userLabel->text(),
              totraditional(QStringLiteral("用户名：")) + "张国荣  " + rig.backend.loginReply);
    EXPECT_EQ(rig.main.localIpLabel->text(),
              totraditional(QStringLiteral("本地IP为：")) + "198.51.100.7");
    EXPECT_EQ(rig.main.statusLabel->text(), totraditional(QStringLiteral("未连接")));
    EXPECT_EQ(rig.state.account.userInfo, rig.backend.loginReply);
    EXPECT_EQ(rig.state.account.userName, "张国荣");
    // Where the conversion works, these texts would have changed had they been converted.
    if (totraditional(QStringLiteral("户")) != QStringLiteral("户")) {
        EXPECT_NE(totraditional(rig.backend.loginReply), rig.backend.loginReply);
        EXPECT_NE(totraditional(QStringLiteral("张国荣")), QStringLiteral("张国荣"));
        EXPECT_TRUE(rig.main.userLabel->text().startsWith(QStringLiteral("用戶名：")));
    }
    // The traditional language asks for the traditional forms of the endpoints.
    EXPECT_EQ(rig.requestsTo(QStringLiteral("usercheckkiv11_tw.php")).size(), 1);
    EXPECT_EQ(rig.requestsTo(QStringLiteral("vpnlistkiv11_tw.php")).size(), 1);
}

TEST(Localisation, MessageBoxesFollowTheLanguage) {
    // Combo indices 0, 1 and 2 map to simplified, English and traditional; the same text goes into
    // the box and the status label.
    for (int index : {0, 1, 2}) {
        LoginRig rig;
        rig.backend.loginReply = QStringLiteral("error");
        rig.open();
        rig.form->languageCombo->setCurrentIndex(index);
        rig.login->localisation().onLanguageChanged();
        rig.submit(QStringLiteral("alice"), QStringLiteral("x"));
        ASSERT_EQ(rig.sp.dialogs.boxes.size(), 1);
        const QString want =
            expected(index + 1, "用户名或密码错误", "The user name or password is incorrect");
        EXPECT_EQ(rig.sp.dialogs.boxes[0].text, want);
        EXPECT_EQ(rig.form->statusLabel->text(), want);
        // The endpoint suffix is indexed by combo index, so each language posts to its own
        // usercheck variant exactly once.
        const char* suffix[] = {".php", "_en.php", "_tw.php"};
        EXPECT_EQ(rig.requestsTo(QStringLiteral("usercheckkiv11") + suffix[index]).size(), 1);
    }
}

// The probe button's boxes depend on getsyslang(): a value of 1 gives a fixed text plus one
// conversion sample each way, any other value gives a single box.
TEST(Localisation, LanguageProbeButton) {
    LoginRig rig;
    rig.open();
    rig.form->languageProbeButton->click();
    QStringList texts;
    for (const auto& b : rig.sp.dialogs.boxes) texts << b.text;
    if (getsyslang() == 1)
        EXPECT_EQ(texts, (QStringList{"是简体", totraditional(QStringLiteral("汉字繁简转换")),
                                      tosimplified(QStringLiteral("漢字繁簡轉換"))}));
    else
        EXPECT_EQ(texts, QStringList{"其它"});
    // Probing reports only and leaves the session language unchanged.
    EXPECT_EQ(rig.state.ui.language, Language::Simplified);
}

}  // namespace
}  // namespace zenrun
