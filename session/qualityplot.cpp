/*
 * Turns the monitor's ring into drawable pieces in one pass over its recorded seconds. Each path
 * collects runs of consecutive answered seconds and the seconds whose echo was lost. The link's
 * Down seconds are gathered into half-open bands, and a rounded value-axis ceiling is picked last.
 */
#include "session/qualityplot.h"

#include <algorithm>

#include "session/qualitymonitor.h"

namespace zenrun {

namespace {
// The smallest of 50, 100, 200, 500, 1000 ... ms that is not below `highest`.
int ceilingFor(int highest) {
    // A highest answer of 0 gives 50; 230 fails 50, 100 and 200, then passes at 500; 800 gives
    // 1000.
    for (int base = 1;; base *= 10)
        for (const int step : {50, 100, 200})
            if (step * base >= highest) return step * base;
}
}  // namespace

QualityPlot QualityPlot::of(const QualityMonitor& monitor) {
    QualityPlot p;
    p.end = monitor.seconds();
    p.first = p.end - QualityMonitor::kSeconds;
    int highest = 0;
    std::array<bool, 2> inRun{false, false};
    qint64 bandFrom = -1;
    // Seconds before 0 were never recorded, so the loop starts there while p.first stays negative.
    for (qint64 sec = std::max<qint64>(0, p.first); sec < p.end; ++sec) {
        const QualitySample s = monitor.sample(sec);
        for (int path = 0; path < 2; ++path) {
            const qint16 v = path == 0 ? s.tunnel : s.direct;
            if (v >= 0) {
                // A pending, unsent or lost second sets inRun to false, so the next answer opens a
                // new Run and leaves a gap.
                if (!inRun[path]) p.runs[path].append(Run{sec, {}});
                p.runs[path].last().rttsMs.append(v);
                highest = std::max<int>(highest, v);
            } else if (v == QualitySample::kLost) {
                p.lost[path].append(sec);
            }
            inRun[path] = v >= 0;
        }
        // A band runs from its first Down second to the first second that is not Down, e.g. Down
        // at 40–44 gives [40, 45).
        if (s.link == QualitySample::Down && bandFrom < 0) bandFrom = sec;
        if (s.link != QualitySample::Down && bandFrom >= 0) {
            p.bands.append({bandFrom, sec});
            bandFrom = -1;
        }
    }
    // A drop that lasts to the newest second closes at end.
    if (bandFrom >= 0) p.bands.append({bandFrom, p.end});
    p.ceilingMs = ceilingFor(highest);
    return p;
}

}  // namespace zenrun
