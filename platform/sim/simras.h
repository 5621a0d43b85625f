#pragma once

#include <QHash>
#include <QStringList>
#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/ras.h"

namespace zenrun {

// A dial-up service in memory. Dials follow scripts of timed states on the clock given (the
// virtual clock in tests, the real one in the demo); the driving API below scripts dials,
// failures, drops and traffic, and tells what the client did.
class SimRas : public Ras {
public:
    // One step of a dial: `afterMs` after the previous step, the dial notification `state`.
    struct Step {
        int afterMs = 0;
        std::uint16_t state = 0;
    };
    using Script = std::vector<Step>;
    // Opening, authenticating, then connected two seconds after the start.
    static Script connectsAfter(int ms = 2000);
    static Script failsWith(std::uint16_t code, int afterMs = 1500);
    static Script staysDialling();

    struct Stored {
        RasEntry entry;
        QString user;
        QString password;
        bool credentials = false;
    };
    struct Connection {
        QString entryName;
        QString server;
        QString user;
        QString password;
        std::uint16_t state = 0;
        bool up = false;
        bool ended = false;
        std::uint64_t sent = 0;
        std::uint64_t received = 0;
        RasProjection projection;
        // When the dial started, the link came up and the connection ended (null until
        // then), on the clock given; `dropped` when the link ended by itself (dropLink or a
        // script), not at a hang-up.
        QDateTime dialledAt;
        QDateTime upAt;
        QDateTime endedAt;
        bool dropped = false;
    };

    explicit SimRas(Clock& clock);
    ~SimRas() override;

    // Ras
    int putAllEntryProps(const QString& name) override;
    int putDialProps(const QString& name) override;
    int validateName(const QString& name) override;
    QString phoneNumberOf(const QString& name) override;
    int getDialParams() override;
    int connectEx(int& handle) override;
    int checkDialUp(bool l2tp) override;
    std::uint16_t connectState() const override { return state_.load(); }
    void currentStatusEx(int handle) override;
    void disconnectEx(int handle, int waitMs = 3000, int pollMs = 50) override;
    int deletePhonebook() override;
    Active getConnection() override;
    std::optional<RasProjection> ipProjection(int handle) override;
    void watch(int slot, int handle) override;
    void refreshCounters() override;
    void resetPerfStats() override;
    std::uint64_t bytesXmited() const override { return shownSent_; }
    std::uint64_t bytesRcved() const override { return shownReceived_; }

    // --- Driving API
    // The script of every later dial (default: connectsAfter(2000)), or of dials to one server.
    void setScript(Script script) { defaultScript_ = std::move(script); }
    void setScriptFor(const QString& server, Script script) {
        perServer_[server] = std::move(script);
    }
    // The next call of that operation fails with `code` (and `text` as the status text).
    void failNextPut(int code, const QString& text = {}) {
        failPut_ = code;
        failPutText_ = text;
    }
    void failNextDialProps(int code) { failDialProps_ = code; }
    void failNextGetDialParams(int code) { failGetParams_ = code; }
    void failNextConnect(int code, const QString& text, RasReason reason = RasReason::Unknown) {
        failConnect_ = code;
        failConnectText_ = text;
        failConnectReason_ = reason;
    }
    void failNextDelete(int code) { failDelete_ = code; }
    // What this system lacks for dialling (kernel PPP, a program): every later checkDialUp()
    // and connectEx() fails with 633, `why` and `reason`, until cleared with an empty `why`.
    void setMissing(RasReason reason, const QString& why) {
        missingReason_ = reason;
        missingWhy_ = why;
    }
    // Moves a dial to `state` now, as a notification would.
    void notify(int handle, std::uint16_t state);
    // The link ends by itself: later queries fail, onLinkEnded runs.
    void dropLink(int handle);
    // A link that does not end at hang-up (the poll then runs out its time).
    void setHangUpIgnored(bool ignored) { hangUpIgnored_ = ignored; }
    // Traffic on a connection (added to its counts).
    void addTraffic(int handle, std::uint64_t sent, std::uint64_t received);
    void setTraffic(int handle, std::uint64_t sent, std::uint64_t received);
    // Grows the counters of every link that is up, each `everyMs` (the demo's traffic).
    void growTraffic(int everyMs);

    const std::map<QString, Stored>& phonebook() const { return phonebook_; }
    const Connection* connection(int handle) const;
    // Every connection record, by handle (the ended ones too, until forgetEnded()).
    const std::map<int, Connection>& connections() const { return connections_; }
    // Forgets the ended connections, so that a long run keeps only the live ones; their
    // handles then answer as ended ones do. Not from a dial's own step.
    void forgetEnded();
    int lastHandle() const { return nextHandle_ - 1; }
    // Every operation called, in order ("putAllEntryProps 1211...", "connectEx", "hangUp 3"...).
    const QStringList& calls() const { return calls_; }
    void clearCalls() { calls_ = QStringList(); }  // with its room: a long run clears often
    // The entry as written by the last putAllEntryProps.
    const RasEntry& lastWritten() const { return lastWritten_; }
    int watchedSlot() const { return watchedSlot_; }
    int watchedHandle() const { return watchedHandle_; }

private:
    void schedule(int handle, std::size_t index);
    void applyStep(int handle, std::size_t index);
    Script scriptFor(const QString& server) const;

    Clock& clock_;
    std::atomic<std::uint16_t> state_{0};
    std::map<QString, Stored> phonebook_;
    std::map<int, Connection> connections_;
    std::map<int, std::unique_ptr<Timer>> stepTimers_;
    std::map<int, Script> scripts_;
    std::map<int, std::size_t> nextStep_;
    int nextHandle_ = 1;
    int dialHandle_ = 0;  // the dial whose notifications reach connectState()
    Script defaultScript_ = connectsAfter();
    QHash<QString, Script> perServer_;
    QString failPutText_;
    int failPut_ = 0, failDialProps_ = 0, failGetParams_ = 0, failConnect_ = 0, failDelete_ = 0;
    QString failConnectText_;
    RasReason failConnectReason_ = RasReason::Unknown;
    RasReason missingReason_ = RasReason::Unknown;
    QString missingWhy_;
    bool hangUpIgnored_ = false;
    QStringList calls_;
    RasEntry lastWritten_;
    int watchedSlot_ = 0;
    int watchedHandle_ = 0;
    int baseHandle_ = 0;  // the link resetPerfStats zeroed
    std::uint64_t baseSent_ = 0, baseReceived_ = 0;
    std::uint64_t shownSent_ = 0, shownReceived_ = 0;
    std::unique_ptr<Timer> trafficTimer_;
};

}  // namespace zenrun
