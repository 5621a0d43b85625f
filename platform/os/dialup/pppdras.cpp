// The dial-up service through pppd: its entries (files in the peers folder), the check that
// dialling can work, and the clean-up of what an earlier run left; the links themselves are
// dialled and followed in pppddial.cpp.
#include "platform/os/dialup/pppdras.h"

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

#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/os/dialup/ourprocesses.h"
#include "platform/os/dialup/pppddial.h"
#include "platform/os/dialup/xl2tpdinstance.h"
#include "platform/os/net/netlinklinks.h"

namespace zenrun {

namespace {

// Period of the lookAgain_ timer; each tick calls evaluate() again.
constexpr int kLookAgainMs = 1000;

}  // namespace

// Connects three sources to evaluate(): netlink link changes, the lookAgain_ timer, and xl2tpd
// ending by itself. The timer only gets its interval here; it is not started.
PppdRas::PppdRas(Clock& clock, PppdRasPaths paths)
    : clock_(clock),
      paths_(std::move(paths)),
      links_(std::make_unique<NetlinkLinks>()),
      xl2tpd_(std::make_unique<Xl2tpdInstance>(paths_.runDir)),
      lookAgain_(std::make_unique<QTimer>()) {
    links_->onChange = [this] { evaluate(); };
    lookAgain_->setInterval(kLookAgainMs);
    // Using the timer as context ties the connection's lifetime to the timer object.
    QObject::connect(lookAgain_.get(), &QTimer::timeout, lookAgain_.get(), [this] { evaluate(); });
    // Xl2tpdInstance calls onExit only when the process ends without stop() being under way.
    // Deferring the call via singleShot lets evaluate() run after the finished handler returns.
    xl2tpd_->onExit = [this] {
        // pppd may still be closing; the next look sees it gone.
        QTimer::singleShot(0, lookAgain_.get(), [this] { evaluate(); });
    };
}

// The program's normal end: nothing of ours outlives it.
PppdRas::~PppdRas() {
    // cleanupLeftovers() comes first: it hangs up each dial not yet over, ends our pppd processes
    // by command line, stops xl2tpd and deletes our peers files.
    cleanupLeftovers();
    for (auto& [handle, link] : dials_) {
        if (!link->pppd || link->pppd->state() == QProcess::NotRunning) continue;
        // Dropping all signal connections keeps a finished signal from calling back into this
        // object while it is being destroyed.
        link->pppd->disconnect();
        link->pppd->kill();
        // Waits at most one second per pppd after SIGKILL.
        link->pppd->waitForFinished(1000);
    }
}

// Does not check the name; readEntry, putAllEntryProps, putDialProps, validateName and
// deletePhonebook check it first.
QString PppdRas::peersPath(const QString& name) const {
    return paths_.peersDir + QLatin1Char('/') + pppd::linkName(name);
}

// Records the reason and words as the status and returns the code unchanged, so callers can write
// return refuse(...).
int PppdRas::refuse(int code, RasReason reason, const QString& why) {
    statusStr_ = why;
    statusReason_ = reason;
    return code;
}

// A name containing a slash is taken as a path, returned absolute only if it is an executable
// regular file, else empty. A bare name is searched first in the sbin folders, which a user's PATH
// may lack, then in PATH. For example, "pppd" gives "/usr/sbin/pppd" when it is found there.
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

// Checks in order: the PPP device, pppd, then pptp or xl2tpd depending on the dial kind. The first
// thing missing is the one reported.
PppdRas::Missing PppdRas::preflight(bool l2tp) const {
    const int fd = ::open(QFile::encodeName(paths_.devPpp).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // Opening the device read-write is the test. EACCES or EPERM means root is needed; any
        // other error is reported as missing kernel support. The descriptor is closed at once.
        if (errno == EACCES || errno == EPERM)
            return {RasReason::NeedsRoot,
                    QStringLiteral("%1 cannot be opened without administrator rights (run as root)")
                        .arg(paths_.devPpp)};
        return {RasReason::NoKernelPpp,
                QStringLiteral("this system has no kernel PPP support (%1, module ppp_generic)")
                    .arg(paths_.devPpp)};
    }
    ::close(fd);
    // Only checks that the program can be found as an executable; it is not run.
    if (resolve(paths_.pppd).isEmpty())
        return {RasReason::PppdMissing,
                QStringLiteral("pppd is not installed (%1, package ppp)").arg(paths_.pppd)};
    if (!l2tp && resolve(paths_.pptp).isEmpty())
        return {RasReason::PptpMissing,
                QStringLiteral("pptp is not installed (%1, package pptp-linux)").arg(paths_.pptp)};
    if (l2tp && resolve(paths_.xl2tpd).isEmpty())
        return {RasReason::Xl2tpdMissing,
                QStringLiteral("xl2tpd is not installed (%1, package xl2tpd)").arg(paths_.xl2tpd)};
    // An empty why is what checkDialUp treats as ready to dial.
    return {};
}

// --- Entry editor

std::optional<pppd::StoredEntry> PppdRas::readEntry(const QString& name) const {
    // An invalid name returns nullopt before any path is built, just as a missing or unreadable
    // file does.
    if (!pppd::checkEntryName(name).isEmpty()) return std::nullopt;
    QFile f(peersPath(name));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return pppd::parsePeersFile(QString::fromUtf8(f.readAll()));
}

int PppdRas::writeEntry(const QString& name, const pppd::StoredEntry& stored) {
    // The pptp path is resolved when the entry is written and stored in the peers file. Only
    // entries that are not L2TP must pass checkProgramPath.
    QString pptp = resolve(paths_.pptp);
    if (pptp.isEmpty()) pptp = paths_.pptp;  // the dial's preflight names it if it stays missing
    if (!stored.entry.l2tp())
        if (QString why = pppd::checkProgramPath(pptp); !why.isEmpty())
            return refuse(rascode::kPortNotAvailable, RasReason::ProgramFailed, why);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(paths_.peersDir))
        return refuse(rascode::kCannotWritePhonebook, RasReason::EntryUnwritable,
                      QStringLiteral("cannot create %1").arg(paths_.peersDir));
    // writeFileAtomically returns an empty string on success, else the reason.
    const QString why =
        writeFileAtomically(peersPath(name), pppd::peersFile(name, stored, pptp).toUtf8());
    if (!why.isEmpty())
        return refuse(rascode::kCannotWritePhonebook, RasReason::EntryUnwritable, why);
    return 0;
}

int PppdRas::putAllEntryProps(const QString& name) {
    // Both the name and the server (held in entry_.phoneNumber) are checked before any file is
    // touched.
    if (QString why = pppd::checkEntryName(name); !why.isEmpty())
        return refuse(rascode::kInvalidName, RasReason::RefusedValue, why);
    if (QString why = pppd::checkServer(entry_.phoneNumber); !why.isEmpty())
        return refuse(rascode::kCannotLoadString, RasReason::RefusedValue, why);
    pppd::StoredEntry stored;
    // Replacing an entry keeps the credentials stored with it.
    if (const auto old = readEntry(name)) stored = *old;
    // Only the entry part is replaced; the user, password and hasCredentials read from the old
    // file stay.
    stored.entry = entry_;
    return writeEntry(name, stored);
}

// Unlike putAllEntryProps, requires an existing entry. It stores dialUser_ and dialPassword_ once
// both pass checkSecret.
int PppdRas::putDialProps(const QString& name) {
    if (QString why = pppd::checkEntryName(name); !why.isEmpty())
        return refuse(rascode::kInvalidName, RasReason::RefusedValue, why);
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
    stored->hasCredentials = true;
    return writeEntry(name, *stored);
}

// Returns 0 when the name is valid and no peers file has it. It never calls refuse(), so the
// status is left as it was.
int PppdRas::validateName(const QString& name) {
    if (!pppd::checkEntryName(name).isEmpty()) return rascode::kInvalidName;
    return QFileInfo::exists(peersPath(name)) ? rascode::kAlreadyExists : 0;
}

// Empty for an invalid, missing or unreadable entry.
QString PppdRas::phoneNumberOf(const QString& name) {
    const auto stored = readEntry(name);
    return stored ? stored->entry.phoneNumber : QString();
}

// Deletes the entry named by entryName_, and clears that name only on success. Any removal failure
// is reported as EntryMissing.
int PppdRas::deletePhonebook() {
    if (!pppd::checkEntryName(entryName_).isEmpty())
        return refuse(rascode::kCannotFindPhonebookEntry, RasReason::EntryMissing,
                      QStringLiteral("there is no dial-up entry \"%1\"").arg(entryName_));
    if (!QFile::remove(peersPath(entryName_)))
        return refuse(rascode::kCannotFindPhonebookEntry, RasReason::EntryMissing,
                      QStringLiteral("cannot delete %1").arg(peersPath(entryName_)));
    entryName_.clear();
    return 0;
}

// --- Leftovers

bool PppdRas::isOurs(const QStringList& args) const {
    // The first word must be pppd by file name, either literally or as the configured program's
    // file name. Some argument must then start with peersDir, a slash and pppd::kPrefix.
    if (args.isEmpty()) return false;
    const QString program = QFileInfo(args.first()).fileName();
    const QString pppd = QFileInfo(paths_.pppd).fileName();
    if (program != QLatin1String("pppd") && program != pppd) return false;
    const QString ours = paths_.peersDir + QLatin1Char('/') + QLatin1String(pppd::kPrefix);
    for (const QString& a : args)
        if (a.startsWith(ours)) return true;
    return false;
}

// Order: our own live dials through disconnectEx, then any process whose command line isOurs
// (including one from an earlier run), then stale pid files, then xl2tpd, then the peers files.
void PppdRas::cleanupLeftovers() {
    for (auto& [handle, link] : dials_)
        if (!link->over) disconnectEx(handle);
    for (const pid_t pid : procs::matching([this](const QStringList& a) { return isOurs(a); }))
        procs::terminate(pid, 3000);
    // Pid files of ours whose pppd is gone (killed) would name an interface that no longer exists.
    const QDir pids(paths_.pidDir);
    // Only pid files named ppp- followed by our prefix are considered.
    for (const QString& f : pids.entryList(
             {QStringLiteral("ppp-%1*.pid").arg(QLatin1String(pppd::kPrefix))}, QDir::Files)) {
        const pid_t pid = procs::readPidFile(pids.filePath(f));
        // Liveness and command line are checked again before signalling, so a pid reused by
        // another process is not signalled.
        if (pid > 0 && procs::alive(pid) && isOurs(procs::cmdline(pid)))
            procs::terminate(pid, 3000);
        // A pid file whose process is still alive is kept.
        if (pid <= 0 || !procs::alive(pid)) QFile::remove(pids.filePath(f));
    }
    // Stops our own running instance; otherwise looks for one an earlier run left, through its pid
    // file.
    if (xl2tpd_->running())
        xl2tpd_->stop();
    else
        xl2tpd_->stopLeftover();
    // Our entries, and the half-written ones of a write that was cut short.
    const QDir peers(paths_.peersDir);
    const QString prefix = QLatin1String(pppd::kPrefix);
    // QDir::Hidden is needed to list the dot-prefixed half-written files.
    for (const QString& f :
         peers.entryList({prefix + QLatin1Char('*'), QLatin1Char('.') + prefix + QLatin1Char('*')},
                         QDir::Files | QDir::Hidden)) {
        // Removes a file only if the text after the first occurrence of the prefix starts with a
        // digit. For example, a dot, the prefix and "12.tmp" leaves "12.tmp", so it is removed.
        const QString rest = f.mid(f.indexOf(prefix) + prefix.size());
        if (!rest.isEmpty() && rest.front().isDigit()) QFile::remove(peers.filePath(f));
    }
}

}  // namespace zenrun
