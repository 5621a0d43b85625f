#pragma once

#include <QString>
#include <optional>

namespace zenrun {

// How the local adapter got its name servers before the link: set by hand, or from DHCP.
enum class DnsKind { Static, Dhcp };

// The local DNS as found before the link, and whether this run changed it; written and read
// by the DNS handling alone.
struct DnsState {
    QString localDnsIp;                   // comma-separated
    std::optional<DnsKind> localDnsKind;  // none until the local adapter was read
    bool changed = false;
};

}  // namespace zenrun
