#pragma once

#include <QString>
#include <memory>

class QEventLoop;

#include "lines/echosummary.h"
#include "platform/icmp.h"

namespace zenrun {

struct Platform;
struct InterfaceState;
struct LineState;
class MainWindow;
class SpeedTestDialog;
class UiMailbox;

// The single-line test behind `speedTestButton` (and the list's popup item and the dialog's retry):
// seven echo requests in a row to the line chosen in the line selector, each answer listed
// in the speed-test dialog by the line's name, and when the series ends its summary under
// them. The requests run on a helper thread while the window keeps handling events, so
// nothing freezes during the up to seven seconds.
class SingleTest {
public:
    static constexpr int kRequests = 7;
    static constexpr int kPayload = 32;
    static constexpr int kTtl = 64;
    static constexpr int kTimeoutMs = 1000;

    SingleTest(const InterfaceState& ui, const LineState& lines, Platform& platform,
               MainWindow& form, SpeedTestDialog& dialog);
    ~SingleTest();

    void onSpeedTestClicked();
    // The dialog's own handlers.
    void onShown();
    void onRetryClicked();
    // One answer (or time-out) of the dialog's echo client: one line in the list.
    void onEchoReply(int rttMs);

    bool running() const { return running_; }

private:
    EchoReply sendecho();

    const InterfaceState& ui_;
    const LineState& lines_;
    Platform& platform_;
    MainWindow& form_;
    SpeedTestDialog& dialog_;
    // The dialog's echo client: where and how long to wait.
    QString host_;
    int receiveTimeout_ = kTimeoutMs;
    bool running_ = false;
    EchoSummary summary_;                 // the series running or last run
    QEventLoop* waiting_ = nullptr;       // the loop waiting for the current request
    std::unique_ptr<UiMailbox> mailbox_;  // the helper thread's "done"
};

}  // namespace zenrun
