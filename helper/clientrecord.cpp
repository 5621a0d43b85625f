#include "helper/clientrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zenrun {

// One line a fact:
//   route DEST MASK HOP IFINDEX TYPE PROTOCOL METRIC   (numbers)
//   dns ADAPTER [SERVER,SERVER...]
bool ChangeRecord::save(const std::vector<Ipv4Route>& pending) const {
    QString text;
    auto route = [&text](const Ipv4Route& r) {
        text += QStringLiteral("route %1 %2 %3 %4 %5 %6 %7\n")
                    .arg(r.destination)
                    .arg(r.mask)
                    .arg(r.nextHop)
                    .arg(r.ifIndex)
                    .arg(r.type)
                    .arg(r.protocol)
                    .arg(r.metric);
    };
    for (const auto& [client, c] : clients_) {
        for (const Ipv4Route& r : c.routes) route(r);
        if (c.keepDns) continue;
        for (const auto& [adapter, servers] : c.dnsBefore)
            text += QStringLiteral("dns ") + adapter + QLatin1Char(' ') +
                    servers.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    for (const Ipv4Route& r : pending) route(r);
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(text.toUtf8());
    return f.commit();  // fsync, then rename over the old file
}

ChangeRecord::Leftovers ChangeRecord::load() const {
    Leftovers left;
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return left;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QStringList w = QString::fromUtf8(raw).split(QLatin1Char(' '));
        if (w.value(0) == QLatin1String("route") && w.size() == 8) {
            bool ok = true;
            auto num = [&ok](const QString& s) {
                bool one = false;
                const qlonglong v = s.toLongLong(&one);
                ok = ok && one;
                return v;
            };
            Ipv4Route r;
            r.destination = static_cast<std::uint32_t>(num(w[1]));
            r.mask = static_cast<std::uint32_t>(num(w[2]));
            r.nextHop = static_cast<std::uint32_t>(num(w[3]));
            r.ifIndex = static_cast<int>(num(w[4]));
            r.type = static_cast<int>(num(w[5]));
            r.protocol = static_cast<int>(num(w[6]));
            r.metric = static_cast<int>(num(w[7]));
            if (ok) left.routes.push_back(r);
        } else if (w.value(0) == QLatin1String("dns") && w.size() == 3) {
            left.dnsBefore[w[1]] =
                w[2].isEmpty() ? QStringList() : w[2].split(QLatin1Char(','));
        }
    }
    return left;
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
