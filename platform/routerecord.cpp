/*
 * Converts IPv4 routes to and from a line of text: three dotted quads (destination, mask, next
 * hop) and four integers (interface index, type, protocol, metric) separated by blanks.
 * routeRecords joins lines with newlines; parseRouteRecords splits them and silently drops every
 * line that does not parse. RouteIdentityHash mixes the same seven fields.
 */
#include "platform/routerecord.h"

#include <charconv>
#include <cstdint>

#include "platform/ipv4.h"

namespace zenrun {

std::size_t RouteIdentityHash::operator()(const Ipv4Route& r) const {
    // Each step multiplies by a fixed odd 64-bit constant to spread earlier bits before the next
    // field is XORed in.
    std::uint64_t h = (std::uint64_t{r.destination} << 32) ^ r.mask;
    h = h * 0x9E3779B97F4A7C15ull ^ r.nextHop;
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(r.ifIndex);
    // Protocol goes into the top byte and metric into the low bits of a single word, so both count
    // in one step.
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(r.protocol << 24 ^ r.metric);
    // Folding the high bits down matters where size_t is 32 bits or tables use only the low bits.
    return static_cast<std::size_t>(h ^ (h >> 29));
}

namespace {
// A line is put together in a buffer of its own and added to its text at once: thousands of
// routes are written before each change.
char* putNumber(char* at, char* end, long long n) {
    return std::to_chars(at, end, n).ptr;
}

char* putQuad(char* at, char* end, std::uint32_t a) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        at = putNumber(at, end, (a >> shift) & 0xFF);
        if (shift > 0) *at++ = '.';
    }
    return at;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::optional<int> parseInt(QByteArrayView field) {
    int v = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, v);
    // The whole field must be a number within int range; a leading + or trailing text yields
    // nullopt.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}
}  // namespace

void appendRouteRecord(QByteArray& out, const Ipv4Route& r) {
    // 96 bytes is enough: each quad takes at most 15 characters plus a blank, and each int at most
    // 11 ("-2147483648") plus a blank, for a worst case of 95.
    char line[3 * 16 + 4 * 12];  // three quads, four ints, each with its blank
    char* const end = line + sizeof line;
    char* at = putQuad(line, end, r.destination);
    *at++ = ' ';
    at = putQuad(at, end, r.mask);
    *at++ = ' ';
    at = putQuad(at, end, r.nextHop);
    // This order of the four integers is the order parseRouteRecord reads them back in.
    for (const int n : {r.ifIndex, r.type, r.protocol, r.metric}) {
        *at++ = ' ';
        at = putNumber(at, end, n);
    }
    out.append(line, at - line);
}

QByteArray routeRecord(const Ipv4Route& r) {
    QByteArray line;
    appendRouteRecord(line, r);
    return line;
}

std::optional<Ipv4Route> parseRouteRecord(QByteArrayView line) {
    QByteArrayView fields[7];
    int count = 0;
    qsizetype i = 0;
    // Runs of spaces, tabs and carriage returns all separate fields, so CRLF lines and extra
    // blanks still parse; an eighth field rejects the line.
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size()) break;
        const qsizetype from = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (count == 7) return std::nullopt;
        fields[count++] = line.sliced(from, i - from);
    }
    if (count != 7) return std::nullopt;
    auto quad = [](QByteArrayView f) {
        return parseIpv4(QLatin1StringView(f.data(), f.size()));
    };
    const auto dst = quad(fields[0]);
    const auto mask = quad(fields[1]);
    const auto hop = quad(fields[2]);
    const auto ifIndex = parseInt(fields[3]);
    const auto type = parseInt(fields[4]);
    const auto protocol = parseInt(fields[5]);
    const auto metric = parseInt(fields[6]);
    if (!dst || !mask || !hop || !ifIndex || !type || !protocol || !metric) return std::nullopt;
    // A mask that fails isIpv4Mask rejects the whole line even when every field is readable.
    if (!isIpv4Mask(*mask)) return std::nullopt;
    Ipv4Route r;
    r.destination = *dst;
    r.mask = *mask;
    r.nextHop = *hop;
    r.ifIndex = *ifIndex;
    r.type = *type;
    r.protocol = *protocol;
    r.metric = *metric;
    return r;
}

QByteArray routeRecords(const std::vector<Ipv4Route>& routes) {
    QByteArray text;
    text.reserve(static_cast<qsizetype>(routes.size()) * 64);
    for (const Ipv4Route& r : routes) {
        appendRouteRecord(text, r);
        text += '\n';
    }
    return text;
}

std::vector<Ipv4Route> parseRouteRecords(QByteArrayView text) {
    std::vector<Ipv4Route> routes;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype nl = text.indexOf('\n', from);
        // A last line without a newline is still read; an empty line has no fields, so it is
        // skipped.
        const qsizetype end = nl < 0 ? text.size() : nl;
        if (const auto r = parseRouteRecord(text.sliced(from, end - from))) routes.push_back(*r);
        from = end + 1;
    }
    return routes;
}

}  // namespace zenrun
