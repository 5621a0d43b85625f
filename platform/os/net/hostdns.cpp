/*
 * Builds the DNS setter. The resolver-file setter is used alone when ZENRUN_RESOLV_CONF is set or
 * NetworkManager is not running. Otherwise NmcliDns is built around a setter for links it does not
 * own: ResolvectlDns when resolved runs, else the resolver-file one.
 */
#include "platform/os/net/hostdns.h"

#include "platform/os/net/netlinkadapters.h"
#include "platform/os/net/nmclidns.h"
#include "platform/os/net/resolvconfdns.h"
#include "platform/os/net/resolvectldns.h"

namespace zenrun {

std::unique_ptr<AdapterDns> hostDns(IpHelper& routes, const QString& stateDir) {
    // Captures routes by reference, so routes must outlive the returned object.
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
