#pragma once

// What crosses the system bus between the client and zenrun-helperd: names, error names and
// the structures the typed methods carry. helperapi/org.zenrun.Helper1.xml is the interface;
// both ends marshal with these operators.

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "platform/dns.h"
#include "platform/iphelper.h"
#include "platform/ras.h"

namespace zenrun::helperbus {

inline constexpr char kService[] = "org.zenrun.Helper1";
inline constexpr char kPath[] = "/org/zenrun/Helper1";
inline constexpr char kInterface[] = "org.zenrun.Helper1";
inline constexpr char kVersion[] = "1";

// Every refusal of the helper is one of these.
inline constexpr char kNotAuthorized[] = "org.zenrun.Helper1.Error.NotAuthorized";
inline constexpr char kInvalidArgument[] = "org.zenrun.Helper1.Error.InvalidArgument";
inline constexpr char kLimitExceeded[] = "org.zenrun.Helper1.Error.LimitExceeded";
inline constexpr char kFailed[] = "org.zenrun.Helper1.Error.Failed";

// The polkit actions the changing calls are checked against.
inline constexpr char kActionConnect[] = "org.zenrun.helper.connect";
inline constexpr char kActionDns[] = "org.zenrun.helper.dns";

// Limits a single call may not pass, whoever asks.
inline constexpr int kMaxRoutesPerCall = 10000;
inline constexpr int kMaxDnsServers = 64;
inline constexpr int kMaxEchoesPerSecond = 50;
inline constexpr int kMaxEchoesWaiting = 64;
inline constexpr int kMaxText = 512;  // any name, user, password or address

// Registers the structures with Qt's type system and QtDBus; call once before using the bus.
void registerTypes();

}  // namespace zenrun::helperbus

// (uuuiiii): destination, mask, next hop, interface, type, protocol, metric
QDBusArgument& operator<<(QDBusArgument& a, const zenrun::Ipv4Route& r);
const QDBusArgument& operator>>(const QDBusArgument& a, zenrun::Ipv4Route& r);
// (bssisuibb): vpn, device type, device name, strategy, server, options, encryption,
// PPP framing, TCP/IP only
QDBusArgument& operator<<(QDBusArgument& a, const zenrun::RasEntry& e);
const QDBusArgument& operator>>(const QDBusArgument& a, zenrun::RasEntry& e);
// (sisas): name, index, gateway, addresses
QDBusArgument& operator<<(QDBusArgument& a, const zenrun::NetAdapter& n);
const QDBusArgument& operator>>(const QDBusArgument& a, zenrun::NetAdapter& n);

Q_DECLARE_METATYPE(zenrun::Ipv4Route)
Q_DECLARE_METATYPE(zenrun::RasEntry)
Q_DECLARE_METATYPE(zenrun::NetAdapter)
