#include <QApplication>

#include "app/clientapp.h"
#include "app/clientbus.h"
#include "core/appinfo.h"
#include "core/heaptrim.h"
#include "core/state/clientstate.h"
#include "platform/factory/platformfactory.h"
#include "platform/os/desktop/waylandinput.h"
#include "platform/platform.h"
#include "ui/appicon.h"

int main(int argc, char* argv[]) {
    zenrun::tuneheap();
    // Qt's own event loop: the GLib one only serves GLib sources in this thread, and the
    // client has none (its D-Bus and X connections are Qt's). Kept if the user chose.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    zenrun::chooseWaylandInputMethod();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zenrun"));
    QApplication::setApplicationVersion(QString::fromUtf8(zenrun::kAppVersion));
    // Every window, message boxes included, carries the icon; the desktop matches the
    // windows to zenrun.desktop.
    QApplication::setWindowIcon(zenrun::appicon());
    QGuiApplication::setDesktopFileName(QStringLiteral("zenrun"));
    // The window hides to the tray; only the close handler ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start shows the running client's window and ends, before its platform could
    // undo what the running one holds as leftovers.
    const auto claim = zenrun::ClientBus::claim(QDBusConnection::sessionBus());
    if (claim == zenrun::ClientBus::Claim::HandedOver) return 0;

    zenrun::ClientState state;
    state.ui.programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    const auto platform = zenrun::makePlatform(zenrun::platformOptionsFromEnvironment());
    zenrun::ClientApp client(state, *platform,
                             {.serveSessionBus = claim == zenrun::ClientBus::Claim::Owned});
    if (!client.start()) return 0;
    return QApplication::exec();
}
