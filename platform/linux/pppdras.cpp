/*
 * Dials PPTP links by running pppd as a child process, and L2TP links through one shared xl2tpd
 * that starts its own pppd; entries live as pppd peers files under peersDir. Calls take the entry
 * name and values from members (entryName_, entry_, dialUser_, and the others) rather than from
 * arguments, and failures go through refuse() into statusStr_ and statusReason_. Each dial is a
 * Link kept in dials_ under its handle; evaluate() works out its step from pppd's pid file and the
 * netlink view of its interface, and runs on every netlink change, on a one-second timer while any
 * link is live, and after xl2tpd exits. ended() closes a Link exactly once, reports it through
 * onStateChanged (and onLinkEnded for a link that had come up), and stops xl2tpd when no L2TP link
 * is left. state_ mirrors the latest dial only.
 */
#include "platform/linux/pppdras.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>

#include "platform/clock.h"
#include "platform/linux/netlinklinks.h"
#include "platform/linux/ourprocesses.h"
#include "platform/linux/pppdexit.h"
#include "platform/linux/xl2tpdinstance.h"

namespace zenrun {

namespace {

// Dial steps stored while a dial is under way, in the numbering the callers keep.
constexpr std::uint16_t kStepOpenPort = 0;      // pppd started
// evaluate() moves from 0 straight to 5 once the interface exists but is not yet up with an
// address.
constexpr std::uint16_t kStepAuthenticate = 5;  // the interface exists; LCP, auth, IPCP under way

constexpr int kAlreadyExists = 183;  // validateName: an entry of that name is there
// Polling interval while any link is not over.
constexpr int kLookAgainMs = 1000;
// Exit status passed to ended() when none is known; ended() then reports the tunnel as not set up,
// whatever the protocol.
constexpr int kExitStatusUnknown = -2;

// Written beside the target and renamed over it, so readers see the old file or the new one;
// created 0600 from the start, since it holds a password.
QString writePrivateFile(const QString& path, const QByteArray& content) {
    // Returns an empty string on success, otherwise a message for the user; the template is a
    // hidden ".<name>.XXXXXX" in the target's own directory, so the rename stays within one file
    // system.
    const QFileInfo info(path);
    QByteArray tmpl = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                        info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("cannot write in %1 (%2)")
            .arg(info.absolutePath(), qt_error_string(errno));
    // The mode is set on the descriptor before any byte of the secret is written.
    bool ok = ::fchmod(fd, 0600) == 0;
    // Partial writes carry on from where they stopped and EINTR retries; any other failure, or a
    // write of zero bytes, ends the loop as a failure.
    for (qsizetype done = 0; ok && done < content.size();) {
        const ssize_t n =
            ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += n;
    }
    // Flushed to disk before the rename, so the name never points at a file whose content was not
    // yet written.
    ok = ok && ::fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is not left open; its own
    // failure also counts.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmpl.constData(), QFile::encodeName(path).constData()) != 0) {
        // errno is taken before unlink can change it; the temporary file is removed and the target
        // keeps its old content.
        const QString why = qt_error_string(errno);
        ::unlink(tmpl.constData());
        return QStringLiteral("cannot write %1 (%2)").arg(path, why);
    }
    return {};
}

}  // namespace

// One dial's record; it stays in dials_ after the dial ends so its handle still answers, until a
// later connectEx drops it.
struct PppdRas::Link {
    int handle = 0;
    QString entry;
    QString linkname;
    bool l2tp = false;
    std::unique_ptr<QProcess> pppd;  // PPTP: our child; L2TP: xl2tpd's, found by its pid file
    // PPTP: from QProcess at start; L2TP: from the pid file once its command line is ours. 0 until
    // known.
    pid_t pid = 0;
    // Interface name read with the pid file; empty until pppd has written it.
    QString ifname;
    // The last step reported, or after ended() kRasDisconnected or the dial error's code.
    std::uint16_t state = kStepOpenPort;
    // Set once the interface was seen up with a local address, and never cleared; it decides how
    // ended() reports the end.
    bool up = false;
    // Set only by ended(); an over link is not evaluated again.
    bool over = false;
    // Set by disconnectEx, so the end reads as a plain disconnect, with no error text and no
    // onLinkEnded.
    bool hangingUp = false;
    // Interface byte counters when the link came up or when resetPerfStats last ran;
    // refreshCounters reports the growth beyond them.
    std::uint64_t baseTx = 0, baseRx = 0;
};

PppdRas::PppdRas(Clock& clock, PppdRasPaths paths)
    : clock_(clock),
      paths_(std::move(paths)),
      links_(std::make_unique<NetlinkLinks>()),
      xl2tpd_(std::make_unique<Xl2tpdInstance>(paths_.runDir)),
      lookAgain_(std::make_unique<QTimer>()) {
    // Any change to the interfaces re-evaluates every live link.
    links_->onChange = [this] { evaluate(); };
    lookAgain_->setInterval(kLookAgainMs);
    // The timer is the context object, so the slot cannot outlive it.
    QObject::connect(lookAgain_.get(), &QTimer::timeout, lookAgain_.get(), [this] { evaluate(); });
    xl2tpd_->onExit = [this] {
        // pppd may still be closing; the next look sees it gone.
        QTimer::singleShot(0, lookAgain_.get(), [this] { evaluate(); });
    };
}

// The program's normal end: nothing of ours outlives it.
PppdRas::~PppdRas() {
    // Hangs up every live dial first, then ends stray pppd processes and removes this program's
    // files.
    cleanupLeftovers();
    for (auto& [handle, link] : dials_) {
        // A pppd still running is then killed; disconnect() first drops its signal connections, so
        // finished() cannot reach ended() during destruction.
        if (!link->pppd || link->pppd->state() == QProcess::NotRunning) continue;
        link->pppd->disconnect();
        link->pppd->kill();
        link->pppd->waitForFinished(1000);
    }
}

QString PppdRas::peersPath(const QString& name) const {
    // The file name is the entry's link name, the same name pppd is given as linkname and uses for
    // its pid file.
    return paths_.peersDir + QLatin1Char('/') + pppd::linkName(name);
}

// Records the reason for the status text and hands the code back, so callers can return
// refuse(...) directly.
int PppdRas::refuse(int code, RasReason reason, const QString& why) {
    statusStr_ = why;
    statusReason_ = reason;
    return code;
}

// A name with a slash must be an executable file and is made absolute; a bare name is searched in
// the sbin directories first, then on PATH. Empty when not found.
QString PppdRas::resolve(const QString& program) const {
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo f(program);
        return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
    }
    const QString sbin = QStandardPaths::findExecutable(
        program,
        {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return sbin.isEmpty() ? QStandardPaths::findExecutable(program) : sbin;
}

// Checks in order: /dev/ppp opens, pppd is there, then pptp or xl2tpd by protocol; the first miss
// is returned, and an empty why means nothing is missing.
PppdRas::Missing PppdRas::preflight(bool l2tp) const {
    const int fd = ::open(QFile::encodeName(paths_.devPpp).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // A permission error means the device is there; any other open failure is read as no
        // kernel PPP.
        if (errno == EACCES || errno == EPERM)
            return {RasReason::NeedsRoot,
                    QStringLiteral("%1 cannot be opened without administrator rights (run as root)")
                        .arg(paths_.devPpp)};
        return {RasReason::NoKernelPpp,
                QStringLiteral("this system has no kernel PPP support (%1, module ppp_generic)")
                    .arg(paths_.devPpp)};
    }
    ::close(fd);
    if (resolve(paths_.pppd).isEmpty())
        return {RasReason::PppdMissing,
                QStringLiteral("pppd is not installed (%1, package ppp)").arg(paths_.pppd)};
    if (!l2tp && resolve(paths_.pptp).isEmpty())
        return {RasReason::PptpMissing,
                QStringLiteral("pptp is not installed (%1, package pptp-linux)").arg(paths_.pptp)};
    if (l2tp && resolve(paths_.xl2tpd).isEmpty())
        return {RasReason::Xl2tpdMissing,
                QStringLiteral("xl2tpd is not installed (%1, package xl2tpd)").arg(paths_.xl2tpd)};
    return {};
}

// --- Entry editor

std::optional<pppd::StoredEntry> PppdRas::readEntry(const QString& name) const {
    // A name checkEntryName rejects is treated as absent before any path is built from it.
    if (!pppd::checkEntryName(name).isEmpty()) return std::nullopt;
    QFile f(peersPath(name));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return pppd::parsePeersFile(QString::fromUtf8(f.readAll()));
}

int PppdRas::writeEntry(const QString& name, const pppd::StoredEntry& stored) {
    QString pptp = resolve(paths_.pptp);
    if (pptp.isEmpty()) pptp = paths_.pptp;  // the dial's preflight names it if it stays missing
    // An L2TP entry is written even when no pptp path passes the check.
    if (!stored.entry.l2tp())
        if (QString why = pppd::checkProgramPath(pptp); !why.isEmpty())
            return refuse(rascode::kPortNotAvailable, RasReason::ProgramFailed, why);
    // mkpath creates parents too and succeeds when the directory is already there.
    if (!QDir().mkpath(paths_.peersDir))
        return refuse(rascode::kCannotWritePhonebook, RasReason::EntryUnwritable,
                      QStringLiteral("cannot create %1").arg(paths_.peersDir));
    const QString why =
        writePrivateFile(peersPath(name), pppd::peersFile(name, stored, pptp).toUtf8());
    if (!why.isEmpty())
        return refuse(rascode::kCannotWritePhonebook, RasReason::EntryUnwritable, why);
    return 0;
}

int PppdRas::putAllEntryProps(const QString& name) {
    if (QString why = pppd::checkEntryName(name); !why.isEmpty())
        return refuse(rascode::kInvalidName, RasReason::RefusedValue, why);
    // The server address is carried in entry_.phoneNumber.
    if (QString why = pppd::checkServer(entry_.phoneNumber); !why.isEmpty())
        return refuse(rascode::kCannotLoadString, RasReason::RefusedValue, why);
    pppd::StoredEntry stored;
    // Replacing an entry keeps the credentials stored with it.
    if (const auto old = readEntry(name)) stored = *old;
    stored.entry = entry_;
    return writeEntry(name, stored);
}

int PppdRas::putDialProps(const QString& name) {
    if (QString why = pppd::checkEntryName(name); !why.isEmpty())
        return refuse(rascode::kInvalidName, RasReason::RefusedValue, why);
    // Credentials are only stored with an entry already on disk; everything else in it is kept as
    // read.
    auto stored = readEntry(name);
    if (!stored)
        return refuse(
            rascode::kCannotFindPhonebookEntry, RasReason::EntryMissing,
            QStringLiteral("there is no dial-up entry %1 (%2)").arg(name, peersPath(name)));
    if (QString why = pppd::checkSecret(QStringLiteral("user name"), dialUser_); !why.isEmpty())
        return refuse(rascode::kCannotLoadString, RasReason::RefusedValue, why);
    if (QString why = pppd::checkSecret(QStringLiteral("password"), dialPassword_); !why.isEmpty())
        return refuse(rascode::kCannotLoadString, RasReason::RefusedValue, why);
    stored->user = dialUser_;
    stored->password = dialPassword_;
    // Marks credentials as stored even when both values are empty.
    stored->hasCredentials = true;
    return writeEntry(name, *stored);
}

// 0 for a valid name with no file yet, kInvalidName, or kAlreadyExists when the peers file is
// there; it leaves the status text alone.
int PppdRas::validateName(const QString& name) {
    if (!pppd::checkEntryName(name).isEmpty()) return rascode::kInvalidName;
    return QFileInfo::exists(peersPath(name)) ? kAlreadyExists : 0;
}

// Empty both for a missing entry and for one with no server.
QString PppdRas::phoneNumberOf(const QString& name) {
    const auto stored = readEntry(name);
    return stored ? stored->entry.phoneNumber : QString();
}

int PppdRas::deletePhonebook() {
    if (!pppd::checkEntryName(entryName_).isEmpty())
        return refuse(rascode::kCannotFindPhonebookEntry, RasReason::EntryMissing,
                      QStringLiteral("there is no dial-up entry \"%1\"").arg(entryName_));
    if (!QFile::remove(peersPath(entryName_)))
        return refuse(rascode::kCannotFindPhonebookEntry, RasReason::EntryMissing,
                      QStringLiteral("cannot delete %1").arg(peersPath(entryName_)));
    // On success the current entry name is forgotten.
    entryName_.clear();
    return 0;
}

// --- Connection

int PppdRas::getDialParams() {
    // The credentials read here are checked again by connectEx with the stored ones.
    const auto stored = readEntry(entryName_);
    if (!stored)
        return refuse(rascode::kCannotFindPhonebookEntry, RasReason::EntryMissing,
                      QStringLiteral("there is no dial-up entry \"%1\" in %2")
                          .arg(entryName_, paths_.peersDir));
    paramUser_ = stored->user;
    paramPassword_ = stored->password;
    return 0;
}

int PppdRas::connectEx(int& handle) {
    if (QString why = pppd::checkEntryName(entryName_); !why.isEmpty())
        return refuse(rascode::kCannotFindPhonebookEntry, RasReason::EntryMissing, why);
    const auto stored = readEntry(entryName_);
    if (!stored)
        return refuse(rascode::kCannotFindPhonebookEntry, RasReason::EntryMissing,
                      QStringLiteral("there is no dial-up entry \"%1\" in %2")
                          .arg(entryName_, paths_.peersDir));
    // The file may have been edited since we wrote it: what reaches pppd is checked again.
    const bool l2tp = stored->entry.l2tp();
    if (QString why = pppd::checkServer(stored->entry.phoneNumber); !why.isEmpty())
        return refuse(rascode::kCannotLoadString, RasReason::RefusedValue, why);
    // All four values must pass checkSecret; the first that fails decides the message.
    for (const auto& [what, value] : {std::pair{QStringLiteral("user name"), stored->user},
                                      std::pair{QStringLiteral("password"), stored->password},
                                      std::pair{QStringLiteral("user name"), paramUser_},
                                      std::pair{QStringLiteral("password"), paramPassword_}})
        if (QString why = pppd::checkSecret(what, value); !why.isEmpty())
            return refuse(rascode::kCannotLoadString, RasReason::RefusedValue, why);
    // The system's PPP tools are checked only once the entry itself is sound.
    if (const Missing missing = preflight(l2tp); !missing.why.isEmpty())
        return refuse(rascode::kPortNotAvailable, missing.reason, missing.why);

    // Ended dials are only remembered to answer for their handles; unknown handles answer alike.
    // One whose pppd is still on its way out (the interface goes before pppd has ended) stays
    // until that pppd has ended: dropping its process would kill it and leave its pid file.
    for (auto it = dials_.begin(); it != dials_.end();) {
        const Link& l = *it->second;
        const bool ending = l.pppd && l.pppd->state() != QProcess::NotRunning;
        // The handle watched for traffic counters is also kept.
        it = l.over && !ending && it->first != watched_ ? dials_.erase(it) : std::next(it);
    }

    auto link = std::make_unique<Link>();
    // Handles only grow, so a dropped handle is not handed out again and find() returns null for
    // it.
    link->handle = nextHandle_++;
    link->entry = entryName_;
    link->linkname = pppd::linkName(entryName_);
    link->l2tp = l2tp;
    const QString options = peersPath(entryName_);
    if (l2tp) {
        // All L2TP dials share the one xl2tpd instance, so only one may be live at a time.
        for (const auto& [h, other] : dials_)
            if (other->l2tp && !other->over)
                return refuse(rascode::kPortNotAvailable, RasReason::ProgramFailed,
                              QStringLiteral("another L2TP link of this program is still up"));
        // xl2tpd starts this link's pppd; the link has no QProcess and learns the pid from the pid
        // file in evaluate().
        if (QString why = xl2tpd_->dial(resolve(paths_.xl2tpd), link->linkname,
                                        stored->entry.phoneNumber, options);
            !why.isEmpty())
            return refuse(rascode::kPortNotAvailable, RasReason::ProgramFailed, why);
    } else {
        // PPTP: pppd reads the peers file as options; nodetach keeps it our child, so its exit
        // arrives through finished().
        link->pppd = std::make_unique<QProcess>();
        link->pppd->setProgram(resolve(paths_.pppd));
        link->pppd->setArguments({QStringLiteral("file"), options, QStringLiteral("linkname"),
                                  link->linkname, QStringLiteral("nodetach")});
        // With all three standard streams on the null device, pppd neither waits for input nor
        // fills a pipe.
        link->pppd->setStandardInputFile(QProcess::nullDevice());
        link->pppd->setStandardOutputFile(QProcess::nullDevice());
        link->pppd->setStandardErrorFile(QProcess::nullDevice());
        link->pppd->start();
        if (!link->pppd->waitForStarted(5000))
            return refuse(
                rascode::kPortNotAvailable, RasReason::ProgramFailed,
                QStringLiteral("pppd could not be started (%1)").arg(resolve(paths_.pppd)));
        link->pid = static_cast<pid_t>(link->pppd->processId());
        const int h = link->handle;
        // The handle, not a pointer, is captured, so a record erased before the signal is simply
        // not found; a crash exit becomes -1.
        QObject::connect(link->pppd.get(), &QProcess::finished, lookAgain_.get(),
                         [this, h](int code, QProcess::ExitStatus how) {
                             if (Link* l = find(h))
                                 ended(*l, how == QProcess::NormalExit ? code : -1);
                         });
    }
    handle = link->handle;
    // This dial becomes the one state_ follows; the timer polls until no link is live.
    latest_ = handle;
    state_ = kStepOpenPort;
    dials_[handle] = std::move(link);
    lookAgain_->start();
    return 0;
}

PppdRas::Link* PppdRas::find(int handle) {
    const auto it = dials_.find(handle);
    return it == dials_.end() ? nullptr : it->second.get();
}

void PppdRas::evaluate() {
    // Evaluates every live link; the timer stops once none is left, and connectEx starts it again.
    bool anyLive = false;
    for (auto& [handle, link] : dials_) {
        if (!link->over) evaluate(*link);
        anyLive = anyLive || !link->over;
    }
    if (!anyLive) lookAgain_->stop();
}

void PppdRas::evaluate(Link& link) {
    if (link.over) return;
    QString ifname;
    const pid_t pid = procs::readPidFile(
        paths_.pidDir + QStringLiteral("/ppp-") + link.linkname + QStringLiteral(".pid"), &ifname);
    // The pid file's pid is taken only when it fits: for PPTP it must be our child's pid, for L2TP
    // a process whose command line isOurs.
    if (pid > 0 && (link.l2tp ? isOurs(procs::cmdline(pid)) : pid == link.pid)) {
        link.pid = pid;
        if (!ifname.isEmpty()) link.ifname = ifname;
    }
    if (link.l2tp) {
        // xl2tpd's pppd: its end shows as its pid gone; a tunnel that never started, as xl2tpd
        // gone.
        const bool pppdGone = link.pid > 0 && !procs::alive(link.pid);
        // Before the link is up, xl2tpd exiting ends the attempt; once up, only the end of pppd or
        // the loss of the interface ends it.
        if (pppdGone || (!xl2tpd_->running() && !link.up)) {
            ended(link, kExitStatusUnknown);
            return;
        }
    }
    const auto info = links_->find(link.ifname);
    std::uint16_t next = link.state;
    // Until the interface appears the step stays where it was.
    if (!info) {
        if (link.up) {
            // The interface went away: the link dropped even if pppd lingers.
            if (link.pppd && link.pppd->state() != QProcess::NotRunning) link.pppd->terminate();
            ended(link, kExitStatusUnknown);
            return;
        }
    } else if (!link.up && info->up && !info->local.isEmpty()) {
        link.up = true;
        link.baseTx = info->txBytes;
        link.baseRx = info->rxBytes;
        next = kRasConnected;
    } else if (!link.up) {
        // The interface exists but has no address or is not up yet: negotiation is under way.
        next = kStepAuthenticate;
    }
    // Callers hear of a step only when it changes.
    if (link.state != next && onStateChanged) onStateChanged(link.handle, next, QString());
    link.state = next;
    // Only the latest dial moves state_.
    if (link.handle == latest_ && state_ != next &&
        !(state_ == kRasConnected && next == kRasConnected))
        state_ = next;
}

void PppdRas::ended(Link& link, int exitStatus) {
    // Runs at most once per link, whichever of finished(), evaluate() or disconnectEx gets there
    // first.
    if (link.over) return;
    link.over = true;
    if (link.hangingUp) {
        link.state = kRasDisconnected;
    } else if (link.up) {
        link.state = kRasDisconnected;
        const int h = link.handle;
        // Queued, so the handler may hang up or redial without meeting this call half done.
        QTimer::singleShot(0, lookAgain_.get(), [this, h] {
            if (onLinkEnded) onLinkEnded(h);
        });
    } else {
        // A link that never came up keeps the dial error's code as its state and the reason in
        // statusStr_.
        const pppd::ExitMeaning m =
            link.l2tp || exitStatus == kExitStatusUnknown
                ? pppd::ExitMeaning{rascode::kNoResponses,
                                    QStringLiteral("the L2TP tunnel could not be set up")}
                : pppd::exitMeaning(exitStatus);
        link.state = static_cast<std::uint16_t>(m.code);
        statusStr_ = m.reason;
        statusReason_ = RasReason::Unknown;  // the dial error's code says it
    }
    // The error text goes with the callback only when the link never came up.
    if (onStateChanged) onStateChanged(link.handle, link.state, link.up ? QString() : statusStr_);
    if (link.handle == latest_) state_ = link.state;
    // A pppd that was killed leaves its pid file behind.
    const QString pidFile =
        paths_.pidDir + QStringLiteral("/ppp-") + link.linkname + QStringLiteral(".pid");
    // Removed only while it still names this dead pid, so a newer pppd's file under the same link
    // name stays.
    if (link.pid > 0 && !procs::alive(link.pid) && procs::readPidFile(pidFile) == link.pid)
        QFile::remove(pidFile);
    // The last L2TP link to end stops xl2tpd.
    if (link.l2tp) finishL2tpIfIdle();
}

void PppdRas::finishL2tpIfIdle() {
    for (const auto& [h, link] : dials_)
        if (link->l2tp && !link->over) return;
    if (xl2tpd_->running()) xl2tpd_->stop();
}

std::uint16_t PppdRas::queried(int handle) {
    Link* link = find(handle);
    if (!link) return kRasQueryFailed;
    // Re-evaluated before answering; an unknown handle and an ended one both read as
    // kRasQueryFailed.
    evaluate(*link);
    return link->over ? kRasQueryFailed : link->state;
}

void PppdRas::currentStatusEx(int handle) {
    state_ = queried(handle);
}

void PppdRas::disconnectEx(int handle, int waitMs, int pollMs) {
    Link* link = find(handle);
    if (!link || link->over) {
        state_ = kRasQueryFailed;
        return;
    }
    link->hangingUp = true;
    if (link->pppd) {
        // PPTP: SIGTERM to our child; L2TP: only to a pid whose command line is still ours.
        link->pppd->terminate();
    } else if (link->pid > 0 && isOurs(procs::cmdline(link->pid))) {
        ::kill(link->pid, SIGTERM);
    } else {
        // xl2tpd has not started pppd yet: ending the tunnel ends the attempt.
        xl2tpd_->stop(waitMs);
    }
    // Polls for up to waitMs, sleeping pollMs between looks, and returns as soon as the link reads
    // disconnected or gone.
    const std::uint32_t start = clock_.tickCount();
    for (;;) {
        currentStatusEx(handle);
        if (state_ == kRasDisconnected || state_ == kRasQueryFailed) return;
        // The unsigned difference stays right when the tick counter wraps.
        if (static_cast<int>(clock_.tickCount() - start) >= waitMs) break;
        clock_.waitms(pollMs);
    }
    // Still there after the wait: it goes without a goodbye to the peer.
    link = find(handle);
    if (!link || link->over) return;
    if (link->pppd) {
        link->pppd->kill();
        link->pppd->waitForFinished(1000);
    } else if (link->pid > 0 && isOurs(procs::cmdline(link->pid))) {
        ::kill(link->pid, SIGKILL);
    }
    // When the kill brought no end through finished() or evaluate(), the link is ended here;
    // hangingUp makes it read as disconnected.
    if ((link = find(handle)) && !link->over) ended(*link, -1);
}

PppdRas::Active PppdRas::getConnection() {
    for (auto& [handle, link] : dials_) {
        evaluate(*link);
        // The first live dial found, each link re-evaluated on the way; empty when none is live.
        if (!link->over) return {link->entry, handle};
    }
    return {};
}

std::optional<RasProjection> PppdRas::ipProjection(int handle) {
    Link* link = find(handle);
    // Only for a link that came up and whose interface still has a local address.
    if (!link || link->over || !link->up) return std::nullopt;
    const auto info = links_->find(link->ifname);
    if (!info || info->local.isEmpty()) return std::nullopt;
    return RasProjection{info->local, info->peer, link->ifname};
}

// --- Traffic counters

void PppdRas::watch(int /*slot*/, int handle) {
    // The slot is ignored: one handle is watched at a time.
    watched_ = handle;
}

void PppdRas::refreshCounters() {
    // Both counts read 0 unless the watched link is up.
    xmited_ = rcved_ = 0;
    Link* link = find(watched_);
    if (!link || link->over || !link->up) return;
    if (const auto info = links_->find(link->ifname)) {
        // A counter below its base reads 0 rather than wrapping round.
        xmited_ = info->txBytes >= link->baseTx ? info->txBytes - link->baseTx : 0;
        rcved_ = info->rxBytes >= link->baseRx ? info->rxBytes - link->baseRx : 0;
    }
}

void PppdRas::resetPerfStats() {
    xmited_ = rcved_ = 0;
    Link* link = find(watched_);
    if (!link || link->over || !link->up) return;
    if (const auto info = links_->find(link->ifname)) {
        // The next refresh counts from now.
        link->baseTx = info->txBytes;
        link->baseRx = info->rxBytes;
    }
}

// --- Leftovers

bool PppdRas::isOurs(const QStringList& args) const {
    // Ours means the program is pppd, or has the configured pppd's file name, and some argument
    // starts with peersDir and this program's prefix.
    if (args.isEmpty()) return false;
    const QString program = QFileInfo(args.first()).fileName();
    const QString pppd = QFileInfo(paths_.pppd).fileName();
    if (program != QLatin1String("pppd") && program != pppd) return false;
    const QString ours = paths_.peersDir + QLatin1Char('/') + QLatin1String(pppd::kPrefix);
    for (const QString& a : args)
        if (a.startsWith(ours)) return true;
    return false;
}

void PppdRas::cleanupLeftovers() {
    for (auto& [handle, link] : dials_)
        if (!link->over) disconnectEx(handle);
    // Then any other pppd process whose command line isOurs, whether or not it is in dials_.
    for (const pid_t pid : procs::matching([this](const QStringList& a) { return isOurs(a); }))
        procs::terminate(pid, 3000);
    // Pid files of ours whose pppd is gone (killed) would name an interface that no longer exists.
    const QDir pids(paths_.pidDir);
    for (const QString& f : pids.entryList(
             {QStringLiteral("ppp-%1*.pid").arg(QLatin1String(pppd::kPrefix))}, QDir::Files)) {
        const pid_t pid = procs::readPidFile(pids.filePath(f));
        // A pid file whose process is alive and ours gets that process ended; one whose pid cannot
        // be read or whose process is gone is removed.
        if (pid > 0 && procs::alive(pid) && isOurs(procs::cmdline(pid)))
            procs::terminate(pid, 3000);
        if (pid <= 0 || !procs::alive(pid)) QFile::remove(pids.filePath(f));
    }
    // A running xl2tpd of ours is stopped; otherwise stopLeftover handles one that is not running.
    if (xl2tpd_->running())
        xl2tpd_->stop();
    else
        xl2tpd_->stopLeftover();
    // Our entries, and the half-written ones of a write that was cut short.
    const QDir peers(paths_.peersDir);
    const QString prefix = QLatin1String(pppd::kPrefix);
    for (const QString& f :
         peers.entryList({prefix + QLatin1Char('*'), QLatin1Char('.') + prefix + QLatin1Char('*')},
                         QDir::Files | QDir::Hidden)) {
        // Only names with a digit right after the prefix are removed, the hidden temporary files
        // of writePrivateFile included; other files sharing the prefix stay.
        const QString rest = f.mid(f.indexOf(prefix) + prefix.size());
        if (!rest.isEmpty() && rest.front().isDigit()) QFile::remove(peers.filePath(f));
    }
}

}  // namespace zenrun
