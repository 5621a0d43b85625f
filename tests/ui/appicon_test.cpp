/*
 * Checks appicon(): each of eight sizes a desktop asks for is drawn exactly, sizes in between and
 * every icon mode still give a picture, and a non-square request yields a square of the smaller
 * side. It also checks that the main window and its tray icon show the same picture.
 */
#include "ui/appicon.h"

#include <gtest/gtest.h>

#include <QSystemTrayIcon>

#include "platform/sim/simclock.h"
#include "ui/mainwindow.h"

using namespace zenrun;

namespace {

TEST(AppIcon, HasEverySizeADesktopAsksFor) {
    const QIcon icon = appicon();
    // Each of these sizes must also be among availableSizes, not only scalable to.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QPixmap pm = icon.pixmap(size, size);
        ASSERT_FALSE(pm.isNull()) << size;
        EXPECT_EQ(pm.size(), QSize(size, size));
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    }
}

// Sizes between the drawn ones are drawn from the next larger one, scaled down; every mode
// gives a picture.
TEST(AppIcon, AnyAskedSizeAndModeGivesAPicture) {
    const QIcon icon = appicon();
    for (const int size : {12, 20, 40, 100, 300}) {
        EXPECT_EQ(icon.actualSize(QSize(size, size)), QSize(size, size)) << size;
        EXPECT_EQ(icon.pixmap(size).size(), QSize(size, size)) << size;
    }
    for (const QIcon::Mode mode : {QIcon::Disabled, QIcon::Active, QIcon::Selected})
        EXPECT_FALSE(icon.pixmap(32, mode).isNull()) << mode;
    // A 48×24 request returns a 24×24 pixmap, because QIcon fits the picture inside the asked size
    // and keeps its aspect.
    EXPECT_EQ(icon.pixmap(QSize(48, 24)).size(), QSize(24, 24)) << "kept square";
}

TEST(AppIcon, TheMainWindowAndItsTrayCarryIt) {
    SimClock clock;
    MainWindow form(clock);
    // Compared as images, since QIcon has no equality of its own.
    EXPECT_EQ(form.windowIcon().pixmap(32).toImage(), appicon().pixmap(32).toImage());
    EXPECT_EQ(form.trayIcon->icon().pixmap(32).toImage(), appicon().pixmap(32).toImage());
}

}  // namespace
