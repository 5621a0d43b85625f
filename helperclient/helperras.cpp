#include "helperclient/helperras.h"

#include "helperapi/helperwire.h"
#include "helperclient/helperlink.h"

namespace zenrun {

namespace {
RasReason reasonOf(const QVariant& v) {
    const int r = v.toInt();
    return r >= 0 && r <= static_cast<int>(RasReason::ProgramFailed) ? static_cast<RasReason>(r)
                                                                     : RasReason::Unknown;
}

int codeFor(HelperLink::Problem p) {
    switch (p) {
    case HelperLink::Problem::None:
        return 0;
    case HelperLink::Problem::NotAuthorized:
        return rascode::kNotAuthorized;
    case HelperLink::Problem::Refused:
        return rascode::kCannotLoadString;
    case HelperLink::Problem::Unreachable:
    case HelperLink::Problem::NotAnswering:
    case HelperLink::Problem::Cancelled:
        break;
    }
    return rascode::kServiceUnreachable;
}
}  // namespace

HelperRas::HelperRas(const HelperLink& link) : link_(link) {
    const QString service = QString::fromLatin1(helperbus::kService);
    const QString path = QString::fromLatin1(helperbus::kPath);
    const QString iface = QString::fromLatin1(helperbus::kInterface);
    QDBusConnection bus = link_.connection();
    bus.connect(service, path, iface, QStringLiteral("StateChanged"), this,
                SLOT(stateChanged(int, ushort, QString)));
    bus.connect(service, path, iface, QStringLiteral("LinkEnded"), this, SLOT(linkEnded(int)));
}

HelperRas::~HelperRas() = default;

// The methods that answer (code, status text).
int HelperRas::codeAndStatus(const QString& method, const QList<QVariant>& args) {
    const HelperLink::Answer a = link_.call(method, args, HelperLink::Wait::Change);
    if (!a.ok()) return failed(a);
    const int code = a.at(0).toInt();
    if (code != 0) {
        statusStr_ = a.at(1).toString();
        statusReason_ = reasonOf(a.at(2));
    }
    return code;
}

// The helper is not there, the system said no, or the helper would not take a value: the
// text is already in the user's language; a refused value is a value the dial cannot carry.
int HelperRas::failed(const HelperLink::Answer& a) {
    statusStr_ = a.text;
    statusReason_ = a.problem == HelperLink::Problem::Refused ? RasReason::RefusedValue
                                                              : RasReason::Unknown;
    return codeFor(a.problem);
}

int HelperRas::putAllEntryProps(const QString& name) {
    return codeAndStatus(QStringLiteral("WriteEntry"),
                         {name, QVariant::fromValue(entry_)});
}

int HelperRas::putDialProps(const QString& name) {
    return codeAndStatus(QStringLiteral("SetEntryCredentials"),
                         {name, dialUser_, dialPassword_});
}

int HelperRas::validateName(const QString& name) {
    const HelperLink::Answer a = link_.call(QStringLiteral("GetEntryNameStatus"), {name});
    return a.ok() ? a.at(0).toInt() : codeFor(a.problem);
}

QString HelperRas::phoneNumberOf(const QString& name) {
    return link_.call(QStringLiteral("GetEntryServer"), {name}).at(0).toString();
}

int HelperRas::getDialParams() {
    const HelperLink::Answer a = link_.call(QStringLiteral("GetDialParams"), {entryName_});
    if (!a.ok()) return failed(a);
    const int code = a.at(0).toInt();
    if (code != 0) {
        statusStr_ = a.at(3).toString();
        statusReason_ = reasonOf(a.at(4));
        return code;
    }
    paramUser_ = a.at(1).toString();
    paramPassword_ = a.at(2).toString();
    return 0;
}

int HelperRas::connectEx(int& handle) {
    const HelperLink::Answer a =
        link_.call(QStringLiteral("Dial"), {entryName_}, HelperLink::Wait::Change);
    if (!a.ok()) return failed(a);
    const int code = a.at(0).toInt();
    if (code != 0) {
        statusStr_ = a.at(2).toString();
        statusReason_ = reasonOf(a.at(3));
        return code;
    }
    handle = a.at(1).toInt();
    latest_ = handle;
    state_ = 0;  // the port is being opened; the signals take it from here
    return 0;
}

// A read: the helper looks at its own kernel and programs, which are the ones that dial.
int HelperRas::checkDialUp(bool l2tp) {
    const HelperLink::Answer a = link_.call(QStringLiteral("CheckDialUp"), {l2tp});
    if (!a.ok()) return failed(a);
    const int code = a.at(0).toInt();
    if (code != 0) {
        statusStr_ = a.at(1).toString();
        statusReason_ = reasonOf(a.at(2));
    }
    return code;
}

void HelperRas::stateChanged(int handle, ushort state, const QString& reason) {
    if (handle != latest_) return;
    if (state >= 600 && state < 1000) {
        statusStr_ = reason;
        statusReason_ = RasReason::Unknown;
    }
    // A query of the link already saw it up: a late "up" again changes nothing.
    state_ = state;
}

void HelperRas::linkEnded(int handle) {
    if (handle == latest_) state_ = kRasDisconnected;
    if (onLinkEnded) onLinkEnded(handle);
}

void HelperRas::currentStatusEx(int handle) {
    const HelperLink::Answer a = link_.call(QStringLiteral("GetLinkState"), {handle});
    state_ = a.ok() ? static_cast<std::uint16_t>(a.at(0).toUInt()) : kRasQueryFailed;
}

void HelperRas::disconnectEx(int handle, int waitMs, int pollMs) {
    const HelperLink::Answer a = link_.call(QStringLiteral("HangUp"), {handle, waitMs, pollMs},
                                            HelperLink::Wait::Change, waitMs);
    state_ = a.ok() ? static_cast<std::uint16_t>(a.at(0).toUInt()) : kRasQueryFailed;
}

int HelperRas::deletePhonebook() {
    const int code = codeAndStatus(QStringLiteral("DeleteEntry"), {entryName_});
    if (code == 0) entryName_.clear();
    return code;
}

Ras::Active HelperRas::getConnection() {
    const HelperLink::Answer a = link_.call(QStringLiteral("GetConnection"));
    if (!a.ok()) return {};
    return {a.at(0).toString(), a.at(1).toInt()};
}

std::optional<RasProjection> HelperRas::ipProjection(int handle) {
    const HelperLink::Answer a = link_.call(QStringLiteral("GetProjection"), {handle});
    if (!a.ok() || !a.at(0).toBool()) return std::nullopt;
    return RasProjection{a.at(1).toString(), a.at(2).toString(), a.at(3).toString()};
}

void HelperRas::watch(int /*slot*/, int handle) {
    watched_ = handle;
}

// The helper counts from the moment the link came up; a reset is a base kept here.
bool HelperRas::counters(std::uint64_t& tx, std::uint64_t& rx) {
    const HelperLink::Answer a = link_.call(QStringLiteral("GetCounters"), {watched_});
    if (!a.ok()) return false;
    tx = a.at(0).toULongLong();
    rx = a.at(1).toULongLong();
    if (baseOf_ != watched_) {
        baseOf_ = watched_;
        baseTx_ = baseRx_ = 0;
    }
    return true;
}

void HelperRas::refreshCounters() {
    xmited_ = rcved_ = 0;
    std::uint64_t tx = 0, rx = 0;
    if (!counters(tx, rx)) return;
    xmited_ = tx >= baseTx_ ? tx - baseTx_ : 0;
    rcved_ = rx >= baseRx_ ? rx - baseRx_ : 0;
}

void HelperRas::resetPerfStats() {
    xmited_ = rcved_ = 0;
    std::uint64_t tx = 0, rx = 0;
    if (!counters(tx, rx)) return;
    baseTx_ = tx;
    baseRx_ = rx;
}

}  // namespace zenrun
