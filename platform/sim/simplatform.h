/*
 * Bundles a simulated Platform with a reference to each of its services by concrete type, so tests
 * reach the driving APIs directly.
 */
#pragma once

#include <memory>

#include "platform/platform.h"
#include "platform/regstore.h"
#include "platform/sim/simadapterdns.h"
#include "platform/sim/simclock.h"
#include "platform/sim/simdialogs.h"
#include "platform/sim/simhotkeys.h"
#include "platform/sim/simhttp.h"
#include "platform/sim/simicmp.h"
#include "platform/sim/simiphelper.h"
#include "platform/sim/simras.h"
#include "platform/sim/simservices.h"
#include "platform/sim/simshell.h"
#include "platform/sim/simsystemevents.h"

namespace zenrun {

// A platform made only of simulated services, with typed access to their driving APIs.
struct SimPlatform {
    SimPlatform();
    // owned must stay declared first: the references below are bound from it in declaration order
    // and live only as long as it does.
    std::unique_ptr<Platform> owned;
    Platform& platform;
    SimClock& clock;
    SimDialogs& dialogs;
    RegStore& registry;
    SimHotKeys& hotkeys;
    SimShell& shell;
    SimHttp& http;
    SimIpHelper& ipHelper;
    SimIcmp& icmp;
    SimRas& ras;
    SimAdapterDns& dns;
    SimServices& services;
    SimSystemEvents& systemEvents;
};

}  // namespace zenrun
