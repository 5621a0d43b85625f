#include "netcfg/routetable.h"

namespace zenrun {

void clearrouters(Tmyrouters& table) {
    for (Tmyrouter& r : table) r.destionation.clear();
}

std::optional<std::uint32_t> parsedottedquad(const QString& text) {
    // Read in place: a mode of 2000 routes parses three addresses each on every connect.
    std::uint32_t address = 0;
    uint octet = 0;
    int digits = 0, dots = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (digits == 0 || ++dots > 3) return std::nullopt;
            address = (address << 8) | octet;
            octet = 0;
            digits = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || ++digits > 3) return std::nullopt;
        octet = octet * 10 + (c.unicode() - '0');
        if (octet > 255) return std::nullopt;
    }
    if (dots != 3 || digits == 0) return std::nullopt;
    return (address << 8) | octet;
}

std::optional<std::uint32_t> parsemask(const QString& text) {
    const auto m = parsedottedquad(text);
    if (!m) return std::nullopt;
    // Contiguous: the zero bits form a run at the bottom, so ~m + 1 is a power of two.
    const std::uint32_t inverse = ~*m;
    if ((inverse & (inverse + 1)) != 0) return std::nullopt;
    return m;
}

QString dottedquad(std::uint32_t a) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg(a & 0xFF);
}

}  // namespace zenrun
