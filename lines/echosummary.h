#pragma once

#include <QList>
#include <QStringList>
#include <optional>

#include "core/state/interface.h"
#include "platform/icmp.h"

namespace zenrun {

// What a series of echo requests came to, summed up the way ping ends its output: how many
// went out, came back and were lost, the fastest, mean and slowest round trip, and the jitter
// (mean absolute difference of consecutive round trips among the answered ones). A game
// player reads the jitter and the losses as much as the delay itself.
class EchoSummary {
public:
    void clear() {
        rtts_.clear();
        sent_ = 0;
    }
    // A request that could not be sent is not a request: it is not counted.
    void add(const EchoReply& reply);

    int sent() const { return sent_; }
    int received() const { return static_cast<int>(rtts_.size()); }
    int lost() const { return sent_ - received(); }
    int lossPercent() const;  // rounded; 0 with nothing sent
    // Round trips exist only with at least one answer, the jitter with at least two.
    std::optional<int> minimum() const;
    std::optional<int> maximum() const;
    std::optional<double> average() const;
    std::optional<double> jitter() const;

    // Milliseconds as the summary writes them: whole ones as they are, a mean to a tenth,
    // without a trailing ".0".
    static QString ms(double value);

    // The summary in the user's language, one entry a line; empty with nothing sent.
    QStringList lines(Language language) const;

private:
    QList<int> rtts_;  // the answered requests' round trips, in order
    int sent_ = 0;
};

}  // namespace zenrun
