#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "platform/icmp.h"

namespace zenrun {

// Echo answers from a table: each address answers after its round trip, or never. Unknown
// addresses answer nothing. Safe to call from many threads, like the real service.
class SimIcmp : public Icmp {
public:
    struct Request {
        QString address;
        int payloadBytes;
        int ttl;
        int timeoutMs;
    };

    EchoReply echo(const QString& address, int payloadBytes, int ttl, int timeoutMs) override;
    // Only with setLoop(true). An answer ends the request at once, on the caller's thread; a
    // held one ends on the thread that releases it. Real time does not apply.
    bool startEcho(const QString& address, int payloadBytes, int ttl, int timeoutMs,
                   std::function<void(const EchoReply&)> done) override;

    // Driving API.
    void setRtt(const QString& address, int rttMs);  // answers in rttMs
    void setSilent(const QString& address);          // never answers
    void setUnusable(const QString& address);        // the request cannot be sent
    // Every request fails at once with this reason, as when the service that sends them
    // cannot be reached (an empty reason: the table again).
    void setUnreachable(const QString& reason);
    // The next requests to `address` answer in these round trips, one each, in order (a
    // negative one never answers); after the last, the address answers as set above.
    void script(const QString& address, const QList<int>& rttsMs);
    // With real time on, a request takes as long as its answer (or its time-out) would; off
    // (the default, for tests) it returns at once with the same result.
    void setRealTime(bool on);
    // Whether requests() keeps each request (on by default, for tests); the demo, which runs
    // for hours, keeps none.
    void setRecording(bool on);
    // Whether requests may be started without a waiting thread (startEcho), as the Linux
    // socket allows; off by default.
    void setLoop(bool on);
    // Requests to a held address wait until release() (or releaseAll()), whatever the time.
    void hold(const QString& address);
    void release(const QString& address);
    void releaseAll();
    QList<Request> requests() const;
    int waiting() const;  // requests held right now

private:
    struct Started {
        QString address;
        int timeoutMs;
        std::function<void(const EchoReply&)> done;
    };
    // The reply to a request now (mu_ held): from the script, else the table.
    int nextRtt(const QString& address);
    // The answer set for an address (mu_ held): IPv4 addresses by number, which a list of
    // thousands of lines holds in a fraction of the room their texts would take.
    int tableRtt(const QString& address) const;
    void setTableRtt(const QString& address, int rtt);
    static EchoReply reply(int rtt, int timeoutMs);
    void endReleased();

    mutable std::mutex mu_;
    bool loop_ = false;
    std::vector<Started> started_;  // held started requests
    std::condition_variable cv_;
    QHash<quint32, int> rtt4_;  // -1 silent, -2 unusable
    QHash<QString, int> rtt_;   // the other addresses
    QHash<QString, QList<int>> scripts_;
    std::set<QString> held_;
    QList<Request> requests_;
    QString unreachable_;
    bool realTime_ = false;
    bool recording_ = true;
    int waiting_ = 0;
};

}  // namespace zenrun
