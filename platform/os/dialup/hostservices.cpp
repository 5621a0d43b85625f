/*
 * Reads the dial-up program and folder overrides from ZENRUN_* environment variables over
 * PppdRasPaths defaults, and passes the part the process repair needs on to ProcServices::Options.
 */
#include "platform/os/dialup/hostservices.h"

namespace zenrun {

PppdRasPaths pppdRasPathsFromEnvironment() {
    PppdRasPaths paths;
    // A variable that is unset or empty keeps the default path.
    auto take = [](const char* name, QString& into) {
        const QString v = qEnvironmentVariable(name);
        if (!v.isEmpty()) into = v;
    };
    take("ZENRUN_PPPD", paths.pppd);
    take("ZENRUN_PPTP", paths.pptp);
    take("ZENRUN_XL2TPD", paths.xl2tpd);
    take("ZENRUN_PPP_PIDDIR", paths.pidDir);
    take("ZENRUN_PPP_RUNDIR", paths.runDir);
    take("ZENRUN_DEV_PPP", paths.devPpp);
    take("ZENRUN_PPP_PEERSDIR", paths.peersDir);
    return paths;
}

// Only the run folder and the xl2tpd path carry over; the other dial-up paths stay with
// PppdRasPaths.
ProcServices::Options procServicesOptions(const PppdRasPaths& dialup) {
    ProcServices::Options processes;
    processes.runDir = dialup.runDir;
    processes.xl2tpd = dialup.xl2tpd;
    return processes;
}

}  // namespace zenrun
