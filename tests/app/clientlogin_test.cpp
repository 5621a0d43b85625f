/*
 * Drives the assembled ClientApp through login on the simulated platform. Queued modal callbacks
 * stand in for the user: they fill the login window and click its button. One test has the
 * back-end's probe reply lead to the update notice, and pressing it ends the program. The other
 * shows that a stored registry value sets the language before the login window appears, and that a
 * good login then shows the main window.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/clientapp.h"
#include "backend/loginrig.h"
#include "backend/loginwindow.h"
#include "backend/updatenotice.h"
#include "core/state/clientstate.h"
#include "ui/mainwindow.h"

namespace zenrun {
namespace {

using testing::pressNotice;

// Registry path under the current user where the test plants the stored language value.
const QString kKey = QStringLiteral("\\Software\\zididov");

TEST(UpdateNotice, DownloadEndsTheProgram) {
    SimPlatform sp;
    ClientState state;
    testing::FakeBackend backend;
    backend.probePrimary = QStringLiteral("198.51.100.7-11.1-10.0.0.9-(http://dl.test/new.exe)-2");
    backend.install(sp.http);
    ClientApp app(state, sp.platform, {false});
    int exitCode = -1;
    // The exit seam records the exit code instead of ending the test process.
    app.seams().exitProcess = [&](int code) { exitCode = code; };
    sp.dialogs.queueModal([](QDialog& d) {
        auto& form = dynamic_cast<LoginWindow&>(d);
        form.userEdit->setText(QStringLiteral("alice"));
        form.passwordEdit->setText(QStringLiteral("pw"));
        form.loginButton->click();
        // Returning the form's result lets the simulated modal loop end with whatever the click
        // decided.
        return form.result();
    });
    // The second modal, after the login, is the update notice, which this callback presses.
    sp.dialogs.queueModal(pressNotice(true));

    EXPECT_FALSE(app.start());
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(state.account.signedIn);
    EXPECT_FALSE(app.mainForm().isVisible());
}

// The assembled client: the stored language reaches the login window before it is shown,
// and a good login lets the main window appear with the login's texts.
TEST(LoginInClient, StoredLanguageAndAGoodLoginShowTheMainWindow) {
    SimPlatform sp;
    ClientState state;
    testing::FakeBackend backend;
    backend.install(sp.http);
    // Written before the client starts, so the login window must already read it; the test expects
    // English texts.
    sp.registry.writeString(Hive::CurrentUser, kKey, "savelang", "1");
    ClientApp app(state, sp.platform, {false});
    app.seams().exitProcess = [](int) { FAIL() << "the program must not end"; };
    QString loginButton;
    sp.dialogs.queueModal([&](QDialog& d) {
        auto& form = dynamic_cast<LoginWindow&>(d);
        loginButton = form.loginButton->text();
        form.userEdit->setText(QStringLiteral("alice"));
        form.passwordEdit->setText(QStringLiteral("pw"));
        form.loginButton->click();
        return form.result();
    });

    ASSERT_TRUE(app.start());
    EXPECT_EQ(loginButton, "Login");
    EXPECT_TRUE(state.account.signedIn);
    EXPECT_EQ(state.ui.language, Language::English);
    EXPECT_TRUE(app.mainForm().isVisible());
    EXPECT_EQ(app.mainForm().connectButton->text(), "Connect");
    EXPECT_EQ(app.mainForm().userLabel->text(), "UserName：alice  " + backend.loginReply);
    // Only the login window was shown modally, so this good login brought up no update notice.
    EXPECT_EQ(sp.dialogs.modalsShown, QStringList{"LoginWindow"});
    EXPECT_EQ(sp.registry.readString(Hive::CurrentUser, kKey, "savelang"), "1");
}

}  // namespace
}  // namespace zenrun
