// The login window against a real zenrun-backend on loopback: the probe, the credential
// POST with its fallback host, the session it fills and the lists it downloads.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "backend/login.h"
#include "backend/loginwindow.h"
#include "backend/updatenotice.h"
#include "backendfixture.h"
#include "core/state/clientstate.h"
#include "core/textutil.h"
#include "platform/os/desktop/qthttp.h"
#include "platform/sim/simplatform.h"
#include "ui/mainwindow.h"

namespace zenrun {
namespace {

using testing::BackendFixture;

// A failing ASSERT returns from the whole test body, so when this is used inside a loop it also
// ends the remaining cases.
#define START(backend) ASSERT_TRUE((backend).started()) << (backend).error().toStdString()

// The only message box expected when no host gives a usable answer.
const QString kNetworkMessage =
    QStringLiteral("服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试");
const QString kUserCheck = QString::fromLatin1(paths::kUserCheck);
const QString kNetCheck = QString::fromLatin1(paths::kNetCheck);

// The simulated desktop (boxes, registry, clock) with real HTTP.
struct Rig {
    // The tests read shown message boxes from sp.dialogs.boxes and opened URLs from
    // sp.shell.opened.
    SimPlatform sp;
    ClientState state;
    // Declared after sp because it is built from sp.clock, and members are initialised in
    // declaration order.
    MainWindow main{sp.clock};
    std::unique_ptr<LoginWindow> form;
    std::unique_ptr<Login> login;

    // Puts real HTTP in place of the simulated one, so requests reach the backend process.
    Rig() { sp.owned->http = std::make_unique<QtHttp>(); }

    // lang is the language combo index: 0 is the default and 1 gives the English forms.
    void submit(const Hosts& hosts, const QString& user, const QString& pass, int lang = 0) {
        form = std::make_unique<LoginWindow>();
        login = std::make_unique<Login>(state.account, state.codes, state.ui, state.lines,
                                        sp.platform, *form, main, hosts);
        form->languageCombo->setCurrentIndex(lang);
        // Called directly after the index is set so the localisation takes up the language before
        // the login runs.
        login->localisation().onLanguageChanged();
        form->userEdit->setText(user);
        form->passwordEdit->setText(pass);
        // The tests check the outcome right after this call, so the login, with its probe, POST
        // and list downloads, has finished by the time click() returns.
        form->loginButton->click();
    }
    QStringList boxTexts() const {
        QStringList out;
        for (const auto& b : sp.dialogs.boxes) out << b.text;
        return out;
    }
};

// Only the secondary host comes from the second fixture, so a move to the fallback shows up as a
// different port.
Hosts pair(const BackendFixture& primary, const BackendFixture& secondary) {
    Hosts h = primary.hosts();
    h.secondary = secondary.host();
    return h;
}

TEST(LoginAgainstBackend, DemoAccountFillsTheSessionAndDownloadsTheLists) {
    BackendFixture b;
    START(b);
    Rig rig;
    // The padded user name is expected back as "demo", so the login trims it.
    rig.submit(b.hosts(), QStringLiteral(" demo "), QStringLiteral("demo123"));
    const ClientState& s = rig.state;

    ASSERT_TRUE(s.account.signedIn) << rig.boxTexts().join('|').toStdString();
    EXPECT_EQ(rig.form->result(), QDialog::Accepted);
    EXPECT_EQ(s.account.userName, "demo");
    EXPECT_EQ(s.account.password, "demo123");
    EXPECT_EQ(s.account.userInfo, "到期时间：2027-12-31");
    EXPECT_EQ(s.account.serverHost, b.host());
    EXPECT_EQ(s.account.peerIp, "127.0.0.1");
    EXPECT_EQ(s.account.newVersion, "11.0");
    EXPECT_EQ(s.account.serverHostIp, "127.0.0.1");
    EXPECT_EQ(s.account.updateUrl, "http://127.0.0.1:9000/kivclient11/zenrun_11_1.tar.gz");
    EXPECT_TRUE(s.account.routesEnabled);
    // The view code has to match the one logincodes derives from the same user name and password.
    EXPECT_EQ(s.codes.viewCode, logincodes("demo", "demo123").viewcode);

    EXPECT_EQ(rig.main.userLabel->text(), "用户名：demo  到期时间：2027-12-31");
    EXPECT_EQ(rig.main.statusLabel->text(), "未连接");
    EXPECT_EQ(rig.main.localIpLabel->text(), "本地IP为：127.0.0.1");

    // The demo data's four areas, in this order.
    EXPECT_EQ(s.lines.book.sections(), (QStringList{"华东", "华南", "华北", "海外"}));
    EXPECT_TRUE(s.lines.book.line("华东", "上海电信1"));
    EXPECT_EQ(s.lines.routeIni.sections(), (QStringList{"全局加速", "海外加速"}));
    ASSERT_EQ(rig.main.routeModeCombo->count(), 2);
    EXPECT_EQ(rig.main.routeModeCombo->itemText(1), "海外加速");
    // After the login the first route mode is the one selected.
    EXPECT_EQ(rig.main.routeModeCombo->currentIndex(), 0);
}

TEST(LoginAgainstBackend, EnglishAsksForTheEnglishForms) {
    BackendFixture b;
    START(b);
    Rig rig;
    rig.submit(b.hosts(), QStringLiteral("demo"), QStringLiteral("demo123"), 1);
    ASSERT_TRUE(rig.state.account.signedIn);
    EXPECT_EQ(rig.state.account.userInfo, "Expires: 2027-12-31");
    EXPECT_EQ(rig.main.userLabel->text(), "UserName：demo  Expires: 2027-12-31");
    EXPECT_EQ(rig.state.lines.book.sections().first(), "East China");
    EXPECT_EQ(rig.state.lines.routeIni.sections(), (QStringList{"global", "Overseas"}));
}

TEST(LoginAgainstBackend, WrongCredentialsShowTheMessage) {
    BackendFixture b;
    START(b);
    // A wrong password and an unknown user must give the same message.
    for (const auto& [user, pass] :
         {std::pair{"demo", "demo124"}, std::pair{"nobody", "demo123"}}) {
        Rig rig;
        rig.submit(b.hosts(), QString::fromUtf8(user), QString::fromUtf8(pass));
        EXPECT_EQ(rig.boxTexts(), QStringList{"用户名或密码错误"});
        EXPECT_EQ(rig.form->statusLabel->text(), "用户名或密码错误");
        EXPECT_FALSE(rig.state.account.signedIn);
        // The lists are not downloaded when the login fails.
        EXPECT_TRUE(rig.state.lines.book.isEmpty());
    }
}

TEST(LoginAgainstBackend, PrimaryFailingThePostMovesBothHostsToTheFallback) {
    // The primary answers the probe but its login page fails: by a dropped connection, by
    // an error status, and by a stall past the login's 2000 ms read time-out.
    for (const char* fault : {"close", "status:500", "stall:6000"}) {
        SCOPED_TRACE(fault);
        // Options is {data, faults}: empty data means the demo data, and the one fault hits only
        // the login page, e.g. "…=stall:6000".
        BackendFixture primary({{}, {kUserCheck + "=" + fault}});
        BackendFixture secondary;
        START(primary);
        START(secondary);
        Rig rig;
        rig.submit(pair(primary, secondary), QStringLiteral("demo"), QStringLiteral("demo123"));
        ASSERT_TRUE(rig.state.account.signedIn) << rig.boxTexts().join('|').toStdString();
        // After the fallback the session's server and its fallback host are both the secondary.
        EXPECT_EQ(rig.state.account.serverHost, secondary.host());
        EXPECT_EQ(rig.state.account.fallbackHost, secondary.host());
        // Four areas shows the lists came from the secondary with the demo data.
        EXPECT_EQ(rig.state.lines.book.sections().size(), 4);
    }
}

TEST(LoginAgainstBackend, NetworkMessageWhenTheHostsFail) {
    struct Case {
        const char* what;
        QString primaryFault, secondaryFault;
        // Whether the primary answered the probe, which decides if serverHost is expected to hold
        // its host or stay empty.
        bool probed;
    };
    const Case cases[] = {
        {"both hosts silent at the probe", kNetCheck + "=empty", kNetCheck + "=close", false},
        {"the login page fails on both", kUserCheck + "=close", kUserCheck + "=status:503", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackendFixture primary({{}, {c.primaryFault}});
        BackendFixture secondary({{}, {c.secondaryFault}});
        START(primary);
        START(secondary);
        Rig rig;
        rig.submit(pair(primary, secondary), QStringLiteral("demo"), QStringLiteral("demo123"));
        EXPECT_EQ(rig.boxTexts(), QStringList{kNetworkMessage});
        // Unlike wrong credentials, a network failure shows only the box and leaves the status
        // label hidden.
        EXPECT_TRUE(rig.form->statusLabel->isHidden());
        EXPECT_FALSE(rig.state.account.signedIn);
        EXPECT_EQ(rig.state.account.serverHost, c.probed ? primary.host() : QString());
    }
}

TEST(LoginAgainstBackend, OutdatedVersionAndDownloadEndsWithoutLoggingIn) {
    QJsonObject data = BackendFixture::demoData();
    // QJsonObject holds values, so the changed probe object has to be written back into data.
    QJsonObject probe = data[QStringLiteral("probe")].toObject();
    // A version above the demo data's "11.0" makes the server report a newer client.
    probe[QStringLiteral("version")] = QStringLiteral("11.1");
    data[QStringLiteral("probe")] = probe;
    BackendFixture b({data, {}});
    START(b);
    Rig rig;
    // Answers the next modal dialog: it expects the update notice, clicks its download button and
    // returns the result the dialog then has.
    rig.sp.dialogs.queueModal([](QDialog& d) {
        auto& notice = dynamic_cast<UpdateNoticeDialog&>(d);
        EXPECT_EQ(notice.downloadButton->text(), "立即下载");
        notice.downloadButton->click();
        return notice.result();
    });
    rig.submit(b.hosts(), QStringLiteral("demo"), QStringLiteral("demo123"));
    // Choosing download opens the update URL from the probe data through the shell.
    EXPECT_EQ(rig.sp.shell.opened,
              QStringList{"http://127.0.0.1:9000/kivclient11/zenrun_11_1.tar.gz"});
    EXPECT_TRUE(rig.state.account.updateChosen);
    EXPECT_FALSE(rig.state.account.signedIn);
    EXPECT_TRUE(rig.state.account.userInfo.isEmpty());
    // The version reminder timer is left running after the update is chosen.
    EXPECT_TRUE(rig.main.versionReminderTimer->enabled());
}

}  // namespace
}  // namespace zenrun
