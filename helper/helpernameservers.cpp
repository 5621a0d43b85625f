// The helper's DNS calls, and the DNS servers it puts back for a client that is gone.

#include "helper/helperservice.h"

namespace zenrun {

using namespace helperbus;

QList<NetAdapter> HelperService::ListAdapters() {
    caller();
    try {
        const std::vector<NetAdapter> list = h_.dns->adapters();
        return {list.begin(), list.end()};
    } catch (const DnsError& e) {
        refuse(kFailed, QString::fromStdString(e.what()));
    }
    return {};
}

QStringList HelperService::GetNameServers(const QString& adapter) {
    return readServers(adapter, &AdapterDns::nameServers);
}

QStringList HelperService::GetLeaseNameServers(const QString& adapter) {
    return readServers(adapter, &AdapterDns::leaseNameServers);
}

QStringList HelperService::readServers(const QString& adapter,
                                       QStringList (AdapterDns::*list)(const QString&)) {
    caller();
    if (QString why = guard::adapterName(adapter); !why.isEmpty()) {
        refuse(kInvalidArgument, why);
        return {};
    }
    try {
        return (h_.dns.get()->*list)(adapter);
    } catch (const DnsError& e) {
        refuse(kFailed, QString::fromStdString(e.what()));
    }
    return {};
}

void HelperService::SetNameServers(const QString& adapter, const QStringList& servers) {
    QString why = guard::adapterName(adapter);
    if (why.isEmpty()) why = guard::dnsServers(servers);
    if (!why.isEmpty()) return refuse(kInvalidArgument, why);
    authorized(kActionDns, [this, adapter, servers](const QDBusMessage& call) {
        ClientChanges& c = record_.of(call.service());
        try {
            const bool first = !c.dnsBefore.count(adapter);
            if (first) {
                c.dnsBefore[adapter] = serversBefore(call.service(), adapter);
                record_.save();
            }
            h_.dns->setNameServers(adapter, servers);
        } catch (const DnsError& e) {
            return refusal(call, kFailed, QString::fromStdString(e.what()));
        }
        return call.createReply();
    });
}

QStringList HelperService::serversBefore(const QString& client, const QString& adapter) {
    // While another client's change stands, the servers set now are that client's: what goes
    // back when either leaves is the system's own, which the first of them kept. A client that
    // ended cleanly keeps its servers on purpose; they are the system's from then on.
    for (const auto& [other, c] : record_.clients()) {
        if (other == client || c.keepDns) continue;
        if (const auto it = c.dnsBefore.find(adapter); it != c.dnsBefore.end()) return it->second;
    }
    return h_.dns->nameServers(adapter);
}

void HelperService::RestoreNameServers(const QString& adapter) {
    if (QString why = guard::adapterName(adapter); !why.isEmpty())
        return refuse(kInvalidArgument, why);
    authorized(kActionDns, [this, adapter](const QDBusMessage& call) {
        try {
            h_.dns->setNameServers(adapter, {});
        } catch (const DnsError& e) {
            return refusal(call, kFailed, QString::fromStdString(e.what()));
        }
        return call.createReply();
    });
}

void HelperService::restoreDns(const std::map<QString, QStringList>& before) {
    for (const auto& [adapter, servers] : before) {
        try {
            h_.dns->setNameServers(adapter, servers);
            // Every client hears of it: the servers are the machine's, not one client's.
            emit NameServersRestored(adapter, servers);
        } catch (const DnsError&) {
            // The adapter went away with its link (the tunnel): nothing to put back.
        }
    }
}

}  // namespace zenrun
