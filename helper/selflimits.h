#pragma once

// What zenrun-helperd does for itself at start where no service manager limited it (started by
// the bus without systemd, or by hand): the same limits its systemd unit sets.

#include <QByteArray>
#include <QString>

namespace zenrun::selflimits {

// Keeps CAP_NET_ADMIN, CAP_NET_RAW and CAP_NET_BIND_SERVICE and drops every other capability
// from the bounding, permitted, effective, inheritable and ambient sets, then sets
// no_new_privs, so pppd and everything it starts can never hold more. Returns what went
// wrong, empty when the process holds no more than those three.
QString limitCapabilities();

// Makes the folder where it is missing and closes it to everyone but its owner (0700), also
// when it was already there with a wider mode. Returns what went wrong, empty when done.
QString privateFolder(const QString& path);

// The helper's PID in a file of its run folder, for the package's maintainer scripts (which
// stop it by signal wherever no systemd does). The file is locked while the helper runs, so a
// second helper learns at once that one is there, and removed at a clean exit.
class PidFile {
public:
    PidFile() = default;
    PidFile(const PidFile&) = delete;
    PidFile& operator=(const PidFile&) = delete;
    ~PidFile();

    // Returns what went wrong, empty when the file is ours and holds our PID.
    QString take(const QString& path);

private:
    int fd_ = -1;
    QByteArray path_;
};

}  // namespace zenrun::selflimits
