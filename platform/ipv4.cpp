/*
 * Reads strict dotted-quad IPv4 text into a host-order 32-bit value in one pass over the
 * characters, and writes such a value back as a dotted quad.
 */
#include "platform/ipv4.h"

namespace zenrun {

namespace {
// Read in place: a route list of 2000 entries parses three addresses each on every connect.
template <typename Chars>
std::optional<std::uint32_t> parseQuad(const Chars& text) {
    std::uint32_t address = 0;
    unsigned octet = 0;
    int digits = 0, dots = 0;
    for (const auto ch : text) {
        const char16_t c = QChar(ch).unicode();
        if (c == u'.') {
            // A dot with no digit before it (".1.2.3", "1..2.3") or a fourth dot fails; otherwise
            // the finished octet is shifted in.
            if (digits == 0 || ++dots > 3) return std::nullopt;
            address = (address << 8) | octet;
            octet = 0;
            digits = 0;
            continue;
        }
        // Leading zeros count as digits: "001" passes, "0001" fails.
        if (c < u'0' || c > u'9' || ++digits > 3) return std::nullopt;
        octet = octet * 10 + (c - u'0');
        // "256" fails here, on its third digit.
        if (octet > 255) return std::nullopt;
    }
    // The last octet has no dot after it and is shifted in on return; "1.2.3." fails on digits ==
    // 0, and "" fails on dots.
    if (dots != 3 || digits == 0) return std::nullopt;
    return (address << 8) | octet;
}
}  // namespace

std::optional<std::uint32_t> parseIpv4(QStringView text) {
    return parseQuad(text);
}

std::optional<std::uint32_t> parseIpv4(QLatin1StringView text) {
    return parseQuad(text);
}

std::optional<std::uint32_t> parseIpv4Mask(QStringView text) {
    const auto m = parseIpv4(text);
    if (!m || !isIpv4Mask(*m)) return std::nullopt;
    return m;
}

QString ipv4Text(std::uint32_t a) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg(a & 0xFF);
}

}  // namespace zenrun
