#include "netcfg/routejournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/atomicfile.h"
#include "platform/routerecord.h"

namespace zenrun {

std::vector<Ipv4Route> RouteJournal::read() const {
    if (path_.isEmpty()) return {};
    // The journal is read at start, when no write of ours can be running.
    removeStaleSaveTemps(path_);
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return parseRouteRecords(f.readAll());
}

bool RouteJournal::write(const std::vector<Ipv4Route>& routes) const {
    if (path_.isEmpty()) return true;
    if (routes.empty()) return !QFile::exists(path_) || QFile::remove(path_);
    QDir().mkpath(QFileInfo(path_).absolutePath());
    return writeFileAtomically(path_, routeRecords(routes)).isEmpty();
}

}  // namespace zenrun
