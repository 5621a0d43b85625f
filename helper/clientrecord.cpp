/*
 * Keeps every client's unfinished changes as line-based text. serialize writes each route as a
 * "route" line and each adapter's original DNS servers as a "dns" line, and parse reads them back,
 * skipping what it cannot read. save gathers all clients' routes, plus the DNS originals of
 * clients not marked keepDns, and replaces the file. append adds only new route lines while whole_
 * says the last write went through, and otherwise falls back to save. load reads the file for
 * leftovers after a restart, and remove deletes it and clears whole_.
 */
#include "helper/clientrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "platform/atomicfile.h"
#include "platform/ipv4.h"
#include "platform/routerecord.h"

namespace zenrun {

namespace {
void appendRouteLine(QByteArray& text, const Ipv4Route& r) {
    text += "route ";
    appendRouteRecord(text, r);
    text += '\n';
}
}  // namespace

// One line a fact:
//   route DEST MASK HOP IFINDEX TYPE PROTOCOL METRIC   (the route record form)
//   dns ADAPTER [SERVER,SERVER...]
QByteArray ChangeRecord::serialize(const Leftovers& facts) {
    QByteArray text;
    // Reserving 64 bytes per route only sizes the buffer up front; longer lines still grow it.
    text.reserve(static_cast<qsizetype>(facts.routes.size()) * 64);
    for (const Ipv4Route& r : facts.routes) appendRouteLine(text, r);
    for (const auto& [adapter, servers] : facts.dnsBefore)
        text += "dns " + adapter.toUtf8() + ' ' + servers.join(QLatin1Char(',')).toUtf8() + '\n';
    return text;
}

namespace {
// A route as a helper before this one wrote it: the addresses as plain numbers.
std::optional<Ipv4Route> numericRoute(const QStringList& w) {
    // Eight words are needed: the "route" tag, then the seven numbers in the order the assignments
    // below read them.
    if (w.size() != 8) return std::nullopt;
    bool ok = true;
    auto num = [&ok](const QString& s, qlonglong low, qlonglong high) {
        bool one = false;
        const qlonglong v = s.toLongLong(&one);
        ok = ok && one && v >= low && v <= high;
        return v;
    };
    // Addresses must fit 32 unsigned bits and the int fields 32 signed bits; "4294967296" as a
    // destination sets ok false, and the line is dropped rather than truncated.
    constexpr qlonglong u32 = 0xFFFFFFFFLL;
    constexpr qlonglong i32 = 0x7FFFFFFFLL;
    Ipv4Route r;
    r.destination = static_cast<std::uint32_t>(num(w[1], 0, u32));
    r.mask = static_cast<std::uint32_t>(num(w[2], 0, u32));
    r.nextHop = static_cast<std::uint32_t>(num(w[3], 0, u32));
    r.ifIndex = static_cast<int>(num(w[4], -i32 - 1, i32));
    r.type = static_cast<int>(num(w[5], -i32 - 1, i32));
    r.protocol = static_cast<int>(num(w[6], -i32 - 1, i32));
    r.metric = static_cast<int>(num(w[7], -i32 - 1, i32));
    if (!ok || !isIpv4Mask(r.mask)) return std::nullopt;
    return r;
}
}  // namespace

ChangeRecord::Leftovers ChangeRecord::parse(const QByteArray& text) {
    Leftovers left;
    // Cutting at the last line break drops a final line that has no break; text with no break at
    // all gives first(0), so nothing is read.
    for (const QByteArray& raw : text.first(text.lastIndexOf('\n') + 1).split('\n')) {
        if (raw.startsWith("route ")) {
            auto r = parseRouteRecord(QByteArrayView(raw).sliced(6));
            // Only when the record form does not parse is the plain-number form tried.
            if (!r) r = numericRoute(QString::fromLatin1(raw).split(QLatin1Char(' ')));
            if (r) left.routes.push_back(*r);
            continue;
        }
        const QStringList w = QString::fromUtf8(raw).split(QLatin1Char(' '));
        // Exactly three words and a non-empty adapter are needed; an empty server word reads as an
        // empty list, and a later line for the same adapter replaces an earlier one.
        if (w.value(0) == QLatin1String("dns") && w.size() == 3 && !w[1].isEmpty()) {
            left.dnsBefore[w[1]] =
                w[2].isEmpty() ? QStringList() : w[2].split(QLatin1Char(','));
        }
    }
    return left;
}

bool ChangeRecord::save(const std::vector<Ipv4Route>& pending) {
    Leftovers facts;
    for (const auto& [client, c] : clients_) {
        facts.routes.insert(facts.routes.end(), c.routes.begin(), c.routes.end());
        if (c.keepDns) continue;
        for (const auto& [adapter, servers] : c.dnsBefore)
            facts.dnsBefore.try_emplace(adapter, servers);  // the first client's original
    }
    // Pending routes are listed before they are added, so a kill during the add still leaves them
    // recorded.
    facts.routes.insert(facts.routes.end(), pending.begin(), pending.end());
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // whole_ is true only when writeFileAtomically returns an empty string.
    whole_ = writeFileAtomically(path_, serialize(facts)).isEmpty();
    return whole_;
}

bool ChangeRecord::append(const std::vector<Ipv4Route>& pending) {
    // A failed last write may have left facts out, so the whole file is written again with pending
    // included.
    if (!whole_) return save(pending);
    QByteArray text;
    text.reserve(static_cast<qsizetype>(pending.size()) * 64);
    for (const Ipv4Route& r : pending) appendRouteLine(text, r);
    whole_ = appendToFile(path_, text);
    return whole_;
}

ChangeRecord::Leftovers ChangeRecord::load() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return parse(f.readAll());
}

void ChangeRecord::remove() {
    QFile::remove(path_);
    // With whole_ false, the next append writes the file whole.
    whole_ = false;
}

}  // namespace zenrun
