// The dial-up part of the helper's bus object: phonebook entries, dials and links. Each entry
// and link belongs to the client that made it; no other client may read, dial, hang up or
// delete it.

#include "helper/helperservice.h"

namespace zenrun {

using namespace helperbus;

namespace {
constexpr int kAlreadyExists = 183;

// What a client reads of an entry that is not its own: the same as of one that is not there.
QString noEntry(const QString& name) {
    return QStringLiteral("there is no dial-up entry \"%1\"").arg(name.left(64));
}
}  // namespace

QDBusMessage HelperService::coded(const QDBusMessage& call, int code) const {
    if (code == 0) return call.createReply({0, QString(), static_cast<int>(RasReason::Unknown)});
    return call.createReply(
        {code, h_.ras->statusStr(), static_cast<int>(h_.ras->statusReason())});
}

bool HelperService::ownsEntry(const QString& client, const QString& name) const {
    const auto it = record_.clients().find(client);
    return it != record_.clients().end() && it->second.entries.count(name) != 0;
}

bool HelperService::ownsLink(const QString& client, int handle) const {
    const auto it = record_.clients().find(client);
    return it != record_.clients().end() && it->second.links.count(handle) != 0;
}

int HelperService::WriteEntry(const QString& name, const RasEntry& entry, QString& status,
                              int& reason) {
    reason = 0;
    const QString who = caller();
    if (QString why = guard::entry(name, entry); !why.isEmpty()) {
        refuse(kInvalidArgument, why);
        return 0;
    }
    // Replacing keeps an entry's stored credentials: only its own writer may replace it.
    if (h_.ras->validateName(name) == kAlreadyExists && !ownsEntry(who, name)) {
        refuse(kInvalidArgument, QStringLiteral("the entry belongs to another client"));
        return 0;
    }
    authorized(kActionConnect, [this, name, entry](const QDBusMessage& call) {
        h_.ras->entry() = entry;
        const int code = h_.ras->putAllEntryProps(name);
        if (code == 0) record_.of(call.service()).entries.insert(name);
        return coded(call, code);
    });
    status.clear();
    reason = 0;
    return 0;
}

int HelperService::SetEntryCredentials(const QString& name, const QString& user,
                                       const QString& password, QString& status, int& reason) {
    reason = 0;
    const QString who = caller();
    QString why = guard::entryName(name);
    if (why.isEmpty()) why = guard::credentials(user, password);
    if (why.isEmpty() && !ownsEntry(who, name)) why = QStringLiteral("no such entry of this client");
    if (!why.isEmpty()) {
        refuse(kInvalidArgument, why);
        return 0;
    }
    authorized(kActionConnect, [this, name, user, password](const QDBusMessage& call) {
        h_.ras->setDialCredentials(user, password);
        const int code = h_.ras->putDialProps(name);
        h_.ras->setDialCredentials({}, {});
        return coded(call, code);
    });
    status.clear();
    reason = 0;
    return 0;
}

int HelperService::GetEntryNameStatus(const QString& name) {
    caller();
    if (!guard::entryName(name).isEmpty()) return rascode::kInvalidName;
    return h_.ras->validateName(name);
}

QString HelperService::GetEntryServer(const QString& name) {
    if (!ownsEntry(caller(), name)) return {};
    return h_.ras->phoneNumberOf(name);
}

int HelperService::GetDialParams(const QString& name, QString& user, QString& password,
                                 QString& status, int& reason) {
    reason = static_cast<int>(RasReason::EntryMissing);
    // The credentials are the writer's alone.
    if (!ownsEntry(caller(), name)) {
        status = noEntry(name);
        return rascode::kCannotFindPhonebookEntry;
    }
    h_.ras->setEntryName(name);
    const int code = h_.ras->getDialParams();
    if (code != 0) {
        status = h_.ras->statusStr();
        reason = static_cast<int>(h_.ras->statusReason());
        return code;
    }
    reason = 0;
    user = h_.ras->dialUser();
    password = h_.ras->dialPassword();
    return 0;
}

int HelperService::Dial(const QString& name, int& handle, QString& status, int& reason) {
    handle = 0;
    reason = 0;
    if (!ownsEntry(caller(), name)) {
        refuse(kInvalidArgument, QStringLiteral("no such entry of this client"));
        return 0;
    }
    authorized(kActionConnect, [this, name](const QDBusMessage& call) {
        h_.ras->setEntryName(name);
        int code = h_.ras->getDialParams();
        int h = 0;
        if (code == 0) code = h_.ras->connectEx(h);
        if (code == 0) {
            record_.of(call.service()).links[h] = name;
            armIdleExit();
        }
        if (code == 0) return call.createReply({0, h, QString(), 0});
        return call.createReply({code, 0, h_.ras->statusStr(),
                                 static_cast<int>(h_.ras->statusReason())});
    });
    status.clear();
    reason = 0;
    return 0;
}

int HelperService::CheckDialUp(bool l2tp, QString& status, int& reason) {
    caller();
    const int code = h_.ras->checkDialUp(l2tp);
    status = code == 0 ? QString() : h_.ras->statusStr();
    reason = code == 0 ? 0 : static_cast<int>(h_.ras->statusReason());
    return code;
}

ushort HelperService::GetLinkState(int handle) {
    if (!ownsLink(caller(), handle)) return kRasQueryFailed;
    h_.ras->currentStatusEx(handle);
    return h_.ras->connectState();
}

ushort HelperService::HangUp(int handle, int waitMs, int pollMs) {
    if (!ownsLink(caller(), handle)) {
        refuse(kInvalidArgument, QStringLiteral("no such link of this client"));
        return 0;
    }
    waitMs = std::clamp(waitMs, 0, 10000);
    pollMs = std::clamp(pollMs, 10, 1000);
    authorized(kActionConnect, [this, handle, waitMs, pollMs](const QDBusMessage& call) {
        h_.ras->disconnectEx(handle, waitMs, pollMs);
        const std::uint16_t state = h_.ras->connectState();
        if (state == kRasDisconnected || state == kRasQueryFailed) {
            // The wait serves other calls and notices: the caller may have left meanwhile, and
            // what it had is undone and forgotten. Its record is not made anew.
            if (record_.has(call.service())) record_.of(call.service()).links.erase(handle);
            armIdleExit();
        }
        return call.createReply(QVariant::fromValue(static_cast<ushort>(state)));
    });
    return 0;
}

int HelperService::DeleteEntry(const QString& name, QString& status, int& reason) {
    reason = static_cast<int>(RasReason::EntryMissing);
    if (!ownsEntry(caller(), name)) {
        status = noEntry(name);
        return rascode::kCannotFindPhonebookEntry;
    }
    authorized(kActionConnect, [this, name](const QDBusMessage& call) {
        h_.ras->setEntryName(name);
        const int code = h_.ras->deletePhonebook();
        if (code == 0) record_.of(call.service()).entries.erase(name);
        return coded(call, code);
    });
    status.clear();
    reason = 0;
    return 0;
}

QString HelperService::GetConnection(int& handle) {
    handle = 0;
    const QString who = caller();
    for (const auto& [h, entry] : record_.of(who).links) {
        h_.ras->currentStatusEx(h);
        if (h_.ras->connectState() != kRasQueryFailed) {
            handle = h;
            return entry;
        }
    }
    return {};
}

bool HelperService::GetProjection(int handle, QString& client, QString& server,
                                  QString& interfaceName) {
    if (!ownsLink(caller(), handle)) return false;
    const auto p = h_.ras->ipProjection(handle);
    if (!p) return false;
    client = p->clientAddress;
    server = p->serverAddress;
    interfaceName = p->interfaceName;
    return true;
}

qulonglong HelperService::GetCounters(int handle, qulonglong& received) {
    received = 0;
    if (!ownsLink(caller(), handle)) return 0;
    h_.ras->watch(0, handle);
    h_.ras->refreshCounters();
    received = h_.ras->bytesRcved();
    return h_.ras->bytesXmited();
}

}  // namespace zenrun
