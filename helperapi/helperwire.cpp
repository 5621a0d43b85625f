#include "helperapi/helperwire.h"

#include <QDBusMetaType>

namespace zenrun::helperbus {

void registerTypes() {
    qDBusRegisterMetaType<Ipv4Route>();
    qDBusRegisterMetaType<QList<Ipv4Route>>();
    qDBusRegisterMetaType<RasEntry>();
    qDBusRegisterMetaType<NetAdapter>();
    qDBusRegisterMetaType<QList<NetAdapter>>();
    qDBusRegisterMetaType<QList<int>>();
}

}  // namespace zenrun::helperbus

using zenrun::EntryEncryption;
using zenrun::VpnStrategy;

QDBusArgument& operator<<(QDBusArgument& a, const zenrun::Ipv4Route& r) {
    a.beginStructure();
    a << r.destination << r.mask << r.nextHop << r.ifIndex << r.type << r.protocol << r.metric;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, zenrun::Ipv4Route& r) {
    a.beginStructure();
    a >> r.destination >> r.mask >> r.nextHop >> r.ifIndex >> r.type >> r.protocol >> r.metric;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const zenrun::RasEntry& e) {
    a.beginStructure();
    a << e.vpn << e.deviceType << e.deviceName << static_cast<int>(e.strategy) << e.phoneNumber
      << e.options << static_cast<int>(e.encryption) << e.pppFraming << e.tcpIpOnly;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, zenrun::RasEntry& e) {
    int strategy = 0;
    int encryption = 0;
    a.beginStructure();
    a >> e.vpn >> e.deviceType >> e.deviceName >> strategy >> e.phoneNumber >> e.options >>
        encryption >> e.pppFraming >> e.tcpIpOnly;
    a.endStructure();
    // An unknown value is taken as the default, never as something the enum cannot hold.
    e.strategy = strategy == static_cast<int>(VpnStrategy::L2tpOnly) ? VpnStrategy::L2tpOnly
                                                                      : VpnStrategy::PptpFirst;
    e.encryption = encryption == static_cast<int>(EntryEncryption::RequireMax)
                       ? EntryEncryption::RequireMax
                       : EntryEncryption::Optional;
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const zenrun::NetAdapter& n) {
    a.beginStructure();
    a << n.name << n.index << n.gateway << n.addresses;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, zenrun::NetAdapter& n) {
    a.beginStructure();
    a >> n.name >> n.index >> n.gateway >> n.addresses;
    a.endStructure();
    return a;
}
