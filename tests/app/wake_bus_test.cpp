// The wake-up from logind, on a private system bus the test starts, with python3-dbusmock's
// logind stand-in: PrepareForSleep(false) makes the assembled client check its link at once;
// PrepareForSleep(true), and the same signal sent by anyone but logind, do not. The process
// runs in a network namespace of its own (as root), so no change of the host's network can
// check the link in its place. Skips when dbus-daemon or python3-dbusmock is missing.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "linefixture.h"
#include "platform/factory/linuxsystemevents.h"
#include "privatebus.h"

namespace zenrun::testing {
namespace {

bool gBus = false;  // the private system bus is up
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// python3-dbusmock's logind on the private system bus; ends with the object.
struct MockLogind {
    QProcess proc;
    MockLogind() {
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                    QStringLiteral("--template"), QStringLiteral("logind")});
        auto* bus = QDBusConnection::systemBus().interface();
        waitFor([bus] { return bus->isServiceRegistered(kLogind).value(); });
    }
    ~MockLogind() {
        proc.kill();
        proc.waitForFinished(5000);
    }
    void prepareForSleep(bool sleeping) {
        const QDBusMessage reply = QDBusConnection::systemBus().call(
            QDBusMessage::createMethodCall(kLogind, kPath,
                                           QStringLiteral("org.freedesktop.DBus.Mock"),
                                           QStringLiteral("EmitSignal"))
            << kManager << QStringLiteral("PrepareForSleep") << QStringLiteral("b")
            << QVariantList{QVariant::fromValue(QDBusVariant(sleeping))});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
};

struct WakeBus : ClientFixture {
    void SetUp() override {
        if (!gBus) GTEST_SKIP() << "dbus-daemon or python3-dbusmock not installed";
        // The real watchers in place of the simulated ones, before the client wires them.
        sim.platform.systemEvents =
            std::make_unique<LinuxSystemEvents>(QDBusConnection::systemBus());
        start();
    }
};

TEST_F(WakeBus, LogindsWakeUpChecksTheLinkAtOnceItsGoingToSleepDoesNot) {
    MockLogind logind;
    ASSERT_EQ(logind.proc.state(), QProcess::Running);
    state.options.redialEnabled = false;
    form().connectButton->click();
    sim.clock.advance(3000);
    ASSERT_TRUE(state.link.connected);
    sim.ras.onLinkEnded = nullptr;  // pppd has not noticed yet
    sim.ras.dropLink(state.link.handle);

    logind.prepareForSleep(true);
    // The same signal from someone who is not logind.
    QDBusConnection::systemBus().send(
        QDBusMessage::createSignal(kPath, kManager, QStringLiteral("PrepareForSleep")) << false);
    waitFor([] { return false; }, 1500);
    EXPECT_TRUE(sim.dialogs.balloons.empty());
    EXPECT_TRUE(state.link.connected);

    QElapsedTimer sinceWake;
    sinceWake.start();
    logind.prepareForSleep(false);
    ASSERT_TRUE(waitFor([&] { return !sim.dialogs.balloons.empty(); }));
    std::printf("[ figure ] wake-up signal to link check: %lld ms\n",
                static_cast<long long>(sinceWake.elapsed()));
    EXPECT_EQ(form().statusLabel->text(), QStringLiteral("已断开连接"));
    EXPECT_EQ(sim.dialogs.balloons.back().text, QStringLiteral("已经断开连接"));
    EXPECT_FALSE(state.link.connected);
    waitFor([] { return false; }, 500);
    EXPECT_EQ(sim.dialogs.balloons.size(), 1) << "one wake-up, one check";
}

}  // namespace
}  // namespace zenrun::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::testing::GTEST_FLAG(list_tests)) {
        QApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }
    // Before any thread starts: the whole process leaves the host's network.
    if (geteuid() == 0 && unshare(CLONE_NEWNET) != 0) std::perror("unshare");
    QProcess bus;
    QTemporaryDir dir;
    if (zenrun::testing::pythonHas(QStringLiteral("dbusmock"))) {
        // A bus of the session kind serves as the system bus: no policy to install.
        const QByteArray address = zenrun::testing::startPrivateBus(bus, dir.path());
        if (!address.isEmpty()) {
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
            zenrun::testing::gBus = true;
        }
    }
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    bus.kill();
    bus.waitForFinished(5000);
    return rc;
}
