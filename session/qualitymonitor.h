#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "lines/echosummary.h"

namespace zenrun {

struct Platform;
struct LinkState;
class Timer;
class ProbePool;

// One second of the connection as the quality monitor saw it.
struct QualitySample {
    // Idle: no link and none being redialled. Up: the link carried traffic and was probed.
    // Down: the link dropped and a redial is under way (drawn as a band).
    enum Link : quint8 { Idle, Up, Down };
    // A round trip in ms, or what became of the echo instead.
    static constexpr qint16 kPending = -1;  // sent, neither answered nor timed out yet
    static constexpr qint16 kLost = -2;     // timed out
    static constexpr qint16 kUnsent = -3;   // nothing sent: no link, no address, or refused

    qint16 tunnel = kUnsent;  // to the link's far end, through the tunnel
    qint16 direct = kUnsent;  // to the line's server, outside the tunnel
    Link link = Idle;
};

enum class QualityPath { Tunnel, Direct };

// What one path came to over a stretch of time.
struct PathFigures {
    std::optional<int> last;  // the newest round trip that ended, if it was answered
    bool lastLost = false;    // the newest echo that ended was lost
    EchoSummary minute;       // the last 60 seconds
    EchoSummary tenMinutes;   // the whole ring
};

// While a link is up, one echo a second through the tunnel to the link's far end and one
// outside it to the line's server, through the platform's echo service with the batch speed
// test's request (payload, TTL, time-out). The last ten minutes are kept in a ring of fixed
// size, one entry a second whether or not a link is up, so hours of use never grow it.
// Nothing is sent while no link is up. Lives on the UI thread; answers arriving on the echo
// service's threads are handed over to it.
class QualityMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kSeconds = 600;
    static constexpr int kMinute = 60;
    static constexpr int kPeriodMs = 1000;

    QualityMonitor(const LinkState& link, Platform& platform, QObject* parent = nullptr);
    ~QualityMonitor() override;

    // The seconds recorded so far; the ring holds the last kSeconds of them.
    qint64 seconds() const { return seconds_; }
    // Second `second` (counted from the first); an idle one outside the ring.
    QualitySample sample(qint64 second) const;
    // The figures of a path over the ring's last minute and all of it.
    PathFigures figures(QualityPath path) const;
    // A link is up and probed now.
    bool linkUp() const { return lastLink_ == QualitySample::Up; }
    // The ring holds anything but idle seconds: there is something to show.
    bool hasData() const { return busySeconds_ > 0; }

    // The figures as text in the user's language, one line a path and span; empty when
    // there is nothing to show.
    QStringList figureLines(Language language) const;

    // One second: the link looked at, the echoes sent. Run by the monitor's own timer.
    void tick();

signals:
    // A second was recorded (with the answers that arrived since the last one): once a
    // second, so that what shows it repaints no more often.
    void updated();

private:
    struct Inbox;
    void send(QualityPath path, const QString& address, qint64 second);
    void settle(QualityPath path, qint64 second, qint16 value);
    void drain();
    QualitySample& slot(qint64 second) {
        return ring_[static_cast<std::size_t>(second % kSeconds)];
    }
    void put(qint64 second, const QualitySample& s);

    const LinkState& link_;
    Platform& platform_;
    std::unique_ptr<Timer> timer_;
    std::array<QualitySample, kSeconds> ring_{};
    qint64 seconds_ = 0;
    int busySeconds_ = 0;  // non-idle entries in the ring
    QualitySample::Link lastLink_ = QualitySample::Idle;
    bool wasUp_ = false;  // a link was up since the last idle second
    int peerHandle_ = 0;  // the link whose far end peer_ is
    QString peer_;
    std::shared_ptr<Inbox> inbox_;     // answers from other threads; outlives this when in flight
    std::unique_ptr<ProbePool> pool_;  // where the service cannot wait for requests itself
};

}  // namespace zenrun
