#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

namespace zenrun {

namespace {
bool writeAll(int fd, const QByteArray& data) {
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

// The rename is durable only once the folder that holds the name is synced. Done as well as
// the file system allows: the new file is in place either way.
void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
}  // namespace

QString writeFileAtomically(const QString& path, const QByteArray& content, mode_t mode) {
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("cannot write in %1 (%2)")
            .arg(info.absolutePath(), qt_error_string(errno));
    // Set outright: the umask would narrow a mode meant to be read by others.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.constData(), target.constData()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return QStringLiteral("cannot write %1 (%2)").arg(path, qt_error_string(err));
    }
    syncFolder(QFile::encodeName(info.absolutePath()));
    return {};
}

bool appendToFile(const QString& path, const QByteArray& content) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat before {};
    bool ok = ::fstat(fd, &before) == 0;
    if (ok && !(writeAll(fd, content) && ::fdatasync(fd) == 0)) {
        ok = false;
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
    }
    return ::close(fd) == 0 && ok;
}

void removeStaleSaveTemps(const QString& file) {
    const QFileInfo info(file);
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QString prefix = info.fileName() + QLatin1Char('.');
    // The names are matched here rather than with a name filter, which would compile a
    // regular expression on every start.
    QDirIterator it(info.absolutePath(), QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix)) continue;
        const QStringView tail = QStringView(name).mid(prefix.size());
        const bool ours = std::all_of(tail.begin(), tail.end(), [](QChar c) {
            return c.isLetterOrNumber() && c.unicode() < 128;
        });
        if (ours && it.fileInfo().lastModified().toUTC() < cutoff) QFile::remove(it.filePath());
    }
}

}  // namespace zenrun
