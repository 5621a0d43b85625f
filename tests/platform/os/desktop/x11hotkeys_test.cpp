// The global key grab on a real X server: Xvfb started by the test, a key press sent with
// xdotool. Skips when either is missing.
#include "platform/os/desktop/x11hotkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include "xvfbdisplay.h"

// Last: the X11 headers define macros that clash with Qt's.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace zenrun;

namespace {
QString gDisplay;

bool sendKey(const char* key) {
    return zenrun::testing::sendKey(gDisplay, key);
}

bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return done();
}
}  // namespace

TEST(X11HotKeys, APressOfTheGrabbedKeyReachesTheHandler) {
    if (gDisplay.isEmpty()) GTEST_SKIP() << "Xvfb or xdotool not installed";
    X11HotKeys keys;
    QList<int> pressed;
    keys.setHandler([&](int id) { pressed.append(id); });
    const int atom = keys.addAtom(QStringLiteral("MyHotKey"));
    EXPECT_EQ(atom, 0xC000);
    ASSERT_TRUE(keys.registerKey(atom - 0xC000, 0x78));  // F9
    // The same key cannot be taken twice.
    EXPECT_FALSE(keys.registerKey(5, 0x78));

    ASSERT_TRUE(sendKey("F9"));
    EXPECT_TRUE(waitFor([&] { return !pressed.isEmpty(); }));
    EXPECT_EQ(pressed, QList<int>{0});

    // Other keys and a released key do not arrive.
    ASSERT_TRUE(sendKey("F10"));
    ASSERT_TRUE(keys.unregisterKey(0));
    ASSERT_TRUE(sendKey("F9"));
    waitFor([] { return false; }, 1000);  // give stray events time to arrive
    EXPECT_EQ(pressed.size(), 1);
}

// A key another program holds stays with it: the grab is refused and the note says so,
// where the grab used to be reported as done.
TEST(X11HotKeys, AKeyAnotherProgramHoldsIsRefusedAndSaid) {
    if (gDisplay.isEmpty()) GTEST_SKIP() << "Xvfb or xdotool not installed";
    Display* other = XOpenDisplay(gDisplay.toLocal8Bit().constData());
    ASSERT_TRUE(other);
    XGrabKey(other, XKeysymToKeycode(other, XK_F8), 0, DefaultRootWindow(other), False,
             GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    X11HotKeys keys;
    EXPECT_FALSE(keys.registerKey(0, 0x77));  // F8
    EXPECT_FALSE(keys.note(0).inForce);
    EXPECT_EQ(keys.note(0).english, QStringLiteral("The hot key F8 is held by another program."));
    EXPECT_TRUE(keys.registerKey(1, 0x78));  // F9 is free
    EXPECT_EQ(keys.note(1).english, QStringLiteral("Hot key in force: F9"));
    XCloseDisplay(other);
    // Once the other program is gone the key can be had.
    EXPECT_TRUE(keys.registerKey(0, 0x77));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QProcess xvfb;
    if (!::testing::GTEST_FLAG(list_tests)) gDisplay = zenrun::testing::startXvfb(xvfb);
    int rc = 0;
    if (gDisplay.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", gDisplay.toLocal8Bit());
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return rc;
}
