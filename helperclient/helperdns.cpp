#include "helperclient/helperdns.h"

#include <QDBusMetaType>

#include "helperapi/helperwire.h"
#include "helperclient/helperlink.h"

namespace zenrun {

namespace {
QVariant answered(const HelperLink::Answer& a) {
    if (!a.ok()) throw DnsError(a.text.toStdString());
    return a.at(0);
}
}  // namespace

std::vector<NetAdapter> HelperDns::adapters() {
    const auto list =
        qdbus_cast<QList<NetAdapter>>(answered(link_.call(QStringLiteral("ListAdapters"))));
    return {list.begin(), list.end()};
}

QStringList HelperDns::nameServers(const QString& adapter) {
    return answered(link_.call(QStringLiteral("GetNameServers"), {adapter})).toStringList();
}

QStringList HelperDns::leaseNameServers(const QString& adapter) {
    return answered(link_.call(QStringLiteral("GetLeaseNameServers"), {adapter}))
        .toStringList();
}

void HelperDns::setNameServers(const QString& adapter, const QStringList& servers) {
    // Checked here too, so a bad address is worded the same as with the local services.
    checkdnsaddresses(servers);
    const HelperLink::Answer a =
        servers.isEmpty()
            ? link_.call(QStringLiteral("RestoreNameServers"), {adapter}, HelperLink::Wait::Change)
            : link_.call(QStringLiteral("SetNameServers"), {adapter, servers},
                         HelperLink::Wait::Change);
    if (!a.ok()) throw DnsError(a.text.toStdString());
}

}  // namespace zenrun
