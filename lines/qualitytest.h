#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/linerecord.h"
#include "lines/echosummary.h"

namespace zenrun {

struct Platform;
struct InterfaceState;
struct LinkState;
struct EchoReply;
class LineView;
class ProbePool;
class QualityTestForm;
class UiMailbox;

// Lines chosen by loss: twenty echoes to each of a few lines, sent in turn at the batch speed
// test's pace and within its limits (one request every 50 ms, at most 40 in flight, 4 s
// time-out). Each line's answers are summed up as the single test sums them up; the list
// shows their loss and jitter, and the form recommends the line with the lowest loss, then
// jitter, then delay, saying why. One click makes it the chosen line.
class QualityTest : public QObject {
    Q_OBJECT
public:
    static constexpr int kEchoes = 20;
    static constexpr int kLines = 5;

    struct Result {
        LineNode line;
        EchoSummary summary;
    };

    QualityTest(const InterfaceState& ui, const LinkState& link, Platform& platform,
                QualityTestForm& form, LineView& view);
    // Ends a running test and waits for the requests in flight.
    ~QualityTest() override;

    // The lines a test takes now: the five with the shortest measured delay in the list's
    // current area, and the line the user picked in the list when it is not among them.
    std::vector<LineNode> candidates() const;
    // Shows the form and tests the candidates.
    void open();
    void start(std::vector<LineNode> lines);
    void stop();
    bool running() const { return running_; }

    const std::vector<Result>& results() const { return results_; }
    // The index in results() of the line recommended, -1 while none is.
    int recommended() const { return recommended_; }
    // Why, in the user's language; empty without a recommendation.
    QString reason() const;
    // Makes the recommended line the chosen one; a connected user is asked first.
    void useRecommended();

signals:
    void finished();

private:
    struct Sent {
        std::size_t line;
        int index;
        std::uint64_t generation;
    };
    void send();
    void request(const Sent& s, const QString& ip);
    void answered(const Sent& s, const EchoReply& reply);
    void collect();
    void finish();
    void showRows();
    void retranslate();

    const InterfaceState& ui_;
    const LinkState& link_;
    Platform& platform_;
    QualityTestForm& form_;
    LineView& view_;
    std::unique_ptr<UiMailbox> mailbox_;
    std::unique_ptr<ProbePool> pool_;
    bool running_ = false;
    std::vector<Result> results_;
    int recommended_ = -1;

    // The sender thread and what it shares, under mu_.
    std::mutex mu_;
    std::condition_variable cv_;
    std::thread sender_;
    std::vector<QString> ips_;
    std::vector<std::vector<int>> rtts_;  // [line][echo]: ms, -1 lost, -2 waiting
    int inFlight_ = 0;
    int ended_ = 0;
    bool quit_ = false;
    bool posted_ = false;
    std::atomic<bool> noLoop_{false};
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace zenrun
