// The change-line key through the desktop portal's global shortcuts, against a stand-in
// portal (standin_portal.py) on a private session bus that the test starts: the session and
// the binding, what the desktop answers, the factory's choice, and the assembled client whose
// stored key is bound at start and changes the line once per press. Skips when dbus-daemon or
// Python's D-Bus modules are missing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "linefixture.h"
#include "platform/factory/platformfactory.h"
#include "platform/hotkeyreport.h"
#include "platform/os/desktop/portalhotkeys.h"
#include "platform/registry.h"
#include "privatebus.h"
#include "session/linkactions.h"
#include "settings/settings.h"

namespace zenrun {
namespace {

using zenrun::testing::waitFor;

bool gBus = false;  // the private bus is up

// Lets queued signals and zero-time timers run.
void settle(int ms = 300) {
    waitFor([] { return false; }, ms);
}

// The stand-in portal in one of its modes; ends with the object.
struct StandinPortal {
    QProcess proc;
    QTemporaryDir dir;
    QString log = dir.path() + QStringLiteral("/calls");

    explicit StandinPortal(const char* mode) {
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(ZENRUN_STANDIN_PORTAL), QString::fromLatin1(mode), log});
        auto* bus = QDBusConnection::sessionBus().interface();
        waitFor([bus] {
            return bus->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"));
        });
    }
    ~StandinPortal() {
        proc.kill();
        proc.waitForFinished(5000);
        // The name must be gone before the next portal takes it.
        auto* bus = QDBusConnection::sessionBus().interface();
        waitFor([bus] {
            return !bus->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"));
        });
    }
    QStringList calls() const {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& c : calls()) n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    void press(const char* method = "Press") {
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.zenrun.Test.Portal"), QString::fromLatin1(method)));
    }
};

#define NEED_BUS() \
    if (!gBus) GTEST_SKIP() << "dbus-daemon or python3-dbus / python3-gi not installed"

constexpr std::uint32_t kF9 = 0x78;

TEST(PortalHotKeys, BindsTheKeyAndEachPressOfItArrivesOnce) {
    NEED_BUS();
    StandinPortal portal("asked");
    auto keys = PortalHotKeys::open(QDBusConnection::sessionBus());
    ASSERT_TRUE(keys);
    QList<int> pressed;
    keys->setHandler([&](int id) { pressed << id; });

    ASSERT_TRUE(keys->registerKey(3, kF9));
    EXPECT_EQ(keys->note(3).english, hotKeyInForce(QStringLiteral("F9")).english);
    ASSERT_EQ(portal.count(QStringLiteral("CreateSession ")), 1);
    const QStringList calls = portal.calls();
    const QString session = calls.at(0).section(QLatin1Char(' '), 1);
    EXPECT_EQ(calls.at(1),
              QStringLiteral("BindShortcuts ") + session + QStringLiteral(" change-line F9"));
    // The same key cannot be taken twice.
    EXPECT_FALSE(keys->registerKey(4, kF9));

    portal.press();
    EXPECT_TRUE(waitFor([&] { return !pressed.isEmpty(); }));
    portal.press("PressForeign");  // another program's session
    settle();
    EXPECT_EQ(pressed, QList<int>{3});

    // Loading the settings again releases the key and asks for it anew: the session stays.
    ASSERT_TRUE(keys->unregisterKey(3));
    ASSERT_TRUE(keys->registerKey(3, kF9));
    settle();
    EXPECT_EQ(portal.count(QStringLiteral("CreateSession ")), 1);
    EXPECT_EQ(portal.count(QStringLiteral("Session.Close")), 0);

    // Released for good: the session is closed, presses no longer arrive.
    ASSERT_TRUE(keys->unregisterKey(3));
    EXPECT_TRUE(keys->note(3).english.isEmpty());
    EXPECT_TRUE(
        waitFor([&] { return portal.count(QStringLiteral("Session.Close ") + session) == 1; }));
    portal.press();
    settle();
    EXPECT_EQ(pressed.size(), 1);
}

TEST(PortalHotKeys, WhatTheDesktopAnswersIsWhatTheNoteSays) {
    NEED_BUS();
    struct Case {
        const char* mode;
        bool ok;
        const char* note;
        const char* closed;  // what the client closed afterwards, if anything
    };
    for (const Case& c : {
             Case{"asked", true, "Hot key in force: F9", nullptr},
             // Every answer sent before the call's own reply is still heard.
             Case{"eager", true, "Hot key in force: F9", nullptr},
             Case{"other", true, "The desktop set the hot key to Ctrl+F9 (asked for: F9).",
                  nullptr},
             Case{"declined", false, "The hot key F9 was declined on the desktop.",
                  "Session.Close"},
             Case{"omitted", false, "The desktop refused the hot key F9.", "Session.Close"},
             Case{"silent", false,
                  "The desktop did not answer in time: the hot key F9 is not in force.",
                  "Request.Close"},
         }) {
        SCOPED_TRACE(c.mode);
        StandinPortal portal(c.mode);
        auto keys = PortalHotKeys::open(QDBusConnection::sessionBus(), 1500);
        ASSERT_TRUE(keys);
        EXPECT_EQ(keys->registerKey(0, kF9), c.ok);
        EXPECT_EQ(keys->note(0).inForce, c.ok);
        EXPECT_EQ(keys->note(0).english, QString::fromUtf8(c.note));
        EXPECT_FALSE(keys->note(0).chinese.isEmpty());
        if (c.closed) {
            EXPECT_TRUE(waitFor([&] { return portal.count(QString::fromLatin1(c.closed)) == 1; }));
        }
    }
}

TEST(PortalHotKeys, NoPortalOrOneWithoutGlobalShortcutsIsNotUsed) {
    NEED_BUS();
    EXPECT_FALSE(PortalHotKeys::open(QDBusConnection::sessionBus()));
    StandinPortal portal("nointerface");
    EXPECT_FALSE(PortalHotKeys::open(QDBusConnection::sessionBus()));
}

// The factory on a Wayland session: the portal where it offers global shortcuts; else no key,
// and the note says why.
TEST(DesktopHotKeys, TheFactoryPicksThePortalOnWaylandElseNoKeyWorded) {
    NEED_BUS();
    qputenv("WAYLAND_DISPLAY", "zenrun-test-no-such-display");
    QTemporaryDir state;
    PlatformOptions options;
    options.mode = PlatformMode::Demo;
    options.stateDir = state.path();
    {
        StandinPortal portal("asked");
        const auto p = makePlatform(options);
        EXPECT_TRUE(dynamic_cast<PortalHotKeys*>(p->hotkeys.get()));
    }
    const auto p = makePlatform(options);
    EXPECT_FALSE(p->hotkeys->registerKey(0, kF9));
    const auto* report = dynamic_cast<const HotKeyReport*>(p->hotkeys.get());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->note(0).english, hotKeyUnavailable().english);
    EXPECT_FALSE(report->note(0).inForce);
    qunsetenv("WAYLAND_DISPLAY");
}

// The assembled client: the stored key is bound when the client starts, and a press from the
// desktop runs the one-click line change once.
struct ClientWithPortal : testing::ClientFixture {};

TEST_F(ClientWithPortal, TheStoredKeyIsBoundAtStartAndAPressChangesTheLineOnce) {
    NEED_BUS();
    StandinPortal portal("asked");
    const QString key = QString::fromLatin1(kSettingsKey);
    sim.registry.createKey(Hive::CurrentUser, key);
    sim.registry.writeInteger(Hive::CurrentUser, key, QStringLiteral("shortcutkeycheck"), 1);
    sim.registry.writeString(Hive::CurrentUser, key, QStringLiteral("shortcutname"),
                             QStringLiteral("F9"));
    auto keys = PortalHotKeys::open(QDBusConnection::sessionBus());
    ASSERT_TRUE(keys);
    sim.platform.hotkeys = std::move(keys);  // sim.hotkeys is not used from here on
    start();
    EXPECT_EQ(portal.count(QStringLiteral("BindShortcuts ")), 1);
    EXPECT_EQ(app->shell().hotKeyNote().english, hotKeyInForce(QStringLiteral("F9")).english);

    QStringList trace;
    LinkActions& a = app->linkActions();
    a.disconnect2 = [&] { trace << QStringLiteral("disconnect2"); };
    a.reconnect2 = [&] {
        trace << QStringLiteral("reconnect2 ") + form().lineCombo->currentText();
    };
    view().setFocusedNode(view().lines().front());
    portal.press();
    ASSERT_TRUE(waitFor([&] { return trace.size() == 2; }));
    EXPECT_EQ(trace, QStringList({QStringLiteral("disconnect2"),
                                  QStringLiteral("reconnect2 ") + rows().at(1)}));
    // A second press while the change runs is refused, as with any other key.
    portal.press();
    ASSERT_TRUE(waitFor([&] { return sim.dialogs.boxes.size() == 1; }));
    EXPECT_EQ(trace.size(), 2);
}

}  // namespace
}  // namespace zenrun

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QProcess bus;
    QTemporaryDir dir;
    if (zenrun::testing::pythonHas(QStringLiteral("dbus, gi")) &&
        !::testing::GTEST_FLAG(list_tests)) {
        const QByteArray address = zenrun::testing::startPrivateBus(bus, dir.path());
        if (!address.isEmpty()) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
            zenrun::gBus = true;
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
