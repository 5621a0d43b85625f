/*
 * Sends adapter and DNS-server reads and changes to zenrun-helperd through the shared HelperLink.
 * Reads go through call on the generated proxy. Changes go through change, so polkit may ask the
 * user. Any failed answer becomes a DnsError carrying the link's worded text.
 */
#include "helperclient/helperdns.h"

#include <QDBusMetaType>

#include "helperapi/helperwire.h"
#include "helper1proxy.h"
#include "helperclient/helperlink.h"

namespace zenrun {

namespace {
// A failed answer throws with the link's text; otherwise the reply's first value is read as T.
template <class T>
T answered(const HelperLink::Answer& a) {
    if (!a.ok()) throw DnsError(a.text.toStdString());
    return a.value<T>();
}
}  // namespace

std::vector<NetAdapter> HelperDns::adapters() {
    const auto list = answered<QList<NetAdapter>>(
        link_.call([](Helper1Proxy& h) { return h.ListAdapters(); }));
    return {list.begin(), list.end()};
}

QStringList HelperDns::nameServers(const QString& adapter) {
    return answered<QStringList>(
        link_.call([&](Helper1Proxy& h) { return h.GetNameServers(adapter); }));
}

QStringList HelperDns::leaseNameServers(const QString& adapter) {
    return answered<QStringList>(
        link_.call([&](Helper1Proxy& h) { return h.GetLeaseNameServers(adapter); }));
}

void HelperDns::setNameServers(const QString& adapter, const QStringList& servers) {
    // Checked here too, so a bad address is worded the same as with the local services.
    checkdnsaddresses(servers);
    // An empty list restores the adapter's servers rather than setting none, so RestoreNameServers
    // is sent the adapter alone.
    const HelperLink::Answer a =
        servers.isEmpty()
            ? link_.change(QStringLiteral("RestoreNameServers"), {adapter})
            : link_.change(QStringLiteral("SetNameServers"), {adapter, servers});
    if (!a.ok()) throw DnsError(a.text.toStdString());
}

}  // namespace zenrun
