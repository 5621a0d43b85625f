// The connection's quality as the client's bus interface tells it.

#include "app/clientapp.h"
#include "app/clientbus.h"
#include "session/qualitydisplay.h"
#include "session/qualitymonitor.h"

namespace zenrun {

// Returns an empty map while no link is up; otherwise it reads each path's figures from the
// quality monitor and adds only the keys that have a value.
QVariantMap ClientBus::quality() const {
    QVariantMap out;
    if (!linkUp()) return out;
    const QualityMonitor& monitor = client_.quality().monitor();
    // Both paths share one key scheme, the path's name as prefix, so the tunnel's average becomes
    // tunnelAverageMs and the direct one's directAverageMs.
    for (const auto& [path, name] : {std::pair{QualityPath::Tunnel, "tunnel"},
                                     std::pair{QualityPath::Direct, "direct"}}) {
        const QString prefix = QString::fromLatin1(name);
        const PathFigures f = monitor.figures(path);
        if (f.last) out.insert(prefix + QStringLiteral("LastMs"), *f.last);
        if (f.lastLost) out.insert(prefix + QStringLiteral("LastLost"), true);
        // The loss figure is left out until the minute holds at least one sent echo, since zero
        // sent gives no ratio.
        if (f.minute.sent() > 0)
            out.insert(prefix + QStringLiteral("LossPercent"), f.minute.lossPercent());
        if (const auto average = f.minute.average())
            out.insert(prefix + QStringLiteral("AverageMs"), *average);
        if (const auto jitter = f.minute.jitter())
            out.insert(prefix + QStringLiteral("JitterMs"), *jitter);
    }
    return out;
}

}  // namespace zenrun
