#include "platform/linux/hostservices.h"

#include "platform/linux/netlinkadapters.h"
#include "platform/linux/nmclidns.h"
#include "platform/linux/resolvconfdns.h"
#include "platform/linux/resolvectldns.h"

namespace zenrun {

PppdRasPaths pppdRasPathsFromEnvironment() {
    PppdRasPaths paths;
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

ProcServices::Options procServicesOptions(const PppdRasPaths& dialup) {
    ProcServices::Options processes;
    processes.runDir = dialup.runDir;
    processes.xl2tpd = dialup.xl2tpd;
    return processes;
}

std::unique_ptr<AdapterDns> hostDns(IpHelper& routes, const QString& stateDir) {
    auto lister = [&routes] { return listnetlinkadapters(routes); };
    // A resolver file of a test's own: nothing else is asked.
    const QString own = qEnvironmentVariable("ZENRUN_RESOLV_CONF");
    auto file = std::make_unique<ResolvConfDns>(
        lister, own.isEmpty() ? QStringLiteral("/etc/resolv.conf") : own,
        stateDir + QStringLiteral("/resolv.conf.orig"));
    if (!own.isEmpty() || !NmcliDns::running()) return file;
    std::unique_ptr<AdapterDns> unowned = std::move(file);
    if (ResolvectlDns::running()) unowned = std::make_unique<ResolvectlDns>(lister);
    return std::make_unique<NmcliDns>(lister, std::move(unowned));
}

}  // namespace zenrun
