#include "session/qualitymonitor.h"

#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "core/langtext.h"
#include "core/state/linkstate.h"
#include "lines/probepool.h"
#include "lines/speedtest.h"
#include "lines/uimailbox.h"
#include "platform/clock.h"
#include "platform/icmp.h"
#include "platform/platform.h"
#include "platform/ras.h"

namespace zenrun {

// Answers ended on the echo service's threads, waiting for the UI thread. Shared with the
// requests in flight, so that one ending after the monitor is gone finds it still there.
struct QualityMonitor::Inbox {
    struct Answer {
        QualityPath path;
        qint64 second;
        qint16 value;
    };
    std::mutex mu;
    std::vector<Answer> answers;
    UiMailbox* mailbox = nullptr;  // null once the monitor is gone
    QualityMonitor* owner = nullptr;
    // The owner's thread, told apart without asking Qt: a worker that asked would be given
    // a thread object of its own, which would live as long as the worker.
    std::thread::id ownerThread = std::this_thread::get_id();
    bool posted = false;
};

namespace {

qint16 valueOf(const EchoReply& reply) {
    switch (reply.status) {
        case EchoReply::Answered:
            return static_cast<qint16>(std::min(reply.rttMs, 32767));
        case EchoReply::NoAnswer:
            return QualitySample::kLost;
        case EchoReply::Failed:
            break;
    }
    return QualitySample::kUnsent;
}

EchoReply replyOf(qint16 value) {
    EchoReply r;
    r.status = value >= 0 ? EchoReply::Answered : EchoReply::NoAnswer;
    r.rttMs = value >= 0 ? value : 0;
    return r;
}

QString spanText(Language language, const EchoSummary& s) {
    if (s.sent() == 0)
        return langtext(language, QStringLiteral("no echoes"), QStringLiteral("无回显"));
    QString text = langtext(language, QStringLiteral("loss %1%"), QStringLiteral("丢包 %1%"))
                       .arg(s.lossPercent());
    if (s.received() > 0)
        text += langtext(language, QStringLiteral(", %1/%2/%3 ms"), QStringLiteral("，%1/%2/%3 ms"))
                    .arg(*s.minimum())
                    .arg(EchoSummary::ms(*s.average()))
                    .arg(*s.maximum());
    if (const auto j = s.jitter())
        text += langtext(language, QStringLiteral(", jitter %1 ms"), QStringLiteral("，抖动 %1 ms"))
                    .arg(EchoSummary::ms(*j));
    return text;
}

}  // namespace

QualityMonitor::QualityMonitor(const LinkState& link, Platform& platform, QObject* parent)
    : QObject(parent),
      link_(link),
      platform_(platform),
      timer_(platform.clock->createTimer(kPeriodMs)),
      inbox_(std::make_shared<Inbox>()) {
    inbox_->mailbox = new UiMailbox(this);
    inbox_->owner = this;
    timer_->setHandler([this] { tick(); });
    timer_->setEnabled(true);
}

QualityMonitor::~QualityMonitor() {
    timer_->setEnabled(false);
    {
        std::lock_guard lock(inbox_->mu);
        inbox_->mailbox = nullptr;
        inbox_->owner = nullptr;
    }
    pool_.reset();  // waits for the requests its workers hold
}

QualitySample QualityMonitor::sample(qint64 second) const {
    if (second < 0 || second >= seconds_ || second < seconds_ - kSeconds) return {};
    return ring_[static_cast<std::size_t>(second % kSeconds)];
}

void QualityMonitor::put(qint64 second, const QualitySample& s) {
    QualitySample& old = slot(second);
    if (second >= kSeconds && old.link != QualitySample::Idle) --busySeconds_;
    if (s.link != QualitySample::Idle) ++busySeconds_;
    old = s;
}

void QualityMonitor::tick() {
    const qint64 second = seconds_++;
    Ras* ras = platform_.ras.get();
    const bool up = ras && link_.connected && ras->connectState() == kRasConnected;
    QualitySample s;
    if (up) {
        s.link = QualitySample::Up;
        wasUp_ = true;
        // The far end is asked once a link: the projection does not change while it is up.
        if (peerHandle_ != link_.handle) {
            const auto projection = ras->ipProjection(link_.handle);
            peer_ = projection ? projection->serverAddress : QString();
            peerHandle_ = projection ? link_.handle : 0;
        }
    } else if (wasUp_ && (link_.connected || link_.handle != 0)) {
        s.link = QualitySample::Down;  // dropped; the redial has not brought it back yet
    } else {
        wasUp_ = false;
        peerHandle_ = 0;
    }
    lastLink_ = s.link;
    put(second, s);
    if (up) {
        if (!peer_.isEmpty()) send(QualityPath::Tunnel, peer_, second);
        if (!link_.serverIp.isEmpty()) send(QualityPath::Direct, link_.serverIp, second);
    }
    emit updated();
}

void QualityMonitor::send(QualityPath path, const QString& address, qint64 second) {
    QualitySample& s = slot(second);
    (path == QualityPath::Tunnel ? s.tunnel : s.direct) = QualitySample::kPending;
    std::shared_ptr<Inbox> inbox = inbox_;
    auto done = [inbox, path, second](const EchoReply& reply) {
        std::lock_guard lock(inbox->mu);
        if (!inbox->owner) return;
        if (std::this_thread::get_id() == inbox->ownerThread) {
            inbox->owner->settle(path, second, valueOf(reply));
            return;
        }
        inbox->answers.push_back({path, second, valueOf(reply)});
        if (inbox->posted) return;
        inbox->posted = true;
        inbox->mailbox->post([owner = inbox->owner] { owner->drain(); });
    };
    Icmp& icmp = *platform_.icmp;
    if (!pool_ &&
        icmp.startEcho(address, SpeedTest::kPayload, SpeedTest::kTtl, SpeedTest::kTimeoutMs, done))
        return;
    // A service without a loop of its own: each request waits on a worker. Two a second
    // that may each wait four seconds: ten workers never queue. All ten from the start, so
    // how many threads the client runs does not depend on how busy the machine was.
    if (!pool_) pool_ = std::make_unique<ProbePool>(10, 10);
    pool_->add([&icmp, address, done] {
        done(icmp.echo(address, SpeedTest::kPayload, SpeedTest::kTtl, SpeedTest::kTimeoutMs));
    });
}

void QualityMonitor::drain() {
    std::vector<Inbox::Answer> answers;
    {
        std::lock_guard lock(inbox_->mu);
        answers.swap(inbox_->answers);
        inbox_->posted = false;
    }
    for (const Inbox::Answer& a : answers) settle(a.path, a.second, a.value);
}

void QualityMonitor::settle(QualityPath path, qint64 second, qint16 value) {
    if (second < seconds_ - kSeconds) return;  // its second has left the ring
    QualitySample& s = slot(second);
    (path == QualityPath::Tunnel ? s.tunnel : s.direct) = value;
}

PathFigures QualityMonitor::figures(QualityPath path) const {
    PathFigures f;
    bool lastSeen = false;
    const qint64 first = std::max<qint64>(0, seconds_ - kSeconds);
    for (qint64 sec = first; sec < seconds_; ++sec) {
        const QualitySample& s = ring_[static_cast<std::size_t>(sec % kSeconds)];
        const qint16 v = path == QualityPath::Tunnel ? s.tunnel : s.direct;
        if (v == QualitySample::kPending || v == QualitySample::kUnsent) continue;
        const EchoReply r = replyOf(v);
        f.tenMinutes.add(r);
        if (sec >= seconds_ - kMinute) f.minute.add(r);
        lastSeen = true;
        f.lastLost = v == QualitySample::kLost;
        f.last = f.lastLost ? std::nullopt : std::optional<int>(v);
    }
    if (!lastSeen) f.last.reset();
    return f;
}

QStringList QualityMonitor::figureLines(Language language) const {
    if (!hasData()) return {};
    QStringList out;
    for (const QualityPath path : {QualityPath::Tunnel, QualityPath::Direct}) {
        const PathFigures f = figures(path);
        const QString name =
            path == QualityPath::Tunnel
                ? langtext(language, QStringLiteral("Through the tunnel"), QStringLiteral("隧道内"))
                : langtext(language, QStringLiteral("Direct"), QStringLiteral("直连"));
        QString last;
        if (f.last)
            last = langtext(language, QStringLiteral("last %1 ms"), QStringLiteral("最近 %1 ms"))
                       .arg(*f.last);
        else if (f.lastLost)
            last = langtext(language, QStringLiteral("last lost"), QStringLiteral("最近一次丢失"));
        else
            last = langtext(language, QStringLiteral("no answer yet"), QStringLiteral("尚无应答"));
        out << langtext(language, QStringLiteral("%1: %2"), QStringLiteral("%1：%2"))
                   .arg(name, last);
        out << langtext(language, QStringLiteral("  1 min: %1"), QStringLiteral("  1 分钟：%1"))
                   .arg(spanText(language, f.minute));
        out << langtext(language, QStringLiteral("  10 min: %1"), QStringLiteral("  10 分钟：%1"))
                   .arg(spanText(language, f.tenMinutes));
    }
    return out;
}

}  // namespace zenrun
