#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/linerecord.h"

namespace zenrun {

struct Platform;
struct InterfaceState;
struct LineState;
class MainWindow;
class LineView;
class ProbePool;
struct EchoReply;
class UiMailbox;

// The batch speed test behind `batchSpeedTestButton`: a sweep thread issues one probe of the listed
// lines every 50 ms, pass after pass, while `pinging` holds; each answer becomes the line's delay
// (90 % of the round trip), each silence the failure text. At most 40 probes are in flight;
// the rest queue. Where the echo service can wait for many requests on one loop of its own
// (startEcho), the sweep thread sends and that loop ends each probe; otherwise each probe
// waits on a worker of the pool (`tp1`). Results reach the records on the UI thread only, in
// batches every 100 ms with one repaint each; the list is re-sorted every 2 s (`sweepRefreshTimer`)
// and after each pass, never per result.
class SpeedTest : public QObject {
    Q_OBJECT
public:
    // Echo request of a batch probe.
    static constexpr int kPayload = 56;
    static constexpr int kTtl = 64;
    static constexpr int kTimeoutMs = 4000;
    static constexpr int kStepMs = 50;  // one probe handed out per step
    static constexpr int kMinWorkers = 10;
    static constexpr int kMaxWorkers = 40;  // probes in flight at most
    static constexpr int kBatchMs = 100;    // results reach the list at most this often

    SpeedTest(const InterfaceState& ui, LineState& lines, Platform& platform, MainWindow& form,
              LineView& view);
    // Ends a running test and waits for the sweep and the probes in flight.
    ~SpeedTest() override;

    void onBatchSpeedTestClicked();
    void onSweepRefreshTick();
    void showpoolstatus();
    // Ends the test whether or not one runs: `pinging` false, the start caption, the sweep
    // asked to stop, `sweepRefreshTimer` off. No re-sort.
    void stop();
    // The computer slept or its network changed: every delay shown so far is greyed until its
    // line answers again, and so is one whose probe was sent before and answers after.
    void markStale();

    // Captions of `batchSpeedTestButton` in the current language.
    QString startCaption() const;
    QString stopCaption() const;
    // `delay` of a line that did not answer, in the current language.
    QString failuretext() const;

    int queued() const;
    int workers() const;

private:
    struct Task {
        LineNode line;
        QString ip;
        std::uint64_t generation;
        std::uint64_t era;  // of the network the probe was sent on
    };
    struct Result {
        Task task;
        bool answered;
        int rttMs;
        std::chrono::steady_clock::time_point due;  // not shown before
    };

    void startSweep();
    void runSweep();
    std::vector<LineNode> takePass(bool first);
    void publishPass(bool resort);
    void processTask(const Task& task);
    // The probe of a task: sent at once while fewer than kMaxWorkers are in flight, else queued.
    void dispatch(Task task);
    void sendProbe(Task task);
    void received(const Task& task, const EchoReply& reply,
                  std::chrono::steady_clock::time_point sent);
    void probeEnded();  // a probe sent by dispatch() ended: the next queued one goes
    void dropQueued();
    // Any thread: a result for the next batch. An echo that could not be sent counts as one
    // that was not answered, shown when its time-out would have ended it.
    void keepResult(const Task& task, const EchoReply& reply,
                    std::chrono::steady_clock::time_point sent);
    // UI thread: the results since the last batch into the records, one repaint.
    void collect();
    void takeResult(const Task& task, bool answered, int rttMs);
    bool sweeping() const;
    void wakeSweep();

    const InterfaceState& ui_;
    LineState& lines_;
    Platform& platform_;
    MainWindow& form_;
    LineView& view_;
    std::unique_ptr<UiMailbox> mailbox_;  // results and requests for the UI thread
    std::unique_ptr<ProbePool> pool_;
    QTimer* collect_;       // drains results_ every kBatchMs while a test runs
    bool running_ = false;  // started by the button and not yet paused or stopped

    // Probes on the echo service's loop.
    std::atomic<bool> noLoop_{false};  // the service has none: the pool waits instead
    mutable std::mutex flightMu_;
    std::condition_variable flightCv_;
    int inFlight_ = 0;
    int slots_ = 0;  // shown as the worker count: as many as a pool would have grown to
    std::deque<Task> waiting_;
    bool loopUsed_ = false;

    std::mutex resultsMu_;
    std::vector<Result> results_;

    // Which test a result belongs to: a result of a stopped test is dropped even when a new
    // test has started before it arrived.
    std::atomic<std::uint64_t> generation_{0};
    // Raised at each change of the network (markStale).
    std::atomic<std::uint64_t> era_{0};

    // Sweep thread and what it shares with the UI thread, all under mu_.
    std::mutex mu_;
    std::condition_variable cv_;
    std::thread sweep_;
    bool sweepRunning_ = false;
    bool quit_ = false;
    bool passReady_ = false;
    std::vector<LineNode> pass_;  // the lines of the next pass, in the list's order
};

}  // namespace zenrun
