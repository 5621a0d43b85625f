#pragma once

#include <QString>
#include <memory>

namespace zenrun {

class AdapterDns;
class IpHelper;

// The one place that picks how DNS servers are set on this host. NetworkManager, when it
// runs, keeps the servers of the adapters it manages; a link it does not own (our ppp tunnel)
// gets per-link servers from systemd-resolved where that runs, else the resolver file. Without
// NetworkManager everything goes into the resolver file, whose original is kept in `stateDir`.
// ZENRUN_RESOLV_CONF names another resolver file and leaves NetworkManager alone.
std::unique_ptr<AdapterDns> hostDns(IpHelper& routes, const QString& stateDir);

}  // namespace zenrun
