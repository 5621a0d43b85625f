// The dial-up part of the helper's bus object: a connect writes the entry with its
// credentials, dials and follows the link. Each entry and link belongs to the client that
// asked for it; only that client hears of the link, counts it or hangs it up.

#include <QTimer>

#include "helper/helperservice.h"

namespace zenrun {

using namespace helperbus;

namespace {
constexpr int kHangUpWaitMs = 3000;
constexpr int kHangUpPollMs = 50;
}  // namespace

DialAnswer HelperService::answer(int code) const {
    if (code == 0) return {};
    return {code, h_.ras->statusStr(), static_cast<int>(h_.ras->statusReason())};
}

bool HelperService::ownsEntry(const QString& client, const QString& name) const {
    const auto it = record_.clients().find(client);
    return it != record_.clients().end() && it->second.entries.count(name) != 0;
}

int HelperService::linkOf(const QString& client, const QDBusObjectPath& link) const {
    const auto it = record_.clients().find(client);
    if (it == record_.clients().end()) return 0;
    for (const auto& [handle, entry] : it->second.links)
        if (linkPath(entry) == link.path()) return handle;
    return 0;
}

std::pair<QString, QString> HelperService::ownerOf(int handle) const {
    for (const auto& [client, c] : record_.clients())
        if (const auto it = c.links.find(handle); it != c.links.end()) return {client, it->second};
    return {};
}

void HelperService::emitLink(const QString& client, const QString& entry, const QString& name,
                             const QList<QVariant>& args) {
    QDBusMessage signal = QDBusMessage::createTargetedSignal(
        client, linkPath(entry), QString::fromLatin1(kLinkInterface), name);
    signal.setArguments(args);
    bus_.send(signal);
}

void HelperService::removeEntry(ClientChanges& c, const QString& name) {
    if (!c.entries.count(name)) return;
    h_.ras->setEntryName(name);
    if (h_.ras->deletePhonebook() == 0) c.entries.erase(name);
}

void HelperService::linkState(int handle, std::uint16_t state, const QString& reason) {
    const auto [client, entry] = ownerOf(handle);
    if (client.isEmpty()) return;
    if (state == kRasConnected) {
        const auto p = h_.ras->ipProjection(handle);
        emitLink(client, entry, QStringLiteral("Up"),
                 {p ? toProjection(*p) : QVariantMap()});
    }
    emitLink(client, entry, QStringLiteral("StateChanged"),
             {QVariant::fromValue(static_cast<ushort>(state)), reason});
    // The entry holds the password: once the link is up, nothing needs it; a dial that failed
    // is over, and its owner hears of it now. Queued, so the dial-up service finishes the step
    // that told us first.
    const bool failed = isDialError(state);
    if (state == kRasConnected || failed)
        QTimer::singleShot(0, this, [this, client = client, entry = entry, handle, failed] {
            if (!record_.has(client)) return;
            ClientChanges& c = record_.of(client);
            if (failed) c.links.erase(handle);
            removeEntry(c, entry);
            armIdleExit();
        });
}

void HelperService::linkEnded(int handle) {
    const auto [client, entry] = ownerOf(handle);
    if (client.isEmpty()) return;
    emitLink(client, entry, QStringLiteral("Ended"),
             {QVariant::fromValue(static_cast<ushort>(kRasDisconnected)), QString()});
    ClientChanges& c = record_.of(client);
    c.links.erase(handle);
    removeEntry(c, entry);
    armIdleExit();
}

DialAnswer HelperService::CheckDialUp(bool l2tp) {
    caller();
    return answer(h_.ras->checkDialUp(l2tp));
}

Dialled HelperService::Connect(const QVariantMap& request) {
    const QString who = caller();
    QString why;
    const std::optional<ConnectRequest> r = fromRequest(request, why);
    if (r) why = guard::entry(r->name, r->entry);
    if (why.isEmpty()) why = guard::credentials(r->user, r->password);
    if (!why.isEmpty()) {
        refuse(kInvalidArgument, why);
        return {};
    }
    // Each entry name has one link object: an entry of that name, or its link, is another
    // client's (never replaced nor followed) or this one's still (dialled already).
    QString dialledBy;
    for (const auto& [client, c] : record_.clients())
        for (const auto& [handle, entry] : c.links)
            if (entry == r->name) dialledBy = client;
    if ((!dialledBy.isEmpty() && dialledBy != who) ||
        (h_.ras->validateName(r->name) == rascode::kAlreadyExists && !ownsEntry(who, r->name))) {
        refuse(kInvalidArgument, QStringLiteral("the entry belongs to another client"));
        return {};
    }
    if (dialledBy == who) {
        refuse(kInvalidArgument, QStringLiteral("that entry is dialled already"));
        return {};
    }
    authorized(kActionConnect, [this, r = *r](const QDBusMessage& call) {
        ClientChanges& c = record_.of(call.service());
        h_.ras->entry() = r.entry;
        int code = h_.ras->putAllEntryProps(r.name);
        if (code == 0) {
            c.entries.insert(r.name);
            h_.ras->setDialCredentials(r.user, r.password);
            code = h_.ras->putDialProps(r.name);
            h_.ras->setDialCredentials({}, {});
        }
        // An entry that cannot be written is the caller's failure to write it.
        if (code != 0) {
            const QString status = h_.ras->statusStr();
            removeEntry(c, r.name);
            return refusal(call, kFailed, status);
        }
        h_.ras->setEntryName(r.name);
        code = h_.ras->getDialParams();
        int handle = 0;
        if (code == 0) code = h_.ras->connectEx(handle);
        if (code != 0) {
            // Nothing was started: the entry and its password go at once.
            const DialAnswer failed = answer(code);
            removeEntry(c, r.name);
            return call.createReply(QVariant::fromValue(
                Dialled{QDBusObjectPath(QStringLiteral("/")), failed.code, failed.status,
                        failed.reason}));
        }
        c.links[handle] = r.name;
        armIdleExit();
        return call.createReply(
            QVariant::fromValue(Dialled{QDBusObjectPath(linkPath(r.name)), 0, {}, 0}));
    });
    return {};
}

ushort HelperService::Disconnect(const QDBusObjectPath& link) {
    const int handle = linkOf(caller(), link);
    if (handle == 0) {
        refuse(kInvalidArgument, QStringLiteral("no such link of this client"));
        return 0;
    }
    authorized(kActionConnect, [this, handle](const QDBusMessage& call) {
        h_.ras->disconnectEx(handle, kHangUpWaitMs, kHangUpPollMs);
        const std::uint16_t state = h_.ras->connectState();
        // The wait serves other calls and notices: the caller may have left meanwhile, and what
        // it had is undone and forgotten. Its record is not made anew.
        if (record_.has(call.service())) {
            ClientChanges& c = record_.of(call.service());
            if (const auto it = c.links.find(handle); it != c.links.end()) {
                const QString entry = it->second;
                if (state == kRasDisconnected || state == kRasQueryFailed) c.links.erase(it);
                removeEntry(c, entry);
            }
        }
        armIdleExit();
        return call.createReply(QVariant::fromValue(static_cast<ushort>(state)));
    });
    return 0;
}

LinkCounters HelperService::GetCounters(const QDBusObjectPath& link) {
    const int handle = linkOf(caller(), link);
    if (handle == 0) {
        refuse(kInvalidArgument, QStringLiteral("no such link of this client"));
        return {};
    }
    h_.ras->watch(0, handle);
    h_.ras->refreshCounters();
    return {h_.ras->bytesXmited(), h_.ras->bytesRcved()};
}

}  // namespace zenrun
