// The assembled client as main() starts it, serving its interface on the session bus, for
// tests/app/cli-test: with USER and PASS it fills the login window and presses its button
// (offscreen there is nobody to type); without, the login window stays open and the client is
// not signed in. Prints "signed in" once the main window is up, and "handed over" when another
// client of the session was asked to show itself instead. Usage: bus_client [USER PASS]
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/clientapp.h"
#include "app/clientbus.h"
#include "backend/loginwindow.h"
#include "core/state/clientstate.h"
#include "platform/factory/platformfactory.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const bool login = argc >= 3;
    const QString user = login ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString pass = login ? QString::fromLocal8Bit(argv[2]) : QString();
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* form = qobject_cast<zenrun::LoginWindow*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible()) return;
        std::printf("login window shown\n");
        std::fflush(stdout);
        press.stop();
        if (!login) return;
        form->userEdit->setText(user);
        form->passwordEdit->setText(pass);
        form->loginButton->click();
    });
    press.start(50);

    const auto claim = zenrun::ClientBus::claim(QDBusConnection::sessionBus());
    if (claim == zenrun::ClientBus::Claim::HandedOver) {
        std::printf("handed over\n");
        return 0;
    }
    zenrun::ClientState state;
    state.ui.programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const auto platform = zenrun::makePlatform(zenrun::platformOptionsFromEnvironment());
    zenrun::ClientApp client(
        state, *platform,
        {.fetchPages = false, .serveSessionBus = claim == zenrun::ClientBus::Claim::Owned});
    if (!client.start()) {
        std::printf("login failed\n");
        return 0;
    }
    std::printf("signed in\n");
    std::fflush(stdout);
    return QApplication::exec();
}
