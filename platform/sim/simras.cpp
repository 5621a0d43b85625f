/*
 * Simulates the dial-up service: a phonebook of entries with stored credentials, and connections
 * that step through a script of timed states on the injected clock. connectEx creates a
 * connection, picks its script by server address and gives the handle a timer of its own. schedule
 * and applyStep walk that script, notify records each state and fires onStateChanged, and a
 * scripted disconnect or a hang-up ends the link. A failure set through the driving API fires once
 * and then resets to success. Traffic counters grow per connection and are shown relative to the
 * base taken by resetPerfStats.
 */
#include "platform/sim/simras.h"

namespace zenrun {

namespace {
// Dial steps as the notifications number them.
constexpr std::uint16_t kOpenPort = 0;
constexpr std::uint16_t kConnectDevice = 2;
constexpr std::uint16_t kAuthenticate = 6;
}  // namespace

SimRas::Script SimRas::connectsAfter(int ms) {
    // ms is split so the two delays add up exactly: connectsAfter(2001) waits 1000 ms to
    // authenticate and 1001 more to connect.
    return {{0, kOpenPort}, {ms / 2, kAuthenticate}, {ms - ms / 2, kRasConnected}};
}
SimRas::Script SimRas::failsWith(std::uint16_t code, int afterMs) {
    // The code becomes the connection's state, and notify ends the dial when isDialError accepts
    // it.
    return {{0, kOpenPort}, {afterMs, code}};
}
SimRas::Script SimRas::staysDialling() {
    // No step follows, so the link stays on connecting the device until it is hung up.
    return {{0, kOpenPort}, {500, kConnectDevice}};
}

SimRas::SimRas(Clock& clock) : clock_(clock) {}
SimRas::~SimRas() = default;

int SimRas::putAllEntryProps(const QString& name) {
    calls_ << QStringLiteral("putAllEntryProps ") + name;
    // std::exchange makes the failure one-shot, so the next call behaves normally; the failure
    // text, when set, is used up the same way.
    if (const int code = std::exchange(failPut_, 0)) {
        if (!failPutText_.isEmpty()) statusStr_ = std::exchange(failPutText_, QString());
        return code;
    }
    if (name.isEmpty()) return rascode::kInvalidName;
    // Writes the staged entry_ while leaving the stored credentials as they were, and keeps a copy
    // in lastWritten_.
    phonebook_[name].entry = entry_;
    lastWritten_ = entry_;
    return 0;
}

int SimRas::putDialProps(const QString& name) {
    calls_ << QStringLiteral("putDialProps ") + name;
    if (const int code = std::exchange(failDialProps_, 0)) return code;
    auto it = phonebook_.find(name);
    if (it == phonebook_.end()) return rascode::kCannotFindPhonebookEntry;
    it->second.user = dialUser_;
    it->second.password = dialPassword_;
    it->second.credentials = true;
    return 0;
}

int SimRas::validateName(const QString& name) {
    if (name.isEmpty()) return rascode::kInvalidName;
    return phonebook_.count(name) ? rascode::kAlreadyExists : 0;
}

QString SimRas::phoneNumberOf(const QString& name) {
    auto it = phonebook_.find(name);
    return it == phonebook_.end() ? QString() : it->second.entry.phoneNumber;
}

int SimRas::getDialParams() {
    calls_ << QStringLiteral("getDialParams ") + entryName_;
    if (const int code = std::exchange(failGetParams_, 0)) {
        statusStr_ = QStringLiteral("The dial parameters could not be read.");
        statusReason_ = RasReason::EntryMissing;
        return code;
    }
    auto it = phonebook_.find(entryName_);
    if (it == phonebook_.end()) {
        statusStr_ = QStringLiteral("The phonebook entry does not exist.");
        statusReason_ = RasReason::EntryMissing;
        return rascode::kCannotFindPhonebookEntry;
    }
    // connectEx gives these to the next connection, so credentials appear on a link only if
    // getDialParams ran before it.
    paramUser_ = it->second.user;
    paramPassword_ = it->second.password;
    return 0;
}

int SimRas::connectEx(int& handle) {
    calls_ << QStringLiteral("connectEx ") + entryName_;
    if (const int code = std::exchange(failConnect_, 0)) {
        statusStr_ = failConnectText_;
        statusReason_ = failConnectReason_;
        return code;
    }
    // A missing dial-up component fails every dial with the same status that checkDialUp reports.
    if (!missingWhy_.isEmpty()) {
        statusStr_ = missingWhy_;
        statusReason_ = missingReason_;
        return rascode::kPortNotAvailable;
    }
    auto it = phonebook_.find(entryName_);
    if (it == phonebook_.end()) {
        statusStr_ = QStringLiteral("The phonebook entry does not exist.");
        statusReason_ = RasReason::EntryMissing;
        return rascode::kCannotFindPhonebookEntry;
    }
    // Handles only increase, so a handle's timer, script and step index stay its own until
    // forgetEnded.
    handle = nextHandle_++;
    Connection c;
    c.entryName = entryName_;
    c.server = it->second.entry.phoneNumber;
    c.user = paramUser_;
    c.password = paramPassword_;
    c.dialledAt = clock_.now();
    connections_[handle] = c;
    scripts_[handle] = scriptFor(c.server);
    nextStep_[handle] = 0;
    dialHandle_ = handle;
    state_ = kOpenPort;
    // schedule sets the interval for each step; the handler disables the timer first so a step
    // fires once, then applies the step stored in nextStep_.
    auto timer = clock_.createTimer(1);
    const int h = handle;
    timer->setHandler([this, h] {
        stepTimers_[h]->setEnabled(false);
        applyStep(h, nextStep_[h]);
    });
    stepTimers_[handle] = std::move(timer);
    // Steps due at once, such as the opening step of each script built above, are applied before
    // connectEx returns, so onStateChanged can fire inside this call.
    schedule(handle, 0);
    return 0;
}

int SimRas::checkDialUp(bool l2tp) {
    calls_ << (l2tp ? QStringLiteral("checkDialUp l2tp") : QStringLiteral("checkDialUp pptp"));
    if (missingWhy_.isEmpty()) return 0;
    statusStr_ = missingWhy_;
    statusReason_ = missingReason_;
    return rascode::kPortNotAvailable;
}

SimRas::Script SimRas::scriptFor(const QString& server) const {
    auto it = perServer_.find(server);
    return it == perServer_.end() ? defaultScript_ : *it;
}

// Waits for step `index` of the dial's script on the clock, or applies it at once when it is
// due at once.
void SimRas::schedule(int handle, std::size_t index) {
    Timer& timer = *stepTimers_[handle];
    timer.setEnabled(false);
    const Script& script = scripts_[handle];
    const Connection* c = connection(handle);
    // Stops on a link that has ended (hung up, dropped or failed) or when the script runs out,
    // leaving the timer disabled.
    if (!c || c->ended || index >= script.size()) return;
    // A run of zero-delay steps is applied in one go through applyStep's recursion.
    if (script[index].afterMs <= 0) {
        applyStep(handle, index);
        return;
    }
    nextStep_[handle] = index;
    timer.setInterval(script[index].afterMs);
    timer.setEnabled(true);
}

void SimRas::applyStep(int handle, std::size_t index) {
    notify(handle, scripts_[handle][index].state);
    schedule(handle, index + 1);
}

void SimRas::notify(int handle, std::uint16_t state) {
    auto it = connections_.find(handle);
    if (it == connections_.end() || it->second.ended) return;
    // A scripted disconnect takes the drop path, so onLinkEnded also fires for a link that was up.
    if (state == kRasDisconnected) {
        dropLink(handle);
        return;
    }
    Connection& c = it->second;
    c.state = state;
    if (state == kRasConnected && !c.up) {
        c.up = true;
        c.upAt = clock_.now();
        c.projection.clientAddress = QStringLiteral("10.8.0.%1").arg(handle % 250 + 2);
        c.projection.serverAddress = QStringLiteral("10.8.0.1");
        c.projection.interfaceName = QStringLiteral("ppp0");
    }
    // An error state ends the dial, and schedule then stops at the next step.
    if (isDialError(state)) {
        c.ended = true;
        c.endedAt = clock_.now();
    }
    if (handle == dialHandle_) state_ = state;
    if (onStateChanged) onStateChanged(handle, state, QString());
}

void SimRas::dropLink(int handle) {
    auto it = connections_.find(handle);
    if (it == connections_.end() || it->second.ended) return;
    const bool wasUp = it->second.up;
    it->second.ended = true;
    it->second.endedAt = clock_.now();
    it->second.dropped = true;
    it->second.up = false;
    it->second.state = kRasDisconnected;
    if (auto t = stepTimers_.find(handle); t != stepTimers_.end()) t->second->setEnabled(false);
    if (handle == dialHandle_) state_ = kRasDisconnected;
    calls_ << QStringLiteral("dropped %1").arg(handle);
    if (onStateChanged) onStateChanged(handle, kRasDisconnected, QString());
    // onLinkEnded fires only for a link that had come up; a dial dropped before connecting reports
    // only the state change.
    if (wasUp && onLinkEnded) onLinkEnded(handle);
}

void SimRas::currentStatusEx(int handle) {
    auto it = connections_.find(handle);
    // Handle 0 and ended connections read as a failed query, which also ends disconnectEx's wait.
    if (handle == 0 || it == connections_.end() || it->second.ended)
        state_ = kRasQueryFailed;
    else
        state_ = it->second.state;
}

void SimRas::disconnectEx(int handle, int waitMs, int pollMs) {
    calls_ << QStringLiteral("hangUp %1").arg(handle);
    auto it = connections_.find(handle);
    // With hang-up ignored the link stays as it was, so the loop below polls until waitMs has
    // passed.
    if (it != connections_.end() && !hangUpIgnored_) {
        if (!it->second.ended) it->second.endedAt = clock_.now();
        it->second.ended = true;
        it->second.up = false;
        it->second.state = kRasDisconnected;
        if (auto t = stepTimers_.find(handle); t != stepTimers_.end()) t->second->setEnabled(false);
    }
    // Polls on the clock: with waitMs 3000 and pollMs 500, an ignored hang-up is checked seven
    // times, at 0 through 3000 ms.
    for (int waited = 0;; waited += pollMs) {
        currentStatusEx(handle);
        const std::uint16_t s = state_.load();
        if (s == kRasDisconnected || s == kRasQueryFailed || waited >= waitMs) break;
        clock_.waitms(pollMs);
    }
}

int SimRas::deletePhonebook() {
    calls_ << QStringLiteral("deletePhonebook ") + entryName_;
    if (const int code = std::exchange(failDelete_, 0)) return code;
    if (phonebook_.erase(entryName_) == 0) return rascode::kCannotFindPhonebookEntry;
    entryName_.clear();
    return 0;
}

Ras::Active SimRas::getConnection() {
    for (const auto& [handle, c] : connections_)
        if (!c.ended) return {c.entryName, handle};
    return {};
}

std::optional<RasProjection> SimRas::ipProjection(int handle) {
    const Connection* c = connection(handle);
    if (!c || !c->up || c->ended) return std::nullopt;
    return c->projection;
}

void SimRas::watch(int slot, int handle) {
    watchedSlot_ = slot;
    watchedHandle_ = handle;
}

void SimRas::refreshCounters() {
    const Connection* c = connection(watchedHandle_);
    if (!c || c->ended) return;  // the counts of the last refresh stay
    // The base from resetPerfStats applies only to the link that was watched then; any other link
    // shows its full totals.
    const bool sameLink = baseHandle_ == watchedHandle_;
    shownSent_ = c->sent - (sameLink ? baseSent_ : 0);
    shownReceived_ = c->received - (sameLink ? baseReceived_ : 0);
}

void SimRas::resetPerfStats() {
    const Connection* c = connection(watchedHandle_);
    // The base is the watched link's current totals, or 0 when the handle is unknown.
    baseHandle_ = watchedHandle_;
    baseSent_ = c ? c->sent : 0;
    baseReceived_ = c ? c->received : 0;
    shownSent_ = shownReceived_ = 0;
}

void SimRas::forgetEnded() {
    // Drops ended connections together with their timers, scripts and step indexes; nextHandle_
    // keeps counting.
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (!it->second.ended) {
            ++it;
            continue;
        }
        const int handle = it->first;
        stepTimers_.erase(handle);
        scripts_.erase(handle);
        nextStep_.erase(handle);
        it = connections_.erase(it);
    }
}

const SimRas::Connection* SimRas::connection(int handle) const {
    auto it = connections_.find(handle);
    return it == connections_.end() ? nullptr : &it->second;
}

void SimRas::addTraffic(int handle, std::uint64_t sent, std::uint64_t received) {
    auto it = connections_.find(handle);
    if (it == connections_.end()) return;
    it->second.sent += sent;
    it->second.received += received;
}

void SimRas::setTraffic(int handle, std::uint64_t sent, std::uint64_t received) {
    auto it = connections_.find(handle);
    if (it == connections_.end()) return;
    it->second.sent = sent;
    it->second.received = received;
}

void SimRas::growTraffic(int everyMs) {
    // Replaces any earlier traffic timer; only links that are up and not ended grow.
    trafficTimer_ = clock_.createTimer(everyMs);
    trafficTimer_->setHandler([this] {
        for (auto& [handle, c] : connections_) {
            if (!c.up || c.ended) continue;
            // A game's pattern: small steady uploads, larger bursty downloads.
            c.sent += 1800 + (c.sent / 7) % 900;
            c.received += 9000 + (c.received / 3) % 24000;
        }
    });
    trafficTimer_->setEnabled(true);
}

}  // namespace zenrun
