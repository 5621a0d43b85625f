#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace zenrun {

// Replaces the file at `path` as a whole: the content goes to a temporary beside it
// ("NAME.XXXXXX", created with `mode` from the start, so a password is never readable by
// others), is synced, renamed over `path`, and the folder is synced, so a reader, a kill or a
// power cut sees the old file or the new one, never a part. A symbolic link at `path` is
// replaced, not followed. Returns an empty string when done, otherwise why not; then `path`
// is as it was and no temporary is left.
QString writeFileAtomically(const QString& path, const QByteArray& content, mode_t mode = 0600);

// Adds `content` to the end of the existing file at `path` in one write and syncs its data.
// A kill may leave only the first part of it there (a reader must take an unfinished last line
// for none); a write that fails is cut back off where the file system lets it. False when the
// file is missing, is a symbolic link (not followed) or the content could not be added.
bool appendToFile(const QString& path, const QByteArray& content);

// A write killed before its rename leaves its temporary behind for good. Removes such
// temporaries of `file` older than a minute: a write takes milliseconds, so an older one
// belongs to no write still running.
void removeStaleSaveTemps(const QString& file);

}  // namespace zenrun
