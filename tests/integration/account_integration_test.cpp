// The registration and password dialogs against a real zenrun-backend on loopback: every
// reply word the back-end gives them, and a back-end that says nothing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

#include "backend/passwordchange.h"
#include "backend/passworddialog.h"
#include "backend/registration.h"
#include "backend/registrationdialog.h"
#include "backendfixture.h"
#include "core/state/clientstate.h"
#include "core/textutil.h"
#include "platform/os/desktop/qthttp.h"
#include "platform/sim/simplatform.h"

namespace zenrun {
namespace {

using testing::BackendFixture;

// Being an ASSERT, a back-end that did not come up ends the test at once, with the fixture's own
// error text; it can only stand in a function returning void, such as a TEST body.
#define START(backend) ASSERT_TRUE((backend).started()) << (backend).error().toStdString()

// The fault switches are keyed by endpoint path, so these paths are how a test reaches the
// registration and password endpoints.
const QString kRegisterPath = QString::fromLatin1(paths::kRegisterSave);
const QString kPassPath = QString::fromLatin1(paths::kPassSave);
const QString kUserCheck = QString::fromLatin1(paths::kUserCheck);

// The simulated desktop (boxes, clock) with real HTTP.
struct Rig {
    // The simulated platform records each message box in sp.dialogs.boxes, which is where the
    // tests read the dialogs' replies.
    SimPlatform sp;
    ClientState state;

    // Swapping in QtHttp sends the dialogs' requests over real sockets to the fixture, while boxes
    // and the clock stay simulated.
    Rig() { sp.owned->http = std::make_unique<QtHttp>(); }

    // Fills the registration dialog, presses submit; the message shown, and whether it closed.
    std::pair<QString, bool> registration(const QString& host, const QString& user,
                                          const QString& pass = QStringLiteral("secret1"),
                                          const QString& mobile = QStringLiteral("13800000000")) {
        // The form and its logic live only for this call. The timing test below measures this
        // whole call against the read time-out, so submit is expected to have finished its request
        // by the time click() returns.
        RegistrationDialog form;
        // The language is taken when the logic is built, so a test changes rig.state.ui.language
        // before the call whose reply it wants in that language.
        Registration logic(state.ui.language, sp.platform, form, host);
        form.show();
        form.userNameEdit->setText(user);
        form.passwordEdit->setText(pass);
        form.confirmEdit->setText(pass);
        form.phoneEdit->setText(mobile);
        form.submitButton->click();
        // lastBox gives the newest box on record, which could be one from an earlier call if this
        // submit showed none.
        return {lastBox(), form.result() == QDialog::Accepted};
    }
    std::pair<QString, bool> password(const QString& host, const QString& user, const QString& old,
                                      const QString& fresh) {
        PasswordDialog form;
        PasswordChange logic(state.ui.language, sp.platform, form, host);
        form.show();
        form.userNameEdit->setText(user);
        form.oldPasswordEdit->setText(old);
        form.newPasswordEdit->setText(fresh);
        form.confirmEdit->setText(fresh);
        form.submitButton->click();
        return {lastBox(), form.result() == QDialog::Accepted};
    }
    QString lastBox() const {
        // An empty string when no box has been shown yet.
        return sp.dialogs.boxes.isEmpty() ? QString() : sp.dialogs.boxes.back().text;
    }
    // The back-end's own word on a user name and password.
    QString signin(const BackendFixture& b, const QString& user, const QString& pass) {
        // Goes straight to the user-check endpoint, past the dialogs, with a 2000 ms time-out. A
        // refused name and password give the body "error", which the tests compare against.
        return sp.platform.http
            ->post(b.url(kUserCheck), {{"UserID", user}, {"Upassword", pass}}, 2000, {})
            .body;
    }
};

TEST(AccountDialogsAgainstBackend, RegistrationRepliesOkThenNameTaken) {
    BackendFixture b;
    START(b);
    Rig rig;
    // The name is padded with spaces, and the sign-in below uses "Player7" without them, so the
    // account must have been saved under the trimmed name.
    const auto first = rig.registration(b.host(), QStringLiteral(" Player7 "));
    EXPECT_EQ(first.first, "注册成功");
    EXPECT_TRUE(first.second) << "the dialog closes after success";
    EXPECT_NE(rig.signin(b, QStringLiteral("Player7"), QStringLiteral("secret1")), "error")
        << "the new account signs in";

    // Switching to English between calls shows that each dialog takes the language anew.
    rig.state.ui.language = Language::English;
    const auto again = rig.registration(b.host(), QStringLiteral("Player7"));
    EXPECT_EQ(again.first, "User name already exists, please re-enter a new name");
    EXPECT_FALSE(again.second);
    // "demo" is an account in the fixture's demo data, so it counts as taken without being
    // registered here.
    const auto demo = rig.registration(b.host(), QStringLiteral("demo"));
    EXPECT_EQ(demo.first, "User name already exists, please re-enter a new name");
}

TEST(AccountDialogsAgainstBackend, RegistrationSwitchedOff) {
    QJsonObject data = BackendFixture::demoData();
    data[QStringLiteral("registration")] = false;
    // The fixture takes its data and a list of faults; here it gets the edited data and no faults.
    BackendFixture b({data, {}});
    START(b);
    Rig rig;
    rig.state.ui.language = Language::Traditional;
    const auto reply = rig.registration(b.host(), QStringLiteral("newbie1"));
    const QString simplified = QStringLiteral("已经停止注册功能，请联系客服");
    EXPECT_EQ(reply.first, totraditional(simplified));
    // Without this check a totraditional that changed nothing would still pass the line above.
    EXPECT_NE(reply.first, simplified);
    EXPECT_FALSE(reply.second);
}

TEST(AccountDialogsAgainstBackend, RegistrationRefusedOrBrokenIsAFailure) {
    BackendFixture b;
    START(b);
    Rig rig;
    // Letters and digits pass here, but the back-end takes at most 32 of them: its "0".
    const auto longName = rig.registration(b.host(), QString(40, QLatin1Char('a')));
    EXPECT_EQ(longName.first, "注册失败，请再试");
    EXPECT_FALSE(longName.second);

    // A fault stays on its path until it is set again, so each of the next three registrations
    // meets only the fault set just before it.
    ASSERT_TRUE(b.setFault(kRegisterPath, QStringLiteral("status:500")));
    EXPECT_EQ(rig.registration(b.host(), QStringLiteral("fresh1")).first, "注册失败，请再试");
    // "ok" and a line break.
    ASSERT_TRUE(b.setFault(kRegisterPath, QStringLiteral("hex:6F6B0D0A")));
    // A body that is "ok" with anything after it is not taken as success: the reply must match
    // exactly.
    EXPECT_EQ(rig.registration(b.host(), QStringLiteral("fresh2")).first, "注册失败，请再试");
    ASSERT_TRUE(b.setFault(kRegisterPath, QStringLiteral("close")));
    EXPECT_EQ(rig.registration(b.host(), QStringLiteral("fresh3")).first, "注册失败，请再试");
}

TEST(AccountDialogsAgainstBackend, PasswordChangeOkThenTheOldOneIsWrong) {
    BackendFixture b;
    START(b);
    Rig rig;
    // As with registration, the padded name has to be trimmed, or the sign-in with "demo" below
    // would fail.
    const auto changed = rig.password(b.host(), QStringLiteral(" demo "), QStringLiteral("demo123"),
                                      QStringLiteral("newpass9"));
    EXPECT_EQ(changed.first, "修改成功");
    EXPECT_TRUE(changed.second);
    EXPECT_NE(rig.signin(b, QStringLiteral("demo"), QStringLiteral("newpass9")), "error");

    rig.state.ui.language = Language::English;
    // demo123 stopped being the password at the change above. A wrong old password and an unknown
    // user (below) both get the same message.
    const auto stale = rig.password(b.host(), QStringLiteral("demo"), QStringLiteral("demo123"),
                                    QStringLiteral("another1"));
    EXPECT_EQ(stale.first, "The user name or password is incorrect, please check and try again");
    EXPECT_FALSE(stale.second);
    const auto nobody = rig.password(b.host(), QStringLiteral("nobody"), QStringLiteral("whatever"),
                                     QStringLiteral("another1"));
    EXPECT_EQ(nobody.first, "The user name or password is incorrect, please check and try again");
}

// A back-end that takes the request and never answers: the dialog gives up after its read
// time-out, says the request failed and stays open.
TEST(AccountDialogsAgainstBackend, SilentBackendGivesTheFailureAfterTheTimeOut) {
    BackendFixture b;
    START(b);
    // A 30000 ms stall is far past the dialogs' read time-out, so each request ends at the
    // time-out and never on the back-end's answer.
    ASSERT_TRUE(b.setFault(kRegisterPath, QStringLiteral("stall:30000")));
    ASSERT_TRUE(b.setFault(kPassPath, QStringLiteral("stall:30000")));
    Rig rig;

    QElapsedTimer t;
    t.start();
    const auto reg = rig.registration(b.host(), QStringLiteral("quiet1"));
    // restart() returns the time since start() and begins a new measurement, so the two dialogs
    // are timed apart.
    const qint64 regMs = t.restart();
    const auto pass = rig.password(b.host(), QStringLiteral("demo"), QStringLiteral("demo123"),
                                   QStringLiteral("newpass9"));
    const qint64 passMs = t.elapsed();

    EXPECT_EQ(reg.first, "注册失败，请再试");
    EXPECT_FALSE(reg.second);
    EXPECT_EQ(pass.first, "修改失败，请稍后再试");
    EXPECT_FALSE(pass.second);
    // The wait is the 2000 ms read time-out: not cut short, and nowhere near the stall. (The
    // time-out's timer may fire up to 5% early.)
    for (const qint64 ms : {regMs, passMs}) {
        EXPECT_GE(ms, 1800);
        EXPECT_LT(ms, 15000);
    }
    // Printed so the measured waits show in the test log next to the pass or fail.
    std::printf("silent back-end: registration gave up after %lld ms, password after %lld ms\n",
                static_cast<long long>(regMs), static_cast<long long>(passMs));
}

}  // namespace
}  // namespace zenrun
