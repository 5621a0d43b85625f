#include "platform/savetemps.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace zenrun {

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
