#pragma once

#include <QString>
#include <memory>

namespace zenrun {

class Clock;
class Dialogs;
class Registry;
class HotKeys;
class Shell;
class Http;
class IpHelper;
class Ras;
class AdapterDns;
class Services;
class Icmp;
class HelperLink;
class ServiceNotices;
class SystemEvents;

// The services the operating system provides, handed to the forms and logic classes.
struct Platform {
    Platform();
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // What the platform tells the user itself (never null).
    std::shared_ptr<ServiceNotices> notices;
    // The bus link to zenrun-helperd when the privileged services live there; else null.
    // Declared first: the services that use it are destroyed before it. Shared, so that the
    // record ends it without knowing its type (the link is the client's, helperclient/).
    std::shared_ptr<HelperLink> helper;

    std::unique_ptr<Clock> clock;
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<Registry> registry;
    // Real: the desktop portal's global shortcuts on Wayland, an X11 grab on X, else none.
    // A service that can say what became of a key is also a HotKeyReport.
    std::unique_ptr<HotKeys> hotkeys;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Http> http;
    std::unique_ptr<IpHelper> ipHelper;  // real: netlink; demo: simulated table
    std::unique_ptr<Ras> ras;            // real: pppd; demo: simulated dial-up
    // Adapters and their DNS servers. Real: NetworkManager where it runs, the resolver file
    // otherwise; demo: in memory. Declared after ipHelper, whose routes give the gateways.
    std::unique_ptr<AdapterDns> dns;
    std::unique_ptr<Services> services;  // real: /proc, systemd; demo: simulated
    std::unique_ptr<Icmp> icmp;          // real: ICMP socket; demo: the demo data's delays
    // Wake-ups and network changes. Real and demo: logind and rtnetlink of this machine.
    std::unique_ptr<SystemEvents> systemEvents;
    // Folder for machine-wide state of the client itself (journals), created on demand.
    QString stateDir;

};

}  // namespace zenrun
