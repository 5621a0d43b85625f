/*
 * Rejects a DNS server list by throwing DnsError at its first non-IPv4 item.
 */
#include "platform/dns.h"

#include "platform/ipv4.h"

namespace zenrun {

void checkdnsaddresses(const QStringList& servers) {
    for (const QString& s : servers)
        if (!isIpv4(s)) throw DnsError("not an IPv4 DNS server: " + s.toStdString());
}

}  // namespace zenrun
