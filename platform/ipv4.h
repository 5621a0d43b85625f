#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace zenrun {

// The one reader of IPv4 addresses as text, for everything that takes an address from
// outside (route lists, resolver files, the helper's callers).

// A strict dotted quad: "a.b.c.d", four decimal octets 0-255 of one to three digits, nothing
// around them. Anything else is empty rather than some address. The address is in host byte
// order (192.168.1.1 is 0xC0A80101).
std::optional<std::uint32_t> parseIpv4(QStringView text);
std::optional<std::uint32_t> parseIpv4(QLatin1StringView text);
inline bool isIpv4(QStringView text) {
    return parseIpv4(text).has_value();
}
// Whether the one-bits of `mask` are contiguous from the top.
constexpr bool isIpv4Mask(std::uint32_t mask) {
    // The zero bits form a run at the bottom, so ~mask + 1 is a power of two.
    const std::uint32_t inverse = ~mask;
    return (inverse & (inverse + 1)) == 0;
}
// A network mask: a strict dotted quad whose one-bits are contiguous from the top.
std::optional<std::uint32_t> parseIpv4Mask(QStringView text);
// An address in host byte order as a dotted quad.
QString ipv4Text(std::uint32_t address);

}  // namespace zenrun
