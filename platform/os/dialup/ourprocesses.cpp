/*
 * Small helpers over /proc and signals for finding, checking and stopping processes. matching
 * walks /proc through cmdline, alive joins a signal probe with the process state, and terminate
 * polls alive between SIGTERM and SIGKILL.
 */
#include "platform/os/dialup/ourprocesses.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <thread>

namespace zenrun::procs {

QStringList cmdline(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray raw = f.readAll();
    // The arguments are NUL-terminated, so the last NUL is dropped before splitting; an empty
    // cmdline, as a kernel thread has, gives an empty list.
    if (raw.endsWith('\0')) raw.chop(1);
    if (raw.isEmpty()) return {};
    QStringList out;
    for (const QByteArray& a : raw.split('\0')) out << QString::fromLocal8Bit(a);
    return out;
}

bool alive(pid_t pid) {
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    // In "123 (pppd) S …" the state letter sits two past the last ')', which also copes with a ')'
    // inside the name; a zombie still answers kill 0, so 'Z' counts as dead.
    return close >= 0 && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

std::vector<pid_t> matching(const std::function<bool(const QStringList&)>& match) {
    std::vector<pid_t> out;
    const pid_t self = getpid();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        // Non-numeric entries such as "self" fail toInt and are skipped, as is this process
        // itself.
        if (!ok || pid == self) continue;
        const QStringList args = cmdline(pid);
        if (!args.isEmpty() && match(args)) out.push_back(pid);
    }
    return out;
}

pid_t readPidFile(const QString& path, QString* ifname) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // Only the first 256 bytes are read: line one is the pid, line two, if present, the interface
    // name.
    const QList<QByteArray> lines = f.read(256).split('\n');
    bool ok = false;
    const pid_t pid = lines.value(0).trimmed().toInt(&ok);
    if (!ok || pid <= 0) return 0;
    if (ifname) *ifname = QString::fromLatin1(lines.value(1).trimmed());
    return pid;
}

void terminate(pid_t pid, int waitMs) {
    if (!alive(pid)) return;
    ::kill(pid, SIGTERM);
    // Polls in 50 ms steps, so waitMs 200 allows up to four sleeps before the SIGKILL.
    for (int waited = 0; waited < waitMs && alive(pid); waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (alive(pid)) ::kill(pid, SIGKILL);
}

}  // namespace zenrun::procs
