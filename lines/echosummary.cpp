/*
 * Sums up echo replies for display. add counts each reply that went out and keeps the answered
 * round trips in order, and every statistic and lines() is computed from those two on request.
 * Failed replies leave no trace, while any other unanswered status counts as a loss.
 */
#include "lines/echosummary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/langtext.h"

namespace zenrun {

// Rounds to a tenth first, then drops a zero tenth: 12.34 gives "12.3", and 12.04 gives 12.0 and
// so "12".
QString EchoSummary::ms(double value) {
    const double tenths = std::round(value * 10.0) / 10.0;
    if (tenths == std::floor(tenths)) return QString::number(static_cast<long long>(tenths));
    return QString::number(tenths, 'f', 1);
}

void EchoSummary::add(const EchoReply& reply) {
    if (reply.status == EchoReply::Failed) return;
    ++sent_;
    if (reply.status == EchoReply::Answered) rtts_.append(reply.rttMs);
}

int EchoSummary::lossPercent() const {
    if (sent_ == 0) return 0;
    // Example: with 3 sent and 2 answered, 100 × 1 / 3 = 33.3, rounded to 33.
    return static_cast<int>(std::lround(100.0 * lost() / sent_));
}

std::optional<int> EchoSummary::minimum() const {
    if (rtts_.isEmpty()) return std::nullopt;
    return *std::min_element(rtts_.begin(), rtts_.end());
}

std::optional<int> EchoSummary::maximum() const {
    if (rtts_.isEmpty()) return std::nullopt;
    return *std::max_element(rtts_.begin(), rtts_.end());
}

std::optional<double> EchoSummary::average() const {
    if (rtts_.isEmpty()) return std::nullopt;
    double sum = 0;
    for (int r : rtts_) sum += r;
    return sum / rtts_.size();
}

std::optional<double> EchoSummary::jitter() const {
    if (rtts_.size() < 2) return std::nullopt;
    double sum = 0;
    // Example: round trips 10, 14 and 11 give (4 + 3) / 2 = 3.5; the difference is taken in int
    // before the sum widens it.
    for (qsizetype i = 1; i < rtts_.size(); ++i) sum += std::abs(rtts_[i] - rtts_[i - 1]);
    return sum / (rtts_.size() - 1);
}

QStringList EchoSummary::lines(Language language) const {
    if (sent_ == 0) return {};
    QStringList out;
    out << langtext(language, QStringLiteral("Sent = %1, Received = %2, Lost = %3 (%4% loss)"),
                    QStringLiteral("已发送 = %1，已接收 = %2，丢失 = %3 (%4% 丢失)"))
               .arg(sent_)
               .arg(received())
               .arg(lost())
               .arg(lossPercent());
    // With sends but no answers there are no times to show, so the summary ends after the counts.
    if (rtts_.isEmpty()) {
        out << langtext(language, QStringLiteral("No answer, so no round-trip times"),
                        QStringLiteral("没有应答，无往返时间"));
        return out;
    }
    out << langtext(language, QStringLiteral("Minimum = %1 ms, Maximum = %2 ms"),
                    QStringLiteral("最短 = %1 ms，最长 = %2 ms"))
               .arg(*minimum())
               .arg(*maximum());
    const QString mean =
        langtext(language, QStringLiteral("Average = %1 ms"), QStringLiteral("平均 = %1 ms"))
            .arg(ms(*average()));
    if (const auto j = jitter())
        out << mean + langtext(language, QStringLiteral(", Jitter = %1 ms"),
                               QStringLiteral("，抖动 = %1 ms"))
                          .arg(ms(*j));
    else
        out << mean + langtext(language, QStringLiteral(", no jitter from one answer"),
                               QStringLiteral("，仅一次应答，无抖动"));
    return out;
}

}  // namespace zenrun
