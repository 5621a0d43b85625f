/*
 * Converts what crosses the bus between the client and the helper. Route plans travel packed as
 * fixed little-endian records, failures as (place, errno) pairs. Connect requests go out through
 * toRequest and come back through fromRequest, which accepts only known keys of the exact type.
 * Entry names map one-to-one onto link object paths. Each structure has an operator pair whose
 * field order fixes its wire signature, so both operators of a pair and the interface have to stay
 * in step.
 */
#include "helperapi/helperwire.h"

#include <QDBusMetaType>
#include <QtEndian>

namespace zenrun::helperbus {

// Must run before any of these types crosses the bus; main calls it right after creating the
// application.
void registerTypes() {
    qDBusRegisterMetaType<NetAdapter>();
    qDBusRegisterMetaType<QList<NetAdapter>>();
    qDBusRegisterMetaType<DialAnswer>();
    qDBusRegisterMetaType<Dialled>();
    qDBusRegisterMetaType<LinkCounters>();
    qDBusRegisterMetaType<EchoAnswer>();
    qDBusRegisterMetaType<DialUpHostState>();
}

RouteBlock RouteBlock::of(const std::vector<Ipv4Route>& routes) {
    RouteBlock b;
    // Sized once up front, then filled through a raw pointer: for example, three routes give 84
    // bytes.
    b.bytes.resize(static_cast<qsizetype>(routes.size()) * kRecordBytes);
    char* p = b.bytes.data();
    for (const Ipv4Route& r : routes) {
        // Field order here must match the order in which routes() reads them back. Signed fields
        // go as their 32-bit pattern, so a metric of -1 is sent as 0xFFFFFFFF and comes back as -1
        // through the cast to int.
        for (const std::uint32_t v :
             {r.destination, r.mask, r.nextHop, static_cast<std::uint32_t>(r.ifIndex),
              static_cast<std::uint32_t>(r.type), static_cast<std::uint32_t>(r.protocol),
              static_cast<std::uint32_t>(r.metric)}) {
            qToLittleEndian(v, p);
            p += 4;
        }
    }
    return b;
}

std::optional<std::vector<Ipv4Route>> RouteBlock::routes() const {
    // 57 bytes leave 1 over and are refused, while 56 bytes are two routes; no bytes at all give
    // an empty vector, not nullopt.
    if (bytes.size() % kRecordBytes != 0) return std::nullopt;
    std::vector<Ipv4Route> out(static_cast<std::size_t>(count()));
    const char* p = bytes.constData();
    // Every call moves the shared pointer on by four bytes, so the order of calls below is the
    // wire order.
    const auto next = [&p] {
        const std::uint32_t v = qFromLittleEndian<std::uint32_t>(p);
        p += 4;
        return v;
    };
    for (Ipv4Route& r : out) {
        r.destination = next();
        r.mask = next();
        r.nextHop = next();
        r.ifIndex = static_cast<int>(next());
        r.type = static_cast<int>(next());
        r.protocol = static_cast<int>(next());
        r.metric = static_cast<int>(next());
    }
    return out;
}

// Only non-zero results are written: {0, 17, 0, 3} gives the records (1, 17) and (3, 3), 16 bytes
// in all.
RouteFailures RouteFailures::of(const std::vector<int>& results) {
    RouteFailures f;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i] == 0) continue;
        char pair[kRecordBytes];
        qToLittleEndian(static_cast<std::uint32_t>(i), pair);
        qToLittleEndian(static_cast<std::int32_t>(results[i]), pair + 4);
        f.bytes.append(pair, kRecordBytes);
    }
    return f;
}

std::vector<int> RouteFailures::results(std::size_t count) const {
    std::vector<int> out(count, 0);
    const char* p = bytes.constData();
    // Integer division drops a torn last record. Places at or past count are skipped, and a later
    // record for the same place overwrites an earlier one.
    for (qsizetype n = bytes.size() / kRecordBytes; n > 0; --n, p += kRecordBytes) {
        const std::uint32_t at = qFromLittleEndian<std::uint32_t>(p);
        if (at < count) out[at] = qFromLittleEndian<std::int32_t>(p + 4);
    }
    return out;
}

namespace {
// Every value other than RequireMax is named "optional".
QString encryptionName(EntryEncryption e) {
    return e == EntryEncryption::RequireMax ? QStringLiteral("require-max")
                                            : QStringLiteral("optional");
}

// A value of the request of the type the key needs; false when present with another type.
template <typename T>
bool take(const QVariantMap& map, const char* key, T& out, QStringList& seen) {
    const QString k = QString::fromLatin1(key);
    const auto it = map.find(k);
    // An absent key leaves out unchanged, so the field keeps its default.
    if (it == map.end()) return true;
    seen << k;
    // A present key counts as seen before its type is checked. The type must match exactly, with
    // no conversion: an int sent for the uint options fails.
    if (it->metaType() != QMetaType::fromType<T>()) return false;
    out = it->value<T>();
    return true;
}
}  // namespace

// Every key is always written. Options go as uint so that fromRequest's exact type check accepts
// them, and the strategy is reduced to "l2tp" or "pptp".
QVariantMap toRequest(const ConnectRequest& r) {
    using namespace request;
    const RasEntry& e = r.entry;
    return {
        {QString::fromLatin1(kEntry), r.name},
        {QString::fromLatin1(kServer), e.phoneNumber},
        {QString::fromLatin1(kUser), r.user},
        {QString::fromLatin1(kPassword), r.password},
        {QString::fromLatin1(kProtocol),
         e.l2tp() ? QStringLiteral("l2tp") : QStringLiteral("pptp")},
        {QString::fromLatin1(kVpn), e.vpn},
        {QString::fromLatin1(kDeviceType), e.deviceType},
        {QString::fromLatin1(kDeviceName), e.deviceName},
        {QString::fromLatin1(kOptions), QVariant::fromValue(uint(e.options))},
        {QString::fromLatin1(kEncryption), encryptionName(e.encryption)},
        {QString::fromLatin1(kPppFraming), e.pppFraming},
        {QString::fromLatin1(kTcpIpOnly), e.tcpIpOnly},
    };
}

std::optional<ConnectRequest> fromRequest(const QVariantMap& map, QString& why) {
    using namespace request;
    ConnectRequest r;
    RasEntry& e = r.entry;
    QString protocol, encryption;
    uint options = 0;
    QStringList seen;
    // The && chain stops at the first key of the wrong type.
    const bool typed =
        take(map, kEntry, r.name, seen) && take(map, kServer, e.phoneNumber, seen) &&
        take(map, kUser, r.user, seen) && take(map, kPassword, r.password, seen) &&
        take(map, kProtocol, protocol, seen) && take(map, kVpn, e.vpn, seen) &&
        take(map, kDeviceType, e.deviceType, seen) && take(map, kDeviceName, e.deviceName, seen) &&
        take(map, kOptions, options, seen) && take(map, kEncryption, encryption, seen) &&
        take(map, kPppFraming, e.pppFraming, seen) && take(map, kTcpIpOnly, e.tcpIpOnly, seen);
    if (!typed) {
        why = QStringLiteral("a request value of the wrong type");
        return std::nullopt;
    }
    // Map keys are unique and each known key enters seen at most once, so the sizes match only
    // when every key is known: 13 keys with one stranger give 12 seen.
    if (seen.size() != map.size()) {
        why = QStringLiteral("an unknown request key");
        return std::nullopt;
    }
    // Only these five keys are required; the others keep the defaults of RasEntry.
    for (const char* needed : {kEntry, kServer, kUser, kPassword, kProtocol})
        if (!seen.contains(QString::fromLatin1(needed))) {
            why = QStringLiteral("the request lacks \"%1\"").arg(QString::fromLatin1(needed));
            return std::nullopt;
        }
    // The comparison is exact and case-sensitive, so "L2TP" is refused.
    if (protocol == QLatin1String("l2tp"))
        e.strategy = VpnStrategy::L2tpOnly;
    else if (protocol == QLatin1String("pptp"))
        e.strategy = VpnStrategy::PptpFirst;
    else {
        why = QStringLiteral("an unknown protocol");
        return std::nullopt;
    }
    // An absent encryption key leaves the string empty, which means Optional.
    if (encryption.isEmpty() || encryption == encryptionName(EntryEncryption::Optional))
        e.encryption = EntryEncryption::Optional;
    else if (encryption == encryptionName(EntryEncryption::RequireMax))
        e.encryption = EntryEncryption::RequireMax;
    else {
        why = QStringLiteral("an unknown encryption");
        return std::nullopt;
    }
    e.options = options;
    return r;
}

QVariantMap toProjection(const RasProjection& p) {
    return {{QStringLiteral("client"), p.clientAddress},
            {QStringLiteral("server"), p.serverAddress},
            {QStringLiteral("interface"), p.interfaceName}};
}

// Missing keys read as empty strings.
RasProjection fromProjection(const QVariantMap& map) {
    return {map.value(QStringLiteral("client")).toString(),
            map.value(QStringLiteral("server")).toString(),
            map.value(QStringLiteral("interface")).toString()};
}

QString linkPath(const QString& entryName) {
    // Object path elements are [A-Za-z0-9_]: anything else goes as _XX of its UTF-8 bytes.
    QString out = QString::fromLatin1(kPath) + QStringLiteral("/link/e");
    for (const char c : entryName.toUtf8()) {
        // Going through unsigned char keeps bytes of 0x80 and up positive, so they print as 80 to
        // ff. "_" itself is escaped as _5f, so two different names never share a path: "a b"
        // becomes .../link/ea_20b.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            out += QLatin1Char(c);
        else
            out += QStringLiteral("_%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// (isi): code, status, reason.
QDBusArgument& operator<<(QDBusArgument& a, const DialAnswer& d) {
    a.beginStructure();
    a << d.code << d.status << d.reason;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, DialAnswer& d) {
    a.beginStructure();
    a >> d.code >> d.status >> d.reason;
    a.endStructure();
    return a;
}

// (oisi): the link path first, then the same three fields as DialAnswer.
QDBusArgument& operator<<(QDBusArgument& a, const Dialled& d) {
    a.beginStructure();
    a << d.link << d.code << d.status << d.reason;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, Dialled& d) {
    a.beginStructure();
    a >> d.link >> d.code >> d.status >> d.reason;
    a.endStructure();
    return a;
}

// (tt): sent, then received.
QDBusArgument& operator<<(QDBusArgument& a, const LinkCounters& c) {
    a.beginStructure();
    a << c.sent << c.received;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, LinkCounters& c) {
    a.beginStructure();
    a >> c.sent >> c.received;
    a.endStructure();
    return a;
}

// (ii): status, then round-trip time in milliseconds.
QDBusArgument& operator<<(QDBusArgument& a, const EchoAnswer& e) {
    a.beginStructure();
    a << e.status << e.rttMs;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, EchoAnswer& e) {
    a.beginStructure();
    a >> e.status >> e.rttMs;
    a.endStructure();
    return a;
}

// (ssasbb): the field order must match the reading operator below.
QDBusArgument& operator<<(QDBusArgument& a, const DialUpHostState& h) {
    a.beginStructure();
    a << h.imageName << h.marker << h.services << h.installed << h.parametersPresent;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, DialUpHostState& h) {
    a.beginStructure();
    a >> h.imageName >> h.marker >> h.services >> h.installed >> h.parametersPresent;
    a.endStructure();
    return a;
}

}  // namespace zenrun::helperbus

// Field order must match the reading operator below.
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
