/*
 * Formats a link's traffic and online time as text: byte counts become rounded whole kilobytes,
 * elapsed milliseconds become hh:mm:ss, and datatext joins both with labels picked by language.
 */
#include "session/traffictext.h"

#include <algorithm>

#include "core/langtext.h"

namespace zenrun {

QString kilobytes(std::uint64_t bytes) {
    // Integer arithmetic: a double loses whole bytes long before a 64-bit count ends.
    const std::uint64_t whole = bytes / 1000 + (bytes % 1000 >= 500 ? 1 : 0);
    return QString::number(whole);
}

qint64 onlinemillis(const QDateTime& connectTime, const QDateTime& now) {
    // msecsTo is negative when now precedes connectTime, and that is clamped to 0.
    return std::max<qint64>(0, connectTime.msecsTo(now));
}

QString onlinetimetext(qint64 ms) {
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Hours are not wrapped at 24: 90061000 ms gives 90061 s, then 25, 1 and 1, so "25:01:01".
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') +
           two(seconds % 60);
}

QString datatext(Language language, std::uint64_t sent, std::uint64_t received, qint64 onlineMs) {
    const QString kb = QStringLiteral("KB");
    return langtext(language, QStringLiteral("Data:"), QStringLiteral("已加速:")) +
           kilobytes(sent) + kb + QLatin1Char('/') + kilobytes(received) + kb +
           langtext(language, QStringLiteral("  Time:"), QStringLiteral("  在线时间:")) +
           onlinetimetext(onlineMs);
}

}  // namespace zenrun
