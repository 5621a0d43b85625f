#include "helper/clientrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zenrun {

// One line a fact:
//   route DEST MASK HOP IFINDEX TYPE PROTOCOL METRIC   (numbers)
//   dns ADAPTER [SERVER,SERVER...]
QByteArray ChangeRecord::serialize(const Leftovers& facts) {
    QString text;
    for (const Ipv4Route& r : facts.routes)
        text += QStringLiteral("route %1 %2 %3 %4 %5 %6 %7\n")
                    .arg(r.destination)
                    .arg(r.mask)
                    .arg(r.nextHop)
                    .arg(r.ifIndex)
                    .arg(r.type)
                    .arg(r.protocol)
                    .arg(r.metric);
    for (const auto& [adapter, servers] : facts.dnsBefore)
        text += QStringLiteral("dns ") + adapter + QLatin1Char(' ') +
                servers.join(QLatin1Char(',')) + QLatin1Char('\n');
    return text.toUtf8();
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
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(serialize(facts));
    return f.commit();  // fsync, then rename over the old file
}

ChangeRecord::Leftovers ChangeRecord::load() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return parse(f.readAll());
}

void ChangeRecord::remove() const {
    QFile::remove(path_);
}

QString ChangeRecord::ownerOf(const Ipv4Route& route) const {
    for (const auto& [client, c] : clients_)
        for (const Ipv4Route& r : c.routes)
            if (r.sameRoute(route)) return client;
    return {};
}

}  // namespace zenrun
