// Adds the global-mode host route through the journalling route logic and is then killed
// before it can remove it, as a crash would. Run inside the test namespace:
//   ip netns exec <ns> routes_killed_helper <journal> <server address>
#include <csignal>
#include <cstdio>

#include "core/state/account.h"
#include "core/state/interface.h"
#include "core/state/linestate.h"
#include "core/state/linkstate.h"
#include "netcfg/routes.h"
#include "platform/os/net/netlinkiphelper.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    zenrun::Account account;
    zenrun::InterfaceState ui;
    zenrun::LineState lines;
    zenrun::LinkState link;
    account.serverHostIp = QString::fromLocal8Bit(argv[2]);
    zenrun::NetlinkIpHelper ip;
    if (!ip.isOpen()) return 3;
    zenrun::Routes routes(account, ui, lines, link, ip, {}, QString::fromLocal8Bit(argv[1]));
    routes.loadglobalroute(QStringLiteral("aa"));
    routes.addroutes();
    if (routes.addedroutes().size() != 1) return 4;
    std::raise(SIGKILL);
    return 5;
}
