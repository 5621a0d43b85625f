#pragma once

#include <QString>
#include <memory>

#include "platform/sim/simras.h"

namespace zenrun {

class AdapterDns;
class Clock;
class Icmp;
class IpHelper;
class Ras;
class Services;

// The demo's simulated network, dial-up and daemons (scripts/demo): nothing on the host
// changes. The factory (platform/factory) builds the demo platform from these.

// Routes in memory, behind a home router.
std::unique_ptr<IpHelper> makeDemoIpHelper();
// The L2TP daemon a repair finds, ends and sees come back.
std::unique_ptr<Services> makeDemoServices();
// One wired adapter behind the router, on DHCP, and the tunnel of a demo link while it is up.
std::unique_ptr<AdapterDns> makeDemoDns(Ras& ras);
// Echoes answered after each line's delay in the back-end's data file (`dataFile`; empty: the
// demo.json beside the build folder or of the install).
std::unique_ptr<Icmp> makeDemoIcmp(QString dataFile);
// The demo's dial-up: every demo line connects in about two seconds and its counters grow;
// a few lines show the other paths (see README).
std::unique_ptr<SimRas> makeDemoRas(Clock& clock);

}  // namespace zenrun
