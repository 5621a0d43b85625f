// The dial-up service's links: dialling through pppd (PPTP) or xl2tpd (L2TP), following each
// link's progress and end, hanging up, and the traffic counters of the watched link.
#include "platform/os/dialup/pppddial.h"

#include <signal.h>

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include "platform/clock.h"
#include "platform/os/dialup/ourprocesses.h"
#include "platform/os/dialup/pppdexit.h"
#include "platform/os/dialup/xl2tpdinstance.h"
#include "platform/os/net/netlinklinks.h"

namespace zenrun {

namespace {
// Passed to ended() when no exit status is known, such as an L2TP pppd that is not our child or an
// interface that vanished. ended() then reports the L2TP tunnel failure instead of looking the
// status up in pppd's exit table.
constexpr int kExitStatusUnknown = -2;
}  // namespace

// --- Connection

int PppdRas::getDialParams() {
    // A failed read returns before either field is assigned, so paramUser_ and paramPassword_ keep
    // their earlier values; connectEx checks them alongside the file's own copies.
    const auto stored = readEntry(entryName_);
    if (!stored)
        return refuse(rascode::kCannotFindPhonebookEntry, RasReason::EntryMissing,
                      QStringLiteral("there is no dial-up entry \"%1\" in %2")
                          .arg(entryName_, paths_.peersDir));
    paramUser_ = stored->user;
    paramPassword_ = stored->password;
    return 0;
}

// The order is: check the name, read the entry, check the server and all four secrets, run
// preflight, prune ended dials, then start an xl2tpd dial or a pppd child. Any refusal returns
// refuse()'s result before the new link is stored. On success the handle becomes latest_, state_
// becomes kStepOpenPort, and lookAgain_ is started so evaluate() follows the dial.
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
    // The file's credentials and the ones from getDialParams are checked alike; the first value
    // that fails refuses the whole dial.
    for (const auto& [what, value] : {std::pair{QStringLiteral("user name"), stored->user},
                                      std::pair{QStringLiteral("password"), stored->password},
                                      std::pair{QStringLiteral("user name"), paramUser_},
                                      std::pair{QStringLiteral("password"), paramPassword_}})
        if (QString why = pppd::checkSecret(what, value); !why.isEmpty())
            return refuse(rascode::kCannotLoadString, RasReason::RefusedValue, why);
    if (const Missing missing = preflight(l2tp); !missing.why.isEmpty())
        return refuse(rascode::kPortNotAvailable, missing.reason, missing.why);

    // Ended dials are only remembered to answer for their handles; unknown handles answer alike.
    // One whose pppd is still on its way out (the interface goes before pppd has ended) stays
    // until that pppd has ended: dropping its process would kill it and leave its pid file.
    for (auto it = dials_.begin(); it != dials_.end();) {
        const Link& l = *it->second;
        const bool ending = l.pppd && l.pppd->state() != QProcess::NotRunning;
        // A dial is dropped only when it is over, has no pppd still running, and is not the
        // watched handle.
        it = l.over && !ending && it->first != watched_ ? dials_.erase(it) : std::next(it);
    }

    auto link = std::make_unique<Link>();
    link->handle = nextHandle_++;
    link->entry = entryName_;
    link->linkname = pppd::linkName(entryName_);
    link->l2tp = l2tp;
    const QString options = peersPath(entryName_);
    if (l2tp) {
        // Every L2TP dial goes through the one xl2tpd_ instance, so a second live L2TP dial is
        // refused; finishL2tpIfIdle stops xl2tpd once none remain.
        for (const auto& [h, other] : dials_)
            if (other->l2tp && !other->over)
                return refuse(rascode::kPortNotAvailable, RasReason::ProgramFailed,
                              QStringLiteral("another L2TP link of this program is still up"));
        if (QString why = xl2tpd_->dial(resolve(paths_.xl2tpd), link->linkname,
                                        stored->entry.phoneNumber, options);
            !why.isEmpty())
            return refuse(rascode::kPortNotAvailable, RasReason::ProgramFailed, why);
    } else {
        link->pppd = std::make_unique<QProcess>();
        link->pppd->setProgram(resolve(paths_.pppd));
        // The linkname makes pppd name its pid file ppp-<linkname>.pid, which evaluate() reads.
        // nodetach keeps pppd as this QProcess's child so that its exit reaches finished.
        link->pppd->setArguments({QStringLiteral("file"), options, QStringLiteral("linkname"),
                                  link->linkname, QStringLiteral("nodetach")});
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
        // The lambda captures the handle, not the Link, and looks it up again. A crash or signal
        // passes -1, which exitMeaning reports as a killed pppd.
        QObject::connect(link->pppd.get(), &QProcess::finished, lookAgain_.get(),
                         [this, h](int code, QProcess::ExitStatus how) {
                             if (Link* l = find(h))
                                 ended(*l, how == QProcess::NormalExit ? code : -1);
                         });
    }
    handle = link->handle;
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

// Each tick polls every link that is not over and stops lookAgain_ once none is live; connectEx
// starts it again for the next dial.
void PppdRas::evaluate() {
    bool anyLive = false;
    for (auto& [handle, link] : dials_) {
        if (!link->over) evaluate(*link);
        anyLive = anyLive || !link->over;
    }
    if (!anyLive) lookAgain_->stop();
}

// A pid from the pid file is trusted for PPTP only when it equals our child's pid, and for L2TP
// only when its command line passes isOurs. A link moves to kStepAuthenticate once its interface
// exists. It becomes connected once that interface is up with a local address, and the traffic
// baselines are then taken. Example: ppp0 appears but is down, giving state 5; later it is up with
// an address, giving kRasConnected with baseTx set to its current tx count.
void PppdRas::evaluate(Link& link) {
    if (link.over) return;
    QString ifname;
    const pid_t pid = procs::readPidFile(
        paths_.pidDir + QStringLiteral("/ppp-") + link.linkname + QStringLiteral(".pid"), &ifname);
    if (pid > 0 && (link.l2tp ? isOurs(procs::cmdline(pid)) : pid == link.pid)) {
        link.pid = pid;
        if (!ifname.isEmpty()) link.ifname = ifname;
    }
    if (link.l2tp) {
        // xl2tpd's pppd: its end shows as its pid gone; a tunnel that never started, as xl2tpd
        // gone.
        const bool pppdGone = link.pid > 0 && !procs::alive(link.pid);
        if (pppdGone || (!xl2tpd_->running() && !link.up)) {
            ended(link, kExitStatusUnknown);
            return;
        }
    }
    const auto info = links_->find(link.ifname);
    std::uint16_t next = link.state;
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
        next = kStepAuthenticate;
    }
    if (link.state != next && onStateChanged) onStateChanged(link.handle, next, QString());
    link.state = next;
    // state_ follows only the most recent dial, so an older link's progress never overwrites it.
    if (link.handle == latest_ && state_ != next &&
        !(state_ == kRasConnected && next == kRasConnected))
        state_ = next;
}

// The over flag makes this run once per link. A hang-up and a dropped live link both end as
// kRasDisconnected, but only a dropped link calls onLinkEnded. A dial that never came up gets a
// dial error code and statusStr_ from its exit status.
void PppdRas::ended(Link& link, int exitStatus) {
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
        const pppd::ExitMeaning m =
            link.l2tp || exitStatus == kExitStatusUnknown
                ? pppd::ExitMeaning{rascode::kNoResponses,
                                    QStringLiteral("the L2TP tunnel could not be set up")}
                : pppd::exitMeaning(exitStatus);
        link.state = static_cast<std::uint16_t>(m.code);
        statusStr_ = m.reason;
        statusReason_ = RasReason::Unknown;  // the dial error's code says it
    }
    if (onStateChanged) onStateChanged(link.handle, link.state, link.up ? QString() : statusStr_);
    if (link.handle == latest_) state_ = link.state;
    // A pppd that was killed leaves its pid file behind.
    const QString pidFile =
        paths_.pidDir + QStringLiteral("/ppp-") + link.linkname + QStringLiteral(".pid");
    // The file is removed only if it still holds this link's pid and that process is dead, so a
    // newer pppd's file with the same linkname is left alone.
    if (link.pid > 0 && !procs::alive(link.pid) && procs::readPidFile(pidFile) == link.pid)
        QFile::remove(pidFile);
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
    evaluate(*link);
    return link->over ? kRasQueryFailed : link->state;
}

void PppdRas::currentStatusEx(int handle) {
    state_ = queried(handle);
}

// hangingUp makes ended() report a plain disconnect without calling onLinkEnded. The link first
// gets SIGTERM, then state is polled every pollMs for up to waitMs; whatever remains is killed and
// ended with -1. Example: waitMs 3000 and pollMs 100 allow about 30 polls.
void PppdRas::disconnectEx(int handle, int waitMs, int pollMs) {
    Link* link = find(handle);
    if (!link || link->over) {
        state_ = kRasQueryFailed;
        return;
    }
    link->hangingUp = true;
    if (link->pppd) {
        link->pppd->terminate();
    } else if (link->pid > 0 && isOurs(procs::cmdline(link->pid))) {
        ::kill(link->pid, SIGTERM);
    } else {
        // xl2tpd has not started pppd yet: ending the tunnel ends the attempt.
        xl2tpd_->stop(waitMs);
    }
    const std::uint32_t start = clock_.tickCount();
    for (;;) {
        currentStatusEx(handle);
        if (state_ == kRasDisconnected || state_ == kRasQueryFailed) return;
        // The uint32 ticks are subtracted before the cast, so the elapsed time stays right when
        // the tick counter wraps.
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
    // The link is looked up again because ended() or the callbacks it reaches may already have
    // finished or removed it during the wait.
    if ((link = find(handle)) && !link->over) ended(*link, -1);
}

// Each link is evaluated first, so a dial that has just ended is not reported as the active
// connection.
PppdRas::Active PppdRas::getConnection() {
    for (auto& [handle, link] : dials_) {
        evaluate(*link);
        if (!link->over) return {link->entry, handle};
    }
    return {};
}

std::optional<RasProjection> PppdRas::ipProjection(int handle) {
    Link* link = find(handle);
    if (!link || link->over || !link->up) return std::nullopt;
    const auto info = links_->find(link->ifname);
    if (!info || info->local.isEmpty()) return std::nullopt;
    return RasProjection{info->local, info->peer, link->ifname};
}

// --- Traffic counters

void PppdRas::watch(int /*slot*/, int handle) {
    watched_ = handle;
}

// The counters are the interface's totals minus the baselines taken when the link came up. If the
// totals drop below a baseline, the result is 0 rather than a wrapped unsigned value.
void PppdRas::refreshCounters() {
    xmited_ = rcved_ = 0;
    Link* link = find(watched_);
    if (!link || link->over || !link->up) return;
    if (const auto info = links_->find(link->ifname)) {
        xmited_ = info->txBytes >= link->baseTx ? info->txBytes - link->baseTx : 0;
        rcved_ = info->rxBytes >= link->baseRx ? info->rxBytes - link->baseRx : 0;
    }
}

// Moves the baselines to the current totals, so the counters start again from zero.
void PppdRas::resetPerfStats() {
    xmited_ = rcved_ = 0;
    Link* link = find(watched_);
    if (!link || link->over || !link->up) return;
    if (const auto info = links_->find(link->ifname)) {
        link->baseTx = info->txBytes;
        link->baseRx = info->rxBytes;
    }
}

}  // namespace zenrun
