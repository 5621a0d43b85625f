#pragma once

#include <QList>
#include <QPair>
#include <array>

namespace zenrun {

class QualityMonitor;

// What the connection-quality graph draws, in seconds and milliseconds: per path the runs of
// consecutive answers (a gap wherever an answer is missing), a mark for each lost echo, and
// the bands where the link was down between a drop and its redial. Window-free, so that what
// is drawn can be checked without looking at pixels.
struct QualityPlot {
    struct Run {
        qint64 from = 0;    // the second of the first answer
        QList<int> rttsMs;  // one a second from there on
        bool operator==(const Run&) const = default;
    };
    qint64 first = 0;                // the oldest second shown (the graph spans kSeconds from here)
    qint64 end = 0;                  // one past the newest second
    std::array<QList<Run>, 2> runs;  // [QualityPath]
    std::array<QList<qint64>, 2> lost;   // [QualityPath]: seconds of lost echoes
    QList<QPair<qint64, qint64>> bands;  // [from, to) seconds the link was down
    int ceilingMs = 0;                   // the value axis' top: a round step above the highest

    static QualityPlot of(const QualityMonitor& monitor);
};

}  // namespace zenrun
