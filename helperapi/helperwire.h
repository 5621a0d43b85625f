#pragma once

// What crosses the system bus between the client and zenrun-helperd: names, error names and
// the structures the typed methods carry. helperapi/org.zenrun.Helper1.xml is the interface;
// the helper's adaptor and the client's proxy are generated from it and marshal with these
// operators.

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/dns.h"
#include "platform/iphelper.h"
#include "platform/ras.h"

namespace zenrun::helperbus {

inline constexpr char kService[] = "org.zenrun.Helper1";
inline constexpr char kPath[] = "/org/zenrun/Helper1";
inline constexpr char kInterface[] = "org.zenrun.Helper1";
inline constexpr char kLinkInterface[] = "org.zenrun.Helper1.Link";
inline constexpr char kVersion[] = "2";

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

// Routes as one byte array (ay) of fixed-size records (seven 32-bit little-endian fields:
// the fields of Ipv4Route in their order): a whole plan is one block on the wire, not
// thousands of structures.
struct RouteBlock {
    static constexpr int kRecordBytes = 28;
    QByteArray bytes;

    static RouteBlock of(const std::vector<Ipv4Route>& routes);
    // Empty when the block is not a whole number of records.
    std::optional<std::vector<Ipv4Route>> routes() const;
    qsizetype count() const { return bytes.size() / kRecordBytes; }
};

// The routes of a plan that failed, each as two 32-bit little-endian numbers in one byte array
// (ay): its place in the plan and its errno, in the plan's order. A plan that went through
// whole is answered with no bytes at all.
struct RouteFailures {
    static constexpr int kRecordBytes = 8;
    QByteArray bytes;

    // From one result per route (0 or an errno).
    static RouteFailures of(const std::vector<int>& results);
    // One result per route of a plan of `count` again: 0 where none is named; a place past the
    // plan and a torn last record are left out.
    std::vector<int> results(std::size_t count) const;
};

// A dial's check or failure: 0 or the dial error, its English text, its RasReason.
struct DialAnswer {
    int code = 0;
    QString status;
    int reason = 0;
};

// Connect's answer: the link object, or "/" with the dial error.
struct Dialled {
    QDBusObjectPath link;
    int code = 0;
    QString status;
    int reason = 0;
};

struct LinkCounters {
    qulonglong sent = 0;
    qulonglong received = 0;
};

struct EchoAnswer {
    int status = 0;  // EchoReply::Status
    int rttMs = 0;
};

// The helper's L2TP daemon as the repair looks for it, and the machine-wide parameters.
struct DialUpHostState {
    QString imageName;
    QString marker;
    QStringList services;
    bool installed = false;
    bool parametersPresent = false;
};

// Connect's request keys.
namespace request {
inline constexpr char kEntry[] = "entry";
inline constexpr char kServer[] = "server";
inline constexpr char kUser[] = "user";
inline constexpr char kPassword[] = "password";
inline constexpr char kProtocol[] = "protocol";
inline constexpr char kVpn[] = "vpn";
inline constexpr char kDeviceType[] = "deviceType";
inline constexpr char kDeviceName[] = "deviceName";
inline constexpr char kOptions[] = "options";
inline constexpr char kEncryption[] = "encryption";
inline constexpr char kPppFraming[] = "pppFraming";
inline constexpr char kTcpIpOnly[] = "tcpIpOnly";
}  // namespace request

// What Connect carries: the entry, its name and its credentials.
struct ConnectRequest {
    QString name;
    RasEntry entry;
    QString user;
    QString password;
};
QVariantMap toRequest(const ConnectRequest& r);
// Empty with `why` set when a key is unknown, missing or of another type.
std::optional<ConnectRequest> fromRequest(const QVariantMap& map, QString& why);

// The Up signal's projection.
QVariantMap toProjection(const RasProjection& p);
RasProjection fromProjection(const QVariantMap& map);

// The object of the link dialled for an entry: each entry name has its own, so a client
// knows its link's object before the answer comes.
QString linkPath(const QString& entryName);

}  // namespace zenrun::helperbus

// (sisas): name, index, gateway, addresses
QDBusArgument& operator<<(QDBusArgument& a, const zenrun::NetAdapter& n);
const QDBusArgument& operator>>(const QDBusArgument& a, zenrun::NetAdapter& n);

namespace zenrun::helperbus {
QDBusArgument& operator<<(QDBusArgument& a, const DialAnswer& d);
const QDBusArgument& operator>>(const QDBusArgument& a, DialAnswer& d);
QDBusArgument& operator<<(QDBusArgument& a, const Dialled& d);
const QDBusArgument& operator>>(const QDBusArgument& a, Dialled& d);
QDBusArgument& operator<<(QDBusArgument& a, const LinkCounters& c);
const QDBusArgument& operator>>(const QDBusArgument& a, LinkCounters& c);
QDBusArgument& operator<<(QDBusArgument& a, const EchoAnswer& e);
const QDBusArgument& operator>>(const QDBusArgument& a, EchoAnswer& e);
QDBusArgument& operator<<(QDBusArgument& a, const DialUpHostState& h);
const QDBusArgument& operator>>(const QDBusArgument& a, DialUpHostState& h);
}  // namespace zenrun::helperbus

Q_DECLARE_METATYPE(zenrun::NetAdapter)
Q_DECLARE_METATYPE(zenrun::helperbus::DialAnswer)
Q_DECLARE_METATYPE(zenrun::helperbus::Dialled)
Q_DECLARE_METATYPE(zenrun::helperbus::LinkCounters)
Q_DECLARE_METATYPE(zenrun::helperbus::EchoAnswer)
Q_DECLARE_METATYPE(zenrun::helperbus::DialUpHostState)
