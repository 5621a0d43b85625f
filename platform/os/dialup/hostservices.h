#pragma once

#include <QString>
#include <memory>

#include "platform/linux/pppdras.h"
#include "platform/linux/procservices.h"

namespace zenrun {

class AdapterDns;
class IpHelper;

// The choices the client (running as root) and zenrun-helperd make alike about this host's
// privileged services.

// The dial-up programs can be replaced (a stand-in for tests, a build of one's own), and with
// them the folders only a stand-in would write elsewhere (pid files, our xl2tpd's run folder)
// and the kernel's PPP device a stand-in does not need: ZENRUN_PPPD, ZENRUN_PPTP,
// ZENRUN_XL2TPD, ZENRUN_PPP_PIDDIR, ZENRUN_PPP_RUNDIR, ZENRUN_DEV_PPP, and the phonebook
// folder ZENRUN_PPP_PEERSDIR (/etc/ppp/peers).
PppdRasPaths pppdRasPathsFromEnvironment();

// The repair looks for the L2TP daemon the dial-up service runs.
ProcServices::Options procServicesOptions(const PppdRasPaths& dialup);

// The one place that picks how DNS servers are set on this host. NetworkManager, when it
// runs, keeps the servers of the adapters it manages; a link it does not own (our ppp tunnel)
// gets per-link servers from systemd-resolved where that runs, else the resolver file. Without
// NetworkManager everything goes into the resolver file, whose original is kept in `stateDir`.
// ZENRUN_RESOLV_CONF names another resolver file and leaves NetworkManager alone.
std::unique_ptr<AdapterDns> hostDns(IpHelper& routes, const QString& stateDir);

}  // namespace zenrun
