#include "platform/os/net/resolvconfdns.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "platform/atomicfile.h"
#include "platform/ipv4.h"

namespace zenrun {

const QString ResolvConfDns::kMarker = QStringLiteral("# Written by Zenrun");

namespace {

std::optional<QByteArray> readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

QStringList serversIn(const QByteArray& text) {
    QStringList out;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).simplified();
        if (!line.startsWith(QLatin1String("nameserver "))) continue;
        const QString addr = line.section(QLatin1Char(' '), 1, 1);
        if (isIpv4(addr)) out << addr;
    }
    return out;
}

bool writeAll(int fd, const QByteArray& content) {
    return ::write(fd, content.constData(), content.size()) == content.size();
}

// Replaced as a whole; a symbolic link at `path` is replaced, not followed into a file another
// service owns.
void replaceFile(const QString& path, const QByteArray& content, mode_t mode) {
    if (!writeFileAtomically(path, content, mode).isEmpty())
        throw DnsError("cannot write " + path.toStdString());
}

// A regular resolver file is rewritten where it is: the same file keeps its owner, group and
// mode, whatever the helper's umask, and a service unit that makes only this file writable
// allows nothing else. The price is a short moment a reader may catch: the file is emptied
// and at once filled with a single write, and a reader that catches it empty asks the default
// server once. A write that fails puts the earlier
// text back, which fits in the room it held, so no half-written list stays.
void rewriteInPlace(const QString& path, const QByteArray& content) {
    const QByteArray before = readAll(path).value_or(QByteArray());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw DnsError("cannot write " + path.toStdString());
    bool ok = ::ftruncate(fd, 0) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    if (!ok && ::ftruncate(fd, 0) == 0 &&
        ::pwrite(fd, before.constData(), before.size(), 0) == before.size())
        ::fsync(fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok) throw DnsError("cannot write " + path.toStdString());
}

// The resolver file: rewritten in place where it is a regular file, made anew otherwise.
void writeResolver(const QString& path, const QByteArray& content) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        rewriteInPlace(path, content);
        return;
    }
    replaceFile(path, content, 0644);
}

QString linkSuffix() {
    return QStringLiteral(".link");
}

}  // namespace

ResolvConfDns::ResolvConfDns(Lister lister, QString path, QString copyPath)
    : lister_(std::move(lister)), path_(std::move(path)), copyPath_(std::move(copyPath)) {}

bool ResolvConfDns::ours() const {
    const auto text = readAll(path_);
    return text && text->startsWith(kMarker.toUtf8());
}

QStringList ResolvConfDns::nameServers(const QString&) {
    if (!ours()) return {};
    return serversIn(*readAll(path_));
}

QStringList ResolvConfDns::leaseNameServers(const QString&) {
    if (const auto copy = readAll(copyPath_)) return serversIn(*copy);
    if (ours()) return {};
    const auto text = readAll(path_);
    return text ? serversIn(*text) : QStringList{};
}

// The copy is taken once: a file already written by us is never mistaken for the original.
void ResolvConfDns::keepCopy() {
    if (QFileInfo::exists(copyPath_)) return;
    QDir().mkpath(QFileInfo(copyPath_).absolutePath());
    const QFileInfo info(path_);
    const auto text = readAll(path_);
    replaceFile(copyPath_, text.value_or(QByteArray()), 0600);
    QFile::remove(copyPath_ + linkSuffix());
    if (info.isSymLink())
        replaceFile(copyPath_ + linkSuffix(), info.symLinkTarget().toUtf8(), 0600);
}

void ResolvConfDns::putCopyBack() {
    const auto copy = readAll(copyPath_);
    if (!copy) {
        if (ours()) throw DnsError("the earlier resolver file is lost");
        return;  // never changed: already the original
    }
    if (const auto target = readAll(copyPath_ + linkSuffix())) {
        const QString tmp = path_ + QStringLiteral(".zenrun-link");
        QFile::remove(tmp);
        if (!QFile::link(QString::fromUtf8(*target), tmp) ||
            ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path_).constData()) != 0)
            throw DnsError("cannot restore the link " + path_.toStdString());
        QFile::remove(copyPath_ + linkSuffix());
    } else {
        writeResolver(path_, *copy);
    }
    QFile::remove(copyPath_);
}

void ResolvConfDns::setNameServers(const QString&, const QStringList& servers) {
    checkdnsaddresses(servers);
    if (servers.isEmpty()) {
        putCopyBack();
        return;
    }
    keepCopy();
    // Search domains and options of the original still apply; only the servers change.
    QByteArray out =
        kMarker.toUtf8() + "; the earlier file is kept in " + QFile::encodeName(copyPath_) + "\n";
    for (const QString& s : servers) out += "nameserver " + s.toLatin1() + '\n';
    for (const QByteArray& raw : readAll(copyPath_).value_or(QByteArray()).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';') ||
            line.startsWith("nameserver"))
            continue;
        out += line + '\n';
    }
    writeResolver(path_, out);
}

}  // namespace zenrun
