/*
 * Runs a private xl2tpd child that autodials one L2TP tunnel, with its configuration, secrets, pid
 * and control files all kept under runDir_. dial() first stops any earlier instance, then writes
 * the secrets and configuration files and starts the program in the foreground (-D) with those
 * paths. stop() ends the process and removeFiles() deletes the four files. The stopping_ flag lets
 * the finished handler tell an exit that stop() caused from one that happened by itself; only the
 * second removes the files and calls onExit. stopLeftover() deals with an instance from an earlier
 * run, found through its pid file.
 */
#include "platform/os/dialup/xl2tpdinstance.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "platform/atomicfile.h"
#include "platform/os/dialup/ourprocesses.h"

namespace zenrun {

Xl2tpdInstance::Xl2tpdInstance(QString runDir) : runDir_(std::move(runDir)) {}

// Waits only one second for SIGTERM before falling back to SIGKILL, so destruction stays short.
Xl2tpdInstance::~Xl2tpdInstance() {
    stop(1000);
}

QString Xl2tpdInstance::configPath() const {
    return runDir_ + QStringLiteral("/xl2tpd.conf");
}
QString Xl2tpdInstance::pidPath() const {
    return runDir_ + QStringLiteral("/xl2tpd.pid");
}

bool Xl2tpdInstance::running() const {
    return proc_ && proc_->state() != QProcess::NotRunning;
}

QString Xl2tpdInstance::dial(const QString& program, const QString& lac, const QString& lns,
                             const QString& optionsFile) {
    // stop() sets stopping_ around its teardown, so the old instance's finished handler does not
    // report this restart through onExit.
    stop();
    if (!QDir().mkpath(runDir_)) return QStringLiteral("cannot create %1").arg(runDir_);
    ::chmod(QFile::encodeName(runDir_).constData(), 0700);
    const QString secrets = runDir_ + QStringLiteral("/l2tp-secrets");
    const QString config = QStringLiteral(
                               "; zenrun's own L2TP tunnel; removed when its last link ends\n"
                               "[global]\n"
                               "auth file = %1\n"
                               "access control = no\n"
                               "\n"
                               "[lac %2]\n"
                               "lns = %3\n"
                               "pppoptfile = %4\n"
                               "autodial = yes\n"
                               "redial = no\n"
                               "length bit = yes\n")
                               .arg(secrets, lac, lns, optionsFile);
    // The secrets file comes first because the config names it as its auth file.
    // writeFileAtomically returns an empty string on success.
    if (QString why = writeFileAtomically(secrets, "# no tunnel secrets\n"); !why.isEmpty()) return why;
    if (QString why = writeFileAtomically(configPath(), config.toUtf8()); !why.isEmpty()) return why;

    proc_ = std::make_unique<QProcess>();
    proc_->setProgram(program);
    proc_->setArguments({QStringLiteral("-D"), QStringLiteral("-c"), configPath(),
                         QStringLiteral("-s"), secrets, QStringLiteral("-p"), pidPath(),
                         QStringLiteral("-C"), runDir_ + QStringLiteral("/l2tp-control")});
    proc_->setStandardInputFile(QProcess::nullDevice());
    proc_->setStandardOutputFile(QProcess::nullDevice());
    proc_->setStandardErrorFile(QProcess::nullDevice());
    // Using proc_ as the context object ends the connection when that QProcess is destroyed.
    QObject::connect(proc_.get(), &QProcess::finished, proc_.get(), [this] {
        if (stopping_) return;
        removeFiles();
        if (onExit) onExit();
    });
    proc_->start();
    // Waits up to five seconds for the start. On failure the process object and any files just
    // written are dropped.
    if (!proc_->waitForStarted(5000)) {
        const QString why = QStringLiteral("xl2tpd could not be started (%1)").arg(program);
        proc_.reset();
        removeFiles();
        return why;
    }
    return {};
}

void Xl2tpdInstance::stop(int waitMs) {
    if (proc_) {
        stopping_ = true;
        if (proc_->state() != QProcess::NotRunning) {
            proc_->terminate();
            // Allows waitMs after SIGTERM, then sends SIGKILL and waits up to 1000 ms more.
            if (!proc_->waitForFinished(waitMs)) {
                proc_->kill();
                proc_->waitForFinished(1000);
            }
        }
        // stopping_ is still true here, so a finished signal delivered during terminate, wait or
        // reset returns early.
        proc_.reset();
        stopping_ = false;
    }
    // Runs even with no process, for example after a dial that failed before starting.
    removeFiles();
}

void Xl2tpdInstance::stopLeftover() {
    if (running()) return;
    const pid_t pid = procs::readPidFile(pidPath());
    // Signals the pid only when its command line contains our config path. A reused pid or the
    // system's own xl2tpd is therefore left alone.
    if (pid > 0 && procs::cmdline(pid).contains(configPath())) procs::terminate(pid, 3000);
    removeFiles();
}

void Xl2tpdInstance::removeFiles() {
    for (const char* name : {"xl2tpd.conf", "l2tp-secrets", "xl2tpd.pid", "l2tp-control"})
        QFile::remove(runDir_ + QLatin1Char('/') + QLatin1String(name));
}

}  // namespace zenrun
