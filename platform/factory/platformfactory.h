#pragma once

#include <QString>
#include <memory>

#include "platform/platform.h"

namespace zenrun {

// The one place that picks the implementation of each service: the real ones of this host
// (platform/os), the simulated ones (platform/sim) or the helper's (helperclient).

enum class PlatformMode {
    Real,  // everything on the host: routes, dial-up, registry under /var/lib/zenrun
    Demo,  // real windows and HTTP; network simulated; all state under one demo folder
};

struct PlatformOptions {
    PlatformMode mode = PlatformMode::Real;
    // Demo: the folder that holds both registry hives and the machine state.
    // Real: overrides /var/lib/zenrun when set.
    QString stateDir;
    // Demo: the back-end's data file, whose lines give the simulated ping delays. Empty:
    // server/demo/demo.json beside the build folder, or share/zenrun/demo.json of an install.
    QString demoData;
    // Real: the privileged services (dial-up, routes, DNS, the L2TP daemon, the dial-up
    // parameter, raw ICMP) are asked of zenrun-helperd over the system bus.
    bool useHelper = false;
};

// Reads ZENRUN_MODE ("demo" or "real"), ZENRUN_STATE_DIR, ZENRUN_DEMO_DATA and ZENRUN_HELPER.
PlatformOptions platformOptionsFromEnvironment();
std::unique_ptr<Platform> makePlatform(const PlatformOptions& options);

}  // namespace zenrun
