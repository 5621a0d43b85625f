#pragma once

#include "platform/os/dialup/pppdras.h"
#include "platform/os/dialup/procservices.h"

namespace zenrun {

// The choices the client (running as root) and zenrun-helperd make alike about this host's
// dial-up programs (platform/os/net/hostdns.h makes the one about its DNS servers).
//
// The dial-up programs can be replaced (a stand-in for tests, a build of one's own), and with
// them the folders only a stand-in would write elsewhere (pid files, our xl2tpd's run folder)
// and the kernel's PPP device a stand-in does not need: ZENRUN_PPPD, ZENRUN_PPTP,
// ZENRUN_XL2TPD, ZENRUN_PPP_PIDDIR, ZENRUN_PPP_RUNDIR, ZENRUN_DEV_PPP, and the phonebook
// folder ZENRUN_PPP_PEERSDIR (/etc/ppp/peers).
PppdRasPaths pppdRasPathsFromEnvironment();

// The repair looks for the L2TP daemon the dial-up service runs.
ProcServices::Options procServicesOptions(const PppdRasPaths& dialup);

}  // namespace zenrun
