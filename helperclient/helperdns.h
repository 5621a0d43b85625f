#pragma once

#include "platform/dns.h"

namespace zenrun {

class HelperLink;

// Adapters and their DNS servers through zenrun-helperd. Failures raise DnsError worded for
// the user: the helper is not there, the system refused, or the helper would not take a value.
class HelperDns : public AdapterDns {
public:
    explicit HelperDns(const HelperLink& link) : link_(link) {}

    std::vector<NetAdapter> adapters() override;
    QStringList nameServers(const QString& adapter) override;
    QStringList leaseNameServers(const QString& adapter) override;
    void setNameServers(const QString& adapter, const QStringList& servers) override;

private:
    const HelperLink& link_;
};

}  // namespace zenrun
