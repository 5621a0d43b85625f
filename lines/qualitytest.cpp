/*
 * Measures a handful of lines with rounds of ICMP echoes and recommends the best of them. A sender
 * thread walks the lines in turn, one request per pacing step, and keeps inFlight_ under the batch
 * limit. Each reply arrives from the service's callback or a pool worker, is stored under mu_ in
 * rtts_, and wakes the UI thread through the mailbox. Once every echo has ended, the UI side
 * builds an EchoSummary per line, ranks the lines by loss, rounded jitter and average, and
 * explains the choice. A generation counter lets stop() and a new start() drop answers that arrive
 * late from an earlier run.
 */
#include "lines/qualitytest.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

#include "core/langtext.h"
#include "core/state/interface.h"
#include "core/state/linkstate.h"
#include "lines/linemodel.h"
#include "lines/lineorder.h"
#include "lines/lineview.h"
#include "lines/pacing.h"
#include "lines/probepool.h"
#include "lines/qualitytestform.h"
#include "lines/speedtest.h"
#include "lines/uimailbox.h"
#include "platform/dialogs.h"
#include "platform/icmp.h"
#include "platform/platform.h"

namespace zenrun {

namespace {
// These codes are stored in rtts_ in place of a round trip. All of them are negative, so finish()
// can tell them from any measured time, including 0 ms.
constexpr int kWaiting = -2;
constexpr int kLost = -1;
constexpr int kUnsent = -3;
// After a late wake-up, this lets the next deadline fall up to 5 ms short of a full step from now.
constexpr std::chrono::milliseconds kSlack{5};

// Jitter in whole milliseconds: a tenth more is noise, and must not outweigh the delay.
long jitterkey(const EchoSummary& s) {
    // A summary without jitter counts as zero. Example: 2.4 and 1.6 ms both become 2, so two lines
    // with equal loss are then compared by their average.
    return std::lround(s.jitter().value_or(0.0));
}

// The order of preference: less loss, then less jitter, then a shorter round trip.
auto rank(const EchoSummary& s) {
    // Tuples compare member by member, so lower loss always wins. A summary without an average
    // sorts after any measured one with the same loss and jitter key.
    return std::make_tuple(s.lossPercent(), jitterkey(s), s.average().value_or(1e9));
}
}  // namespace

QualityTest::QualityTest(const InterfaceState& ui, const LinkState& link, Platform& platform,
                         QualityTestForm& form, LineView& view)
    : QObject(nullptr),
      ui_(ui),
      link_(link),
      platform_(platform),
      form_(form),
      view_(view),
      mailbox_(std::make_unique<UiMailbox>()),
      pool_(std::make_unique<ProbePool>(SpeedTest::kMinWorkers, SpeedTest::kMaxWorkers)) {
    connect(form_.startButton, &QPushButton::clicked, this, [this] {
        if (running_)
            stop();
        else
            start(candidates());
    });
    connect(form_.useButton, &QPushButton::clicked, this, &QualityTest::useRecommended);
    retranslate();
}

QualityTest::~QualityTest() {
    stop();
    {
        // The requests in flight end within their time-out; their answers reach this object.
        std::unique_lock lock(mu_);
        // Each callback and pool task captures this and calls answered(), which decrements
        // inFlight_ even for a dropped generation. Waiting for zero keeps them from touching a
        // destroyed object.
        cv_.wait(lock, [this] { return inFlight_ == 0; });
    }
    pool_.reset();
    mailbox_.reset();
}

std::vector<LineNode> QualityTest::candidates() const {
    std::vector<LineNode> rows = view_.lines();
    // A stable sort keeps the list's order among equal delay keys. The first five lines stay, and
    // the focused line is appended when it fell outside them, so a test has at most six rows.
    std::stable_sort(rows.begin(), rows.end(), [](const LineNode& a, const LineNode& b) {
        return delaysortkey(a->delay) < delaysortkey(b->delay);
    });
    if (rows.size() > kLines) rows.resize(kLines);
    const LineNode picked = view_.focusedNode();
    if (picked && std::find(rows.begin(), rows.end(), picked) == rows.end()) rows.push_back(picked);
    return rows;
}

void QualityTest::open() {
    retranslate();
    form_.show();
    form_.raise();
    form_.activateWindow();
    // Opening the form while a test runs only brings it forward; otherwise a fresh test begins.
    if (!running_) start(candidates());
}

void QualityTest::start(std::vector<LineNode> lines) {
    // stop() joins any earlier sender and bumps the generation before the shared vectors are
    // rewritten, so no old thread reads ips_ or stores into rtts_ while they change.
    stop();
    results_.clear();
    recommended_ = -1;
    for (LineNode& line : lines) results_.push_back({std::move(line), {}});
    {
        std::lock_guard lock(mu_);
        ips_.clear();
        rtts_.clear();
        for (const Result& r : results_) {
            ips_.push_back(r.line->ip);
            rtts_.emplace_back(kEchoes, kWaiting);
        }
        ended_ = 0;
        quit_ = false;
    }
    // An empty candidate list starts no thread and leaves the form idle.
    running_ = !results_.empty();
    form_.useButton->setEnabled(false);
    form_.reasonLabel->clear();
    showRows();
    retranslate();
    if (running_) sender_ = std::thread([this] { send(); });
}

void QualityTest::stop() {
    {
        std::lock_guard lock(mu_);
        quit_ = true;
    }
    cv_.notify_all();
    if (sender_.joinable()) sender_.join();
    // After the join, no request can go out with the old number, and answered() ignores replies
    // whose Sent carries it.
    ++generation_;  // answers still in flight are dropped
    pool_->clear();
    if (running_) {
        running_ = false;
        retranslate();
    }
}

// Sender thread: the lines in turn, one request a step, never more than the batch test's
// limit in flight.
void QualityTest::send() {
    using namespace std::chrono;
    const auto step = milliseconds(SpeedTest::kStepMs);
    // The number is read once, before any request, so every Sent of this run carries the same
    // generation.
    const std::uint64_t generation = generation_;
    auto due = steady_clock::now();
    const std::size_t lines = ips_.size();
    // Echo i goes to every line before echo i+1, so each line's echoes are spread across whole
    // rounds instead of being sent back to back.
    for (int i = 0; i < kEchoes; ++i) {
        for (std::size_t line = 0; line < lines; ++line) {
            QString ip;
            {
                std::unique_lock lock(mu_);
                // The sender first sleeps until the deadline, then until a slot is free under the
                // limit. A stop wakes both waits through quit_.
                cv_.wait_until(lock, due, [this] { return quit_; });
                cv_.wait(lock, [this] { return quit_ || inFlight_ < SpeedTest::kMaxWorkers; });
                if (quit_) return;
                // The count is raised before the request goes out, so the limit also covers
                // answers that come back on another thread before request() returns.
                ++inFlight_;
                ip = ips_[line];
            }
            request({line, i, generation}, ip);
            // Example with a 50 ms step: a deadline of 50 and a request finished at 200 give
            // max(100, 245) = 245, so the lost time is not caught up with a burst.
            due = nextdue(due, step, steady_clock::now(), kSlack);
        }
    }
}

void QualityTest::request(const Sent& s, const QString& ip) {
    using S = SpeedTest;
    // The service's asynchronous echo is tried first. Once it refuses, noLoop_ routes this request
    // and every later one through the blocking call on a pool worker.
    if (!noLoop_ && platform_.icmp->startEcho(ip, S::kPayload, S::kTtl, S::kTimeoutMs,
                                              [this, s](const EchoReply& r) { answered(s, r); }))
        return;
    noLoop_ = true;  // no loop in this service: each request waits on a worker
    pool_->add([this, s, ip] {
        answered(s, platform_.icmp->echo(ip, S::kPayload, S::kTtl, S::kTimeoutMs));
    });
}

void QualityTest::answered(const Sent& s, const EchoReply& reply) {
    std::lock_guard lock(mu_);
    // The count drops for every answer, current or stale, because the sender's limit and the
    // destructor both count every request still out.
    --inFlight_;
    if (s.generation == generation_) {
        // Answered stores the time, NoAnswer counts as a loss, and any other status marks the echo
        // as unsent.
        rtts_[s.line][static_cast<std::size_t>(s.index)] =
            reply.status == EchoReply::Answered   ? reply.rttMs
            : reply.status == EchoReply::NoAnswer ? kLost
                                                  : kUnsent;
        ++ended_;
        // posted_ folds a burst of answers into one pending collect() on the UI thread. collect()
        // clears posted_ before reading ended_, so a later answer posts again.
        if (!posted_) {
            posted_ = true;
            mailbox_->post([this] { collect(); });
        }
    }
    cv_.notify_all();
}

void QualityTest::collect() {
    int ended = 0;
    {
        std::lock_guard lock(mu_);
        posted_ = false;
        ended = ended_;
    }
    if (!running_) return;
    const int total = static_cast<int>(results_.size()) * kEchoes;
    // Example: six lines give 120 echoes, and until all 120 have ended only the progress text
    // changes.
    if (ended < total) {
        form_.statusLabel->setText(langtext(ui_.language, QStringLiteral("%1 of %2 echoes done"),
                                            QStringLiteral("已完成 %1/%2 次回显"))
                                       .arg(ended)
                                       .arg(total));
        return;
    }
    finish();
}

void QualityTest::finish() {
    // Every answer is in, so the sender has issued its last request; the join waits at most for it
    // to leave its loop.
    if (sender_.joinable()) sender_.join();  // it has sent its last request
    running_ = false;
    {
        std::lock_guard lock(mu_);
        for (std::size_t i = 0; i < results_.size(); ++i) {
            EchoSummary& s = results_[i].summary;
            s.clear();
            for (const int rtt : rtts_[i]) {
                EchoReply r;
                // The stored codes are turned back into replies so that EchoSummary sums them like
                // any other series. Negative codes are given a round trip of 0 rather than a
                // negative one.
                r.status = rtt >= 0       ? EchoReply::Answered
                           : rtt == kLost ? EchoReply::NoAnswer
                                          : EchoReply::Failed;
                r.rttMs = std::max(rtt, 0);
                s.add(r);
            }
        }
    }
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const EchoSummary& s = results_[i].summary;
        // A line with no requests gets no quality at all. A line that answered nothing gets its
        // loss shown but cannot be recommended.
        if (s.sent() == 0) continue;
        view_.model().setQuality(results_[i].line, s.lossPercent(), s.jitter());
        if (s.received() == 0) continue;
        // The first line that answered becomes the pick, and a later line replaces it only when
        // its rank is strictly lower, so ties keep the earlier line.
        if (recommended_ < 0 ||
            rank(s) < rank(results_[static_cast<std::size_t>(recommended_)].summary))
            recommended_ = static_cast<int>(i);
    }
    showRows();
    retranslate();
    form_.useButton->setEnabled(recommended_ >= 0);
    emit finished();
}

QString QualityTest::reason() const {
    const Language l = ui_.language;
    if (running_ || results_.empty()) return {};
    if (recommended_ < 0)
        return langtext(l, QStringLiteral("No line answered; none is recommended."),
                        QStringLiteral("没有线路应答，无法推荐。"));
    const Result& best = results_[static_cast<std::size_t>(recommended_)];
    const EchoSummary& b = best.summary;
    // The runner-up: the best of the others that answered.
    const Result* next = nullptr;
    // The runner-up is chosen by the same rank among the lines that answered, so the message
    // compares the two best lines.
    for (const Result& r : results_)
        if (&r != &best && r.summary.received() > 0 &&
            (!next || rank(r.summary) < rank(next->summary)))
            next = &r;
    if (!next)
        return langtext(l,
                        QStringLiteral("%1 is the only line that answered: loss %2%, "
                                       "average %3 ms."),
                        QStringLiteral("%1 是唯一应答的线路：丢包 %2%，平均 %3 ms。"))
            .arg(best.line->name)
            .arg(b.lossPercent())
            .arg(EchoSummary::ms(*b.average()));
    const EchoSummary& n = next->summary;
    // Loss decides first. On a tie the rounded jitter decides, and when that ties too, the last
    // message credits the shorter average.
    if (b.lossPercent() < n.lossPercent())
        return langtext(l, QStringLiteral("%1 loses the fewest echoes: %2% (next best %3: %4%)."),
                        QStringLiteral("%1 丢包最少：%2%（其次是 %3：%4%）。"))
            .arg(best.line->name)
            .arg(b.lossPercent())
            .arg(next->line->name)
            .arg(n.lossPercent());
    if (jitterkey(b) < jitterkey(n))
        return langtext(l,
                        QStringLiteral("%1 and %2 lose as many echoes (%3%); %1 varies "
                                       "least: jitter %4 ms against %5 ms."),
                        QStringLiteral("%1 与 %2 丢包相同（%3%），%1 抖动最小：%4 ms，"
                                       "对方 %5 ms。"))
            .arg(best.line->name, next->line->name)
            .arg(b.lossPercent())
            .arg(EchoSummary::ms(b.jitter().value_or(0.0)),
                 EchoSummary::ms(n.jitter().value_or(0.0)));
    return langtext(l,
                    QStringLiteral("%1 and %2 lose as many echoes (%3%) and vary alike; %1 "
                                   "answers fastest: %4 ms against %5 ms."),
                    QStringLiteral("%1 与 %2 丢包相同（%3%），抖动相当，%1 延时最短：%4 ms，"
                                   "对方 %5 ms。"))
        .arg(best.line->name, next->line->name)
        .arg(b.lossPercent())
        .arg(EchoSummary::ms(*b.average()), EchoSummary::ms(*n.average()));
}

void QualityTest::useRecommended() {
    if (recommended_ < 0) return;
    const LineNode line = results_[static_cast<std::size_t>(recommended_)].line;
    const Language l = ui_.language;
    // Only a connected user is asked, and any answer but Yes leaves the list untouched.
    if (link_.connected &&
        platform_.dialogs->messageBox(
            langtext(l, QStringLiteral("Quality test"), QStringLiteral("质量测试")),
            langtext(l,
                     QStringLiteral("You are connected. Choose %1 for the next connection? "
                                    "The link stays up until you connect again."),
                     QStringLiteral("当前已连接。下次连接时使用 %1 吗？当前连接保持不变，"
                                    "直到您重新连接。"))
                .arg(line->name),
            MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    // Selects the line in the list, then runs the list's own click handler as if the user had
    // picked it there.
    view_.setFocusedNode(line);
    view_.onLineClicked();
}

void QualityTest::showRows() {
    QTableWidget* t = form_.table;
    // Every row is rebuilt from results_ on each call. The table owns the new items and frees the
    // ones they replace.
    t->setRowCount(static_cast<int>(results_.size()));
    for (int row = 0; row < t->rowCount(); ++row) {
        const Result& r = results_[static_cast<std::size_t>(row)];
        const EchoSummary& s = r.summary;
        // Numbers appear only after a finished run, so a running test shows names with empty
        // cells.
        const bool done = !running_ && s.sent() > 0;
        const QString cells[] = {
            r.line->name,
            done && s.average() ? EchoSummary::ms(*s.average()) : QString(),
            done ? QStringLiteral("%1%").arg(s.lossPercent()) : QString(),
            done && s.jitter() ? EchoSummary::ms(*s.jitter()) : QString(),
        };
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QFont f = item->font();
            f.setBold(row == recommended_);
            item->setFont(f);
            t->setItem(row, c, item);
        }
    }
}

void QualityTest::retranslate() {
    const Language l = ui_.language;
    auto t = [l](const char* english, const char* chinese) {
        return langtext(l, QString::fromUtf8(english), QString::fromUtf8(chinese));
    };
    form_.setWindowTitle(t("Quality test", "质量测试"));
    form_.table->setHorizontalHeaderLabels({t("Line", "线路"), t("Average (ms)", "平均(ms)"),
                                            t("Loss", "丢包"), t("Jitter (ms)", "抖动(ms)")});
    form_.startButton->setText(running_ ? t("Stop", "停止测试") : t("Test again", "重新测试"));
    form_.useButton->setText(t("Use this line", "使用此线路"));
    form_.closeButton->setText(t("Close", "关闭"));
    // While answers arrive, collect() replaces this progress text with counts.
    if (running_)
        form_.statusLabel->setText(
            t("20 echoes to each line, 20 a second...", "每条线路 20 次回显，每秒 20 次……"));
    else if (!results_.empty())
        form_.statusLabel->setText(t("Done.", "测试完成。"));
    form_.reasonLabel->setText(reason());
    view_.model().setQualityHeaders(t("Loss", "丢包"), t("Jitter", "抖动"));
}

}  // namespace zenrun
