// The change-line key chosen in the settings, grabbed on a real X server (Xvfb started by the
// test) and pressed with xdotool. Skips when either is missing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include "platform/os/desktop/x11hotkeys.h"
#include "platform/regstore.h"
#include "platform/sim/simdialogs.h"
#include "settingstest.h"
#include "xvfbdisplay.h"

using namespace zenrun;
using namespace zenrun::testing;

namespace {
// Display name of the Xvfb server that main starts. It stays empty when Xvfb or xdotool is
// unavailable or when the tests are only being listed, and every test then skips.
QString gDisplay;

bool sendKey(const char* key) {
    return zenrun::testing::sendKey(gDisplay, key);
}

// Keeps pumping Qt events for at least `ms`, sleeping 10 ms between rounds. This lets the X key
// events of a grabbed key reach the handler; a plain sleep would leave them queued.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

// Polls `done` with 20 ms settles until it holds or `ms` runs out. It returns `done()` once more,
// so a condition met right at the deadline still counts.
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) settle(20);
    return done();
}
}  // namespace

TEST(SettingsHotKey, AfterSwitchingFromF6ToF8OnlyF8ChangesTheLine) {
    if (gDisplay.isEmpty()) GTEST_SKIP() << "Xvfb or xdotool not installed";
    ClientState state;
    RegStore registry;
    SimDialogs dialogs;
    X11HotKeys keys;
    int changes = 0;
    // Every grabbed press counts, whatever id it arrives with.
    keys.setHandler([&](int) { ++changes; });

    {
        // Each Opened is destroyed at the end of its block, so every dialog closes before a key is
        // pressed.
        Opened d = openSettings(state, registry, dialogs, nullptr, keys);
        d.form->hotKeyCheck->setChecked(true);
        d.form->confirmButton->click();
    }
    ASSERT_TRUE(sendKey("F6"));
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));

    {
        Opened d = openSettings(state, registry, dialogs, nullptr, keys);
        d.form->hotKeyCombo->setEditText(QStringLiteral("F8"));
        d.form->confirmButton->click();
    }
    // After the switch F6 is pressed first: only the following F8 may bring the count to 2.
    ASSERT_TRUE(sendKey("F6"));
    ASSERT_TRUE(sendKey("F8"));
    EXPECT_TRUE(waitFor([&] { return changes == 2; }));
    settle(1000);  // a stray F6 would arrive by now
    EXPECT_EQ(changes, 2);

    {
        Opened d = openSettings(state, registry, dialogs, nullptr, keys);
        // Unchecking the box must release F8, so the press after it leaves the count at 2.
        d.form->hotKeyCheck->setChecked(false);
        d.form->confirmButton->click();
    }
    ASSERT_TRUE(sendKey("F8"));
    settle(1000);
    EXPECT_EQ(changes, 2);
}

TEST(SettingsHotKey, ALowerCaseNameGrabsNothing) {
    if (gDisplay.isEmpty()) GTEST_SKIP() << "Xvfb or xdotool not installed";
    ClientState state;
    RegStore registry;
    SimDialogs dialogs;
    X11HotKeys keys;
    int changes = 0;
    keys.setHandler([&](int) { ++changes; });
    {
        Opened d = openSettings(state, registry, dialogs, nullptr, keys);
        d.form->hotKeyCheck->setChecked(true);
        // The lowercase name is kept as entered; the option is stored as enabled, yet F6 must not
        // be grabbed.
        d.form->hotKeyCombo->setEditText(QStringLiteral("f6"));
        d.form->confirmButton->click();
    }
    EXPECT_TRUE(state.options.hotKeyEnabled);
    ASSERT_TRUE(sendKey("F6"));
    settle(1000);
    EXPECT_EQ(changes, 0);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QProcess xvfb;
    // Listing the tests starts no Xvfb.
    if (!::testing::GTEST_FLAG(list_tests)) gDisplay = zenrun::testing::startXvfb(xvfb);
    // Uses xcb so Qt and the grab reach the Xvfb display; otherwise uses offscreen, so the widgets
    // are still created and the tests can skip.
    qputenv("QT_QPA_PLATFORM", gDisplay.isEmpty() ? "offscreen" : "xcb");
    if (!gDisplay.isEmpty()) qputenv("DISPLAY", gDisplay.toLocal8Bit());
    int rc = 0;
    {
        // The application is scoped so that it is destroyed before Xvfb is terminated, while its X
        // connection can still be closed.
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return rc;
}
