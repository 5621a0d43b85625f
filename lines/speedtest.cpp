#include "lines/speedtest.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <iterator>

#include "core/langtext.h"
#include "core/state/interface.h"
#include "core/state/linestate.h"
#include "lines/linemodel.h"
#include "lines/lineorder.h"
#include "lines/lineview.h"
#include "lines/pacing.h"
#include "lines/probepool.h"
#include "lines/uimailbox.h"
#include "platform/icmp.h"
#include "platform/platform.h"
#include "ui/mainwindow.h"

namespace zenrun {

namespace {
const QString kNoPool = QStringLiteral("PNA/PNA");
// How much of a late wake-up the next step absorbs.
constexpr std::chrono::milliseconds kSlack{5};
}  // namespace

SpeedTest::SpeedTest(const InterfaceState& ui, LineState& lines, Platform& platform,
                     MainWindow& form, LineView& view)
    : QObject(nullptr),
      ui_(ui),
      lines_(lines),
      platform_(platform),
      form_(form),
      view_(view),
      mailbox_(std::make_unique<UiMailbox>()),
      pool_(std::make_unique<ProbePool>(kMinWorkers, kMaxWorkers)),
      collect_(new QTimer(this)) {
    form_.poolStatusLabel->setText(kNoPool);
    collect_->setInterval(kBatchMs);
    connect(collect_, &QTimer::timeout, this, &SpeedTest::collect);
}

SpeedTest::~SpeedTest() {
    lines_.pinging = false;
    {
        std::lock_guard lock(mu_);
        quit_ = true;
    }
    cv_.notify_all();
    if (sweep_.joinable()) sweep_.join();
    dropQueued();
    {
        // The probes in flight end within their time-out; their callbacks reach this object.
        std::unique_lock lock(flightMu_);
        flightCv_.wait(lock, [this] { return inFlight_ == 0; });
    }
    pool_.reset();     // waits for the probes in flight
    mailbox_.reset();  // their results go nowhere
}

QString SpeedTest::startCaption() const {
    return langtext(ui_.language, QStringLiteral("Bat Speed"), QStringLiteral("批量测速"));
}

QString SpeedTest::stopCaption() const {
    return langtext(ui_.language, QStringLiteral("Pause Speed"), QStringLiteral("暂停测速"));
}

QString SpeedTest::failuretext() const {
    return langtext(ui_.language, QStringLiteral("Unknown"), QStringLiteral("禁ping"));
}

int SpeedTest::queued() const {
    std::lock_guard lock(flightMu_);
    return loopUsed_ ? static_cast<int>(waiting_.size()) : pool_->queued();
}

int SpeedTest::workers() const {
    std::lock_guard lock(flightMu_);
    return loopUsed_ ? slots_ : pool_->workers();
}

void SpeedTest::onBatchSpeedTestClicked() {
    if (form_.lineCombo->currentText().trimmed().isEmpty()) {
        form_.lineCombo->setFocus();
        return;
    }
    if (running_) {
        running_ = false;
        lines_.pinging = false;
        form_.batchSpeedTestButton->setText(startCaption());
        view_.sort();
        pool_->clear();
        dropQueued();
        collect_->stop();
        wakeSweep();
        form_.sweepRefreshTimer->setEnabled(false);
        return;
    }
    view_.setSort(kColDelay, Qt::AscendingOrder);
    view_.sort();
    ++generation_;
    running_ = true;
    lines_.pinging = true;
    startSweep();
    collect_->start();
    form_.batchSpeedTestButton->setText(stopCaption());
    form_.sweepRefreshTimer->setEnabled(true);
}

void SpeedTest::stop() {
    running_ = false;
    lines_.pinging = false;
    form_.batchSpeedTestButton->setText(startCaption());
    pool_->clear();
    dropQueued();
    collect_->stop();
    wakeSweep();
    form_.sweepRefreshTimer->setEnabled(false);
}

void SpeedTest::wakeSweep() {
    {
        std::lock_guard lock(mu_);  // the sweep must not miss the change between check and wait
    }
    cv_.notify_all();
}

void SpeedTest::onSweepRefreshTick() {
    view_.sort();
    showpoolstatus();
}

void SpeedTest::showpoolstatus() {
    form_.poolStatusLabel->setText(QString::number(pool_->queued()) + QLatin1Char('/') +
                                   QString::number(pool_->workers()));
}

// One sweep thread at a time. A start while the previous sweep is still ending is not
// lost: that sweep sees `pinging` again before it ends and carries on with the new test.
void SpeedTest::startSweep() {
    std::lock_guard lock(mu_);
    if (sweepRunning_) return;
    if (sweep_.joinable()) sweep_.join();  // it has left its loop; only its return remains
    sweepRunning_ = true;
    sweep_ = std::thread([this] { runSweep(); });
}

bool SpeedTest::sweeping() const {
    return lines_.pinging && !quit_;
}

void SpeedTest::runSweep() {
    using namespace std::chrono;
    for (bool first = true;; first = false) {
        std::vector<LineNode> pass = takePass(first);
        std::size_t next = 0;
        const auto step = milliseconds(kStepMs);
        auto due = steady_clock::now() + step;
        for (;;) {
            {
                std::unique_lock lock(mu_);
                cv_.wait_until(lock, due, [this] { return !sweeping(); });
                if (!sweeping()) break;
            }
            if (next < pass.size()) {
                // A record's address is set when the list is read and never changes after.
                Task task{pass[next], pass[next]->ip, generation_.load(), era_.load()};
                ++next;
                dispatch(std::move(task));
            }
            if (next >= pass.size()) {
                pass = takePass(false);
                next = 0;
            }
            // One request per step whatever the probes do: never more than 20 a second.
            due = nextdue(due, step, steady_clock::now(), kSlack);
        }
        mailbox_->post([this] { form_.poolStatusLabel->setText(kNoPool); });
        std::lock_guard lock(mu_);
        if (sweeping()) continue;  // started again while this sweep was ending
        sweepRunning_ = false;
        return;
    }
}

// The lines are read on the UI thread, which owns the list; the sweep waits for them.
std::vector<LineNode> SpeedTest::takePass(bool first) {
    {
        std::lock_guard lock(mu_);
        passReady_ = false;
    }
    mailbox_->post([this, first] { publishPass(!first); });
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return passReady_ || !sweeping(); });
    if (!passReady_) return {};
    passReady_ = false;
    return std::move(pass_);
}

void SpeedTest::publishPass(bool resort) {
    if (resort) {
        collect();  // the pass's last results go into the order too
        view_.sort();
        showpoolstatus();
    }
    std::vector<LineNode> pass = view_.lines();
    {
        std::lock_guard lock(mu_);
        pass_ = std::move(pass);
        passReady_ = true;
    }
    cv_.notify_all();
}

void SpeedTest::processTask(const Task& task) {
    if (!lines_.pinging) return;  // the test ended while the task waited
    const auto sent = std::chrono::steady_clock::now();
    keepResult(task, platform_.icmp->echo(task.ip, kPayload, kTtl, kTimeoutMs), sent);
}

void SpeedTest::dispatch(Task task) {
    if (noLoop_) {
        pool_->add([this, task = std::move(task)] { processTask(task); });
        return;
    }
    {
        std::lock_guard lock(flightMu_);
        if (inFlight_ >= kMaxWorkers) {
            waiting_.push_back(std::move(task));
            return;
        }
        ++inFlight_;
    }
    sendProbe(std::move(task));
}

// Runs on the sweep thread, or on the echo loop when a queued probe follows one that ended.
void SpeedTest::sendProbe(Task task) {
    if (lines_.pinging) {
        {
            // A pool would have kept at least kMinWorkers threads and grown by one per busy
            // worker: the status shows the same count.
            std::lock_guard lock(flightMu_);
            loopUsed_ = true;
            slots_ = std::max({slots_, kMinWorkers, inFlight_});
        }
        const Task& t = task;
        const auto sent = std::chrono::steady_clock::now();
        if (platform_.icmp->startEcho(
                t.ip, kPayload, kTtl, kTimeoutMs,
                [this, task, sent](const EchoReply& reply) { received(task, reply, sent); }))
            return;
        // No loop in this service: from now on each probe waits on a worker of the pool.
        noLoop_ = true;
        {
            std::lock_guard lock(flightMu_);
            loopUsed_ = false;
        }
        pool_->add([this, task = std::move(task)] { processTask(task); });
    }
    probeEnded();
}

void SpeedTest::received(const Task& task, const EchoReply& reply,
                         std::chrono::steady_clock::time_point sent) {
    if (lines_.pinging) keepResult(task, reply, sent);
    probeEnded();
}

void SpeedTest::probeEnded() {
    std::unique_lock lock(flightMu_);
    if (!waiting_.empty() && lines_.pinging) {
        Task next = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        sendProbe(std::move(next));  // takes over this probe's place
        return;
    }
    --inFlight_;
    flightCv_.notify_all();
}

void SpeedTest::dropQueued() {
    std::lock_guard lock(flightMu_);
    waiting_.clear();
}

void SpeedTest::keepResult(const Task& task, const EchoReply& reply,
                           std::chrono::steady_clock::time_point sent) {
    if (!lines_.pinging) return;
    // An echo that failed on its own (an unusable address) leaves the line as it was. One
    // that could not be sent because the service sending it is out of reach (reason given)
    // is as silent as a line that never answers, and says so no sooner.
    if (reply.status == EchoReply::Failed && reply.reason.isEmpty()) return;
    const auto due = reply.status == EchoReply::Failed
                         ? sent + std::chrono::milliseconds(kTimeoutMs)
                         : std::chrono::steady_clock::time_point{};
    std::lock_guard lock(resultsMu_);
    results_.push_back({task, reply.status == EchoReply::Answered, reply.rttMs, due});
}

void SpeedTest::collect() {
    std::vector<Result> batch;
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(resultsMu_);
        const auto later = std::stable_partition(results_.begin(), results_.end(),
                                                 [now](const Result& r) { return r.due <= now; });
        batch.assign(std::make_move_iterator(results_.begin()), std::make_move_iterator(later));
        results_.erase(results_.begin(), later);
    }
    if (batch.empty()) return;
    for (const Result& r : batch) takeResult(r.task, r.answered, r.rttMs);
    view_.model().flushChanges();
}

void SpeedTest::takeResult(const Task& task, bool answered, int rttMs) {
    if (!lines_.pinging || task.generation != generation_) return;
    const bool stale = task.era != era_;
    if (answered)
        view_.model().setDelay(task.line, QString::number(rttMs * 9 / 10), false, stale);
    else
        view_.model().setDelay(task.line, failuretext(), true, stale);
}

void SpeedTest::markStale() {
    ++era_;
    view_.model().markStale();
}

}  // namespace zenrun
