// The whole client on a Wayland compositor, for tests/app/wayland-test: the demo platform and
// the real windows, started as main() starts them. Once the login window is mapped it is
// filled with the account and its login button pressed (the compositor of the test has no
// seat to type with); when the main window is mapped its picture is saved to OUT.png and the
// program ends with 0, at once or LINGER seconds later (for a picture of the whole screen).
// Prints each step. Usage: wayland_client USER PASS OUT.png [LINGER]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "app/clientapp.h"
#include "backend/loginwindow.h"
#include "core/state/clientstate.h"
#include "platform/factory/platformfactory.h"
#include "platform/os/desktop/waylandinput.h"
#include "platform/platform.h"
#include "ui/mainwindow.h"

namespace {
void say(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

bool mapped(QWidget* w) {
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    if (zenrun::chooseWaylandInputMethod()) say("compositor without a seat: compose input");
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("zenrun"));
    QApplication::setQuitOnLastWindowClosed(false);
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    const QString user = QString::fromLocal8Bit(argv[1]);
    const QString pass = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    const int linger = argc > 4 ? QString::fromLocal8Bit(argv[4]).toInt() : 0;

    // Fills and presses the login window once the compositor shows it.
    QTimer login;
    bool pressed = false;
    QObject::connect(&login, &QTimer::timeout, [&] {
        auto* form = qobject_cast<zenrun::LoginWindow*>(QApplication::activeModalWidget());
        if (pressed || !mapped(form)) return;
        say("login window mapped");
        form->userEdit->setFocus();
        form->userEdit->setText(user);
        form->passwordEdit->setText(pass);
        pressed = true;
        form->loginButton->click();
    });
    login.start(100);
    // Nothing may wait for ever.
    QTimer::singleShot(60000 + linger * 1000, [] {
        say("time-out");
        std::fflush(nullptr);
        std::_Exit(3);
    });

    zenrun::ClientState state;
    state.ui.programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const auto platform = zenrun::makePlatform(zenrun::platformOptionsFromEnvironment());
    zenrun::ClientApp client(state, *platform, {});
    if (!client.start()) {
        say("login failed");
        return 1;
    }
    login.stop();
    zenrun::MainWindow& main = client.mainForm();
    QTimer shot;
    QObject::connect(&shot, &QTimer::timeout, [&] {
        // After the first-show step (one second) has filled the line list.
        if (!mapped(&main) || state.ui.firstShow != zenrun::FirstShow::Done) return;
        shot.stop();
        say("main window mapped");
        const bool saved = main.grab().save(out);
        say(saved ? "picture saved" : "picture not saved");
        QTimer::singleShot(linger * 1000, [saved] {
            std::fflush(nullptr);
            std::_Exit(saved ? 0 : 4);
        });
    });
    shot.start(200);
    return QApplication::exec();
}
