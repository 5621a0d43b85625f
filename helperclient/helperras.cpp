#include "helperclient/helperras.h"

#include <QDBusServiceWatcher>

#include "helper1proxy.h"
#include "helperapi/helperwire.h"
#include "helperlinkproxy.h"
#include "helperclient/helperlink.h"

namespace zenrun {

using namespace helperbus;

namespace {
RasReason reasonOf(int r) {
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

// What a client reads of an entry that is not there: as the dial-up service words it.
QString noEntry(const QString& name) {
    return QStringLiteral("there is no dial-up entry \"%1\"").arg(name.left(64));
}
}  // namespace

HelperRas::HelperRas(const HelperLink& link)
    : link_(link),
      helperWatch_(std::make_unique<QDBusServiceWatcher>(
          QString::fromLatin1(kService), link.connection(),
          QDBusServiceWatcher::WatchForUnregistration)) {
    connect(helperWatch_.get(), &QDBusServiceWatcher::serviceUnregistered, this,
            &HelperRas::helperGone);
}

HelperRas::~HelperRas() = default;

void HelperRas::follow(int handle) {
    Link& l = links_.at(handle);
    l.proxy = new HelperLinkProxy(QString::fromLatin1(kService), l.path, link_.connection(), this);
    connect(l.proxy, &HelperLinkProxy::StateChanged, this,
            [this, handle](ushort state, const QString& reason) {
                stateChanged(handle, state, reason);
            });
    connect(l.proxy, &HelperLinkProxy::Up, this,
            [this, handle](const QVariantMap& projection) { up(handle, projection); });
    connect(l.proxy, &HelperLinkProxy::Ended, this,
            [this, handle](ushort state, const QString&) { ended(handle, state); });
}

// Later, not now: this may run in one of the proxy's own signals.
void HelperRas::unfollow(Link& l) {
    if (l.proxy) std::exchange(l.proxy, nullptr)->deleteLater();
}

// The helper is not there, the system said no, or the helper would not take a value: the
// text is already in the user's language; a refused value is a value the dial cannot carry.
int HelperRas::failed(const HelperLink::Answer& a) {
    statusStr_ = a.text;
    statusReason_ = a.problem == HelperLink::Problem::Refused ? RasReason::RefusedValue
                                                              : RasReason::Unknown;
    return codeFor(a.problem);
}

// Kept here until its credentials come: the helper gets the whole entry at once.
int HelperRas::putAllEntryProps(const QString& name) {
    entries_[name] = entry_;
    return 0;
}

// The helper writes the entry with its credentials and dials it. A refusal or an entry that
// cannot be written is this call's failure; a dial that cannot start is connectEx's, which
// follows at once.
int HelperRas::putDialProps(const QString& name) {
    const auto entry = entries_.find(name);
    if (entry == entries_.end()) {
        statusStr_ = noEntry(name);
        statusReason_ = RasReason::EntryMissing;
        return rascode::kCannotFindPhonebookEntry;
    }
    dialled_ = 0;
    dialCode_ = 0;
    // Links that are over answer as links never known do: they need not be kept.
    for (auto it = links_.begin(); it != links_.end();) {
        if (!it->second.over) {
            ++it;
            continue;
        }
        unfollow(it->second);
        it = links_.erase(it);
    }
    const int handle = ++nextHandle_;
    const QString path = linkPath(name);
    // Followed before it is asked for: a signal may come before the answer.
    links_[handle] = Link{path, name, 0, false, std::nullopt, nullptr};
    follow(handle);
    const QVariantMap request = toRequest({name, entry->second, dialUser_, dialPassword_});
    dialPassword_.clear();
    const HelperLink::Answer a = link_.change(QStringLiteral("Connect"), {request});
    // The wait served other events: the link may be gone from the list meanwhile.
    const auto drop = [&] {
        if (const auto it = links_.find(handle); it != links_.end()) {
            unfollow(it->second);
            links_.erase(it);
        }
    };
    if (!a.ok()) {
        // A Connect given up on may have gone through: the link stays known until a hang-up
        // finds it or not.
        if (a.problem != HelperLink::Problem::Cancelled) drop();
        return failed(a);
    }
    const auto d = a.value<Dialled>();
    if (d.code != 0) {
        drop();
        dialCode_ = d.code;
        statusStr_ = d.status;
        statusReason_ = reasonOf(d.reason);
        return 0;
    }
    dialled_ = handle;
    return 0;
}

int HelperRas::validateName(const QString& name) {
    if (name.isEmpty()) return rascode::kInvalidName;
    return entries_.count(name) ? rascode::kAlreadyExists : 0;
}

QString HelperRas::phoneNumberOf(const QString& name) {
    const auto it = entries_.find(name);
    return it == entries_.end() ? QString() : it->second.phoneNumber;
}

// The password is the helper's now: only the user name is known here.
int HelperRas::getDialParams() {
    if (!entries_.count(entryName_)) {
        statusStr_ = noEntry(entryName_);
        statusReason_ = RasReason::EntryMissing;
        return rascode::kCannotFindPhonebookEntry;
    }
    paramUser_ = dialUser_;
    paramPassword_.clear();
    return 0;
}

int HelperRas::connectEx(int& handle) {
    if (dialCode_ != 0) return std::exchange(dialCode_, 0);
    const auto it = links_.find(dialled_);
    if (dialled_ == 0 || it == links_.end() || it->second.entry != entryName_) {
        statusStr_ = noEntry(entryName_);
        statusReason_ = RasReason::EntryMissing;
        return rascode::kCannotFindPhonebookEntry;
    }
    handle = std::exchange(dialled_, 0);
    latest_ = handle;
    state_ = it->second.state;  // the port is being opened; the signals take it from here
    return 0;
}

// A read: the helper looks at its own kernel and programs, which are the ones that dial.
int HelperRas::checkDialUp(bool l2tp) {
    const HelperLink::Answer a =
        link_.call([&](Helper1Proxy& h) { return h.CheckDialUp(l2tp); });
    if (!a.ok()) return failed(a);
    const auto d = a.value<DialAnswer>();
    if (d.code != 0) {
        statusStr_ = d.status;
        statusReason_ = reasonOf(d.reason);
    }
    return d.code;
}

void HelperRas::stateChanged(int handle, ushort state, const QString& reason) {
    const auto it = links_.find(handle);
    if (it == links_.end()) return;
    Link& l = it->second;
    l.state = state;
    // A link that dropped still says so by Ended, next; a dial that failed has said all.
    if (state == kRasDisconnected || isDialError(state)) l.over = true;
    if (isDialError(state)) unfollow(l);
    if (handle != latest_) return;
    if (isDialError(state)) {
        statusStr_ = reason;
        statusReason_ = RasReason::Unknown;
    }
    state_ = state;
}

void HelperRas::up(int handle, const QVariantMap& projection) {
    if (const auto it = links_.find(handle); it != links_.end())
        it->second.projection = fromProjection(projection);
}

void HelperRas::ended(int handle, ushort state) {
    const auto it = links_.find(handle);
    if (it == links_.end()) return;
    Link& l = it->second;
    l.over = true;
    l.state = state;
    unfollow(l);
    if (handle == latest_) state_ = kRasDisconnected;
    if (onLinkEnded) onLinkEnded(handle);
}

// The helper's links ended with it (its next start hangs up what it left).
void HelperRas::helperGone() {
    for (auto& [handle, l] : links_) {
        unfollow(l);
        l.over = true;
    }
}

void HelperRas::currentStatusEx(int handle) {
    const auto it = links_.find(handle);
    state_ = it == links_.end() || it->second.over ? kRasQueryFailed : it->second.state;
}

void HelperRas::disconnectEx(int handle, int waitMs, int /*pollMs*/) {
    const auto it = links_.find(handle);
    if (it == links_.end() || it->second.over) {
        state_ = kRasQueryFailed;
        return;
    }
    const QDBusObjectPath path(it->second.path);
    const HelperLink::Answer a =
        link_.change(QStringLiteral("Disconnect"), {QVariant::fromValue(path)}, waitMs);
    state_ = a.ok() ? a.value<ushort>() : kRasQueryFailed;
    // Hung up, or not the helper's (any more): either way not a link to follow.
    if (state_ == kRasDisconnected || state_ == kRasQueryFailed) {
        if (const auto l = links_.find(handle); l != links_.end()) {
            unfollow(l->second);
            l->second.over = true;
        }
    }
}

int HelperRas::deletePhonebook() {
    if (entries_.erase(entryName_) == 0) {
        statusStr_ = noEntry(entryName_);
        statusReason_ = RasReason::EntryMissing;
        return rascode::kCannotFindPhonebookEntry;
    }
    entryName_.clear();
    return 0;
}

Ras::Active HelperRas::getConnection() {
    for (const auto& [handle, l] : links_)
        if (!l.over) return {l.entry, handle};
    return {};
}

std::optional<RasProjection> HelperRas::ipProjection(int handle) {
    const auto it = links_.find(handle);
    if (it == links_.end() || it->second.over || it->second.state != kRasConnected)
        return std::nullopt;
    return it->second.projection;
}

void HelperRas::watch(int /*slot*/, int handle) {
    watched_ = handle;
}

// The helper counts from the moment the link came up; a reset is a base kept here. A link
// that is not there counts nothing.
bool HelperRas::counters(std::uint64_t& tx, std::uint64_t& rx) {
    tx = rx = 0;
    const auto it = links_.find(watched_);
    if (it != links_.end() && !it->second.over) {
        const QDBusObjectPath path(it->second.path);
        const HelperLink::Answer a =
            link_.call([&](Helper1Proxy& h) { return h.GetCounters(path); });
        if (!a.ok()) return false;
        const auto c = a.value<LinkCounters>();
        tx = c.sent;
        rx = c.received;
    }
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
