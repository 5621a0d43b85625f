// The main window's tray icon on a real desktop bus, for tests/app/tray-test: prints whether
// the desktop shows a tray ("tray=1" or "tray=0") as the client decides it, then shows the
// window's tray icon and keeps answering the bus for `seconds` (first argument, default 0).
#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

#include "platform/os/desktop/qtdialogs.h"
#include "platform/qtclock.h"
#include "ui/mainwindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 0;
    zenrun::QtClock clock;
    zenrun::QtDialogs dialogs;
    zenrun::MainWindow form(clock);
    dialogs.setTrayIcon(form.trayIcon);
    std::printf("tray=%d\n", dialogs.trayShown() ? 1 : 0);
    std::fflush(stdout);
    form.trayIcon->setToolTip(QStringLiteral("Zenrun"));
    form.trayIcon->setVisible(true);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return QApplication::exec();
}
