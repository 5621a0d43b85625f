#include "helper/clientrecord.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zenrun {

// One line a fact:
//   route DEST MASK HOP IFINDEX TYPE PROTOCOL METRIC   (numbers)
//   dns ADAPTER [SERVER,SERVER...]
QByteArray ChangeRecord::serialize(const Leftovers& facts) {
    QByteArray text;
    text.reserve(static_cast<qsizetype>(facts.routes.size()) * 48);
    for (const Ipv4Route& r : facts.routes) {
        text += "route ";
        for (const qlonglong v : {qlonglong{r.destination}, qlonglong{r.mask}, qlonglong{r.nextHop}})
            text += QByteArray::number(v) + ' ';
        for (const int v : {r.ifIndex, r.type, r.protocol})
            text += QByteArray::number(v) + ' ';
        text += QByteArray::number(r.metric) + '\n';
    }
    for (const auto& [adapter, servers] : facts.dnsBefore)
        text += "dns " + adapter.toUtf8() + ' ' + servers.join(QLatin1Char(',')).toUtf8() + '\n';
    return text;
}

ChangeRecord::Leftovers ChangeRecord::parse(const QByteArray& text) {
    Leftovers left;
    for (const QByteArray& raw : text.split('\n')) {
        const QStringList w = QString::fromUtf8(raw).split(QLatin1Char(' '));
        if (w.value(0) == QLatin1String("route") && w.size() == 8) {
            bool ok = true;
            auto num = [&ok](const QString& s, qlonglong low, qlonglong high) {
                bool one = false;
                const qlonglong v = s.toLongLong(&one);
                ok = ok && one && v >= low && v <= high;
                return v;
            };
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
            if (ok) left.routes.push_back(r);
        } else if (w.value(0) == QLatin1String("dns") && w.size() == 3 && !w[1].isEmpty()) {
            left.dnsBefore[w[1]] =
                w[2].isEmpty() ? QStringList() : w[2].split(QLatin1Char(','));
        }
    }
    return left;
}

bool ChangeRecord::save(const std::vector<Ipv4Route>& pending) const {
    Leftovers facts;
    for (const auto& [client, c] : clients_) {
        facts.routes.insert(facts.routes.end(), c.routes.begin(), c.routes.end());
        if (c.keepDns) continue;
        for (const auto& [adapter, servers] : c.dnsBefore)
            facts.dnsBefore.try_emplace(adapter, servers);  // the first client's original
    }
    facts.routes.insert(facts.routes.end(), pending.begin(), pending.end());
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // Written beside and renamed over, so a kill leaves the old record or the new one. Not
    // synced: the record lives in /run, which a power cut empties together with the routes.
    const QString tmp = path_ + QStringLiteral(".new");
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray text = serialize(facts);
    if (f.write(text) != text.size() || !f.flush()) {
        f.remove();
        return false;
    }
    f.close();
    return ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path_).constData()) == 0;
}

ChangeRecord::Leftovers ChangeRecord::load() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return parse(f.readAll());
}

void ChangeRecord::remove() const {
    QFile::remove(path_);
}

}  // namespace zenrun
