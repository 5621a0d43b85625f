#include "netcfg/routejournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "netcfg/routetable.h"
#include "platform/savetemps.h"

namespace zenrun {

std::vector<Ipv4Route> RouteJournal::read() const {
    // The journal is read at start, when no write of ours can be running.
    removeStaleSaveTemps(path_);
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return parse(f.readAll());
}

std::vector<Ipv4Route> RouteJournal::parse(const QByteArray& text) {
    std::vector<Ipv4Route> routes;
    qsizetype from = 0;
    while (from < text.size()) {
        // A line keeps its line break, which only the last field may carry.
        const qsizetype nl = text.indexOf('\n', from);
        const qsizetype end = nl < 0 ? text.size() : nl + 1;
        const QStringList p = QString::fromLatin1(text.mid(from, end - from))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        from = end;
        if (p.size() != 7) continue;
        const auto dst = parsedottedquad(p[0]);
        const auto mask = parsemask(p[1]);
        const auto hop = parsedottedquad(p[2]);
        bool ok[4] = {};
        Ipv4Route r;
        r.ifIndex = p[3].toInt(&ok[0]);
        r.type = p[4].toInt(&ok[1]);
        r.protocol = p[5].trimmed().toInt(&ok[2]);
        r.metric = p[6].trimmed().toInt(&ok[3]);
        if (!dst || !mask || !hop || !ok[0] || !ok[1] || !ok[2] || !ok[3]) continue;
        r.destination = *dst;
        r.mask = *mask;
        r.nextHop = *hop;
        routes.push_back(r);
    }
    return routes;
}

namespace {
void appendNumber(QByteArray& out, long long n) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end - buf);
}
void appendQuad(QByteArray& out, std::uint32_t a) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        appendNumber(out, (a >> shift) & 0xFF);
        out += shift > 0 ? '.' : ' ';
    }
}
// Six letters and digits, as the temporaries that removeStaleSaveTemps() knows.
QByteArray randomtail() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray tail(6, 'x');
    for (char& c : tail) c = kChars[QRandomGenerator::global()->bounded(62)];
    return tail;
}
bool writeall(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::write(fd, data.constData() + done, static_cast<std::size_t>(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}
}  // namespace

QByteArray RouteJournal::serialize(const std::vector<Ipv4Route>& routes) {
    QByteArray text;
    text.reserve(static_cast<qsizetype>(routes.size()) * 64);
    for (const Ipv4Route& r : routes) {
        appendQuad(text, r.destination);
        appendQuad(text, r.mask);
        appendQuad(text, r.nextHop);
        for (const int n : {r.ifIndex, r.type, r.protocol}) {
            appendNumber(text, n);
            text += ' ';
        }
        appendNumber(text, r.metric);
        text += '\n';
    }
    return text;
}

bool RouteJournal::write(const std::vector<Ipv4Route>& routes) const {
    if (routes.empty()) return !QFile::exists(path_) || QFile::remove(path_);
    const QString dir = QFileInfo(path_).absolutePath();
    QDir().mkpath(dir);
    const QByteArray path = QFile::encodeName(path_);
    // Written to an unnamed file, then linked in as the journal when there is none (the
    // usual case: the routes of a connect, their journal removed at disconnect), else given a
    // temporary name and renamed over it. A kill leaves the old journal or the new one, never
    // half of one, and a temporary only between that link and the rename. Not synced to disk: the
    // routes it names die with the kernel, so a journal that a power cut loses names nothing left
    // to remove, and the sync would cost every connect more than the routes themselves.
    int fd = ::open(QFile::encodeName(dir).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    QByteArray temp;
    // A file system without unnamed files: a named temporary from the start.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        temp = path + '.' + randomtail();
        fd = ::open(temp.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return false;
    bool ok = writeall(fd, serialize(routes));
    if (ok && unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) ==
            0) {
            ::close(fd);
            return true;
        }
        ok = false;
        for (int attempt = 0; !ok && attempt < 8; ++attempt) {
            temp = path + '.' + randomtail();
            ok = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(),
                          AT_SYMLINK_FOLLOW) == 0;
            if (!ok && errno != EEXIST) break;
        }
        if (!ok) temp.clear();
    }
    ::close(fd);
    ok = ok && ::rename(temp.constData(), path.constData()) == 0;
    if (!ok && !temp.isEmpty()) ::unlink(temp.constData());
    return ok;
}

}  // namespace zenrun
