// ICMP echo through zenrun-helperd when the helper cannot be reached, on a private bus the
// test starts: the echo fails at once with the worded reason, and a helper that fails costs
// one call, not one per echo, until it is asked again after the pause. Skips when dbus-daemon
// is missing.
#include "helperclient/helpericmp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "helperclient/helperlink.h"
#include "helperapi/helperwire.h"
#include "platform/notices.h"

namespace zenrun {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The helper's object, answering Echo only: with an error of the bus (as a helper that does
// not answer in time), or with an answer after 12 ms.
class StandinHelper : public QDBusVirtualObject {
public:
    std::atomic<int> echoes{0};
    std::atomic<bool> failing{true};

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Echo")) {
            connection.send(message.createReply());
            return true;
        }
        ++echoes;
        connection.send(
            failing ? message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                               QStringLiteral("stand-in: no answer"))
                    : message.createReply(QVariant::fromValue(
                          helperbus::EchoAnswer{int(EchoReply::Answered), 12})));
        return true;
    }
};

struct HelperIcmpTest : ::testing::Test {
    QTemporaryDir dir;
    QProcess daemon;
    QString address;

    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1"),
                      QStringLiteral("--address=unix:dir=") + dir.path()});
        ASSERT_TRUE(daemon.waitForStarted(5000));
        ASSERT_TRUE(daemon.waitForReadyRead(10000));
        address = QString::fromUtf8(daemon.readLine().trimmed());
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("helper"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }
    QDBusConnection connect(const QString& name) {
        return QDBusConnection::connectToBus(address, name);
    }
    // The echo on a thread of its own, as the speed test's workers call it; the bus's
    // replies are handled meanwhile.
    static EchoReply echoFrom(Icmp& icmp) {
        EchoReply r;
        std::atomic<bool> done{false};
        std::thread t([&] {
            r = icmp.echo(QStringLiteral("10.1.0.1"), 56, 64, 4000);
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        t.join();
        return r;
    }
};

TEST_F(HelperIcmpTest, WithoutAHelperOnTheBusAnEchoFailsAtOnceSayingWhy) {
    const HelperLink link(connect(QStringLiteral("client")), std::make_shared<ServiceNotices>());
    HelperIcmp icmp(link);
    ASSERT_TRUE(icmp.relayed());
    const auto start = steady_clock::now();
    const EchoReply r = echoFrom(icmp);
    EXPECT_EQ(r.status, EchoReply::Failed);
    EXPECT_EQ(r.reason, link.unreachableText());
    EXPECT_LT(steady_clock::now() - start, milliseconds(2000));
}

TEST_F(HelperIcmpTest, AHelperThatFailsIsAskedOnceThenAgainAfterThePause) {
    StandinHelper helper;
    QDBusConnection side = connect(QStringLiteral("helper"));
    ASSERT_TRUE(side.registerVirtualObject(QString::fromLatin1(helperbus::kPath), &helper));
    ASSERT_TRUE(side.registerService(QString::fromLatin1(helperbus::kService)));
    const HelperLink link(connect(QStringLiteral("client")), std::make_shared<ServiceNotices>());
    HelperIcmp icmp(link);

    EchoReply first = echoFrom(icmp);
    EXPECT_EQ(first.status, EchoReply::Failed);
    EXPECT_EQ(first.reason, link.notAnsweringText());
    EXPECT_EQ(helper.echoes, 1);

    // A speed test's workers meanwhile: each fails at once with the same words; none asks.
    std::vector<std::thread> workers;
    std::atomic<int> worded{0};
    const auto start = steady_clock::now();
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([&] {
            for (int j = 0; j < 5; ++j) {
                const EchoReply r = icmp.echo(QStringLiteral("10.1.0.2"), 56, 64, 4000);
                worded += r.status == EchoReply::Failed && r.reason == link.notAnsweringText();
            }
        });
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(worded, 40);
    EXPECT_EQ(helper.echoes, 1);
    EXPECT_LT(steady_clock::now() - start, milliseconds(HelperIcmp::kRetryAfterMs));

    // The helper answers again: after the pause the next echo asks it, and the others follow.
    // The pause passes with the event loop running, as the client's always does: the link's
    // own check of a silent helper is answered meanwhile.
    helper.failing = false;
    const auto resume = steady_clock::now() + milliseconds(HelperIcmp::kRetryAfterMs + 100);
    while (steady_clock::now() < resume) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const EchoReply back = echoFrom(icmp);
    EXPECT_EQ(back.status, EchoReply::Answered);
    EXPECT_EQ(back.rttMs, 12);
    EXPECT_EQ(echoFrom(icmp).status, EchoReply::Answered);
    EXPECT_EQ(helper.echoes, 3);
    side.unregisterService(QString::fromLatin1(helperbus::kService));
}

}  // namespace
}  // namespace zenrun
