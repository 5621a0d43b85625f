// The assembled client on zenrun-helperd, for the helper's end-to-end test
// (tests/helper/helper-bus-test): its login granted, it sets an adapter's DNS servers as the
// settings dialog does, then quits by the tray's exit item, whose ordered teardown ends the
// process. Nothing is killed: what the helper keeps is what a user's normal exit leaves.
//
//   helper_quit_client ADAPTER SERVER...
//
// Prints "@ dns set" once the servers are set. Exit status 0 from the client's own exit; 1
// when the client did not start, or its exit did not end the process.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <cstdio>

#include "app/clientapp.h"
#include "core/state/clientstate.h"
#include "platform/dns.h"
#include "platform/factory/platformfactory.h"
#include "ui/mainwindow.h"

using namespace zenrun;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    PlatformOptions options;
    options.useHelper = true;
    auto platform = makePlatform(options);
    ClientState state;
    state.ui.programFolder = QDir::homePath() + QLatin1Char('/');
    ClientApp client(state, *platform, ClientApp::Options{false});
    client.seams().showLogin = [&state] { state.account.signedIn = true; };
    if (!client.start()) return 1;
    platform->dns->setNameServers(args.value(0), args.mid(1));
    std::printf("@ dns set\n");
    std::fflush(stdout);
    client.mainForm().trayExitAction->trigger();
    return 1;
}
