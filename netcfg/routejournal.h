#pragma once

#include <QString>
#include <vector>

#include "platform/iphelper.h"

namespace zenrun {

// The routes the client has installed and not yet removed, kept in a small file so that a
// crash or a kill does not leave them in the system table unnoticed. One route per line, in
// the route record form (platform/routerecord.h). Without a path there is no journal: when
// the helper installs the routes, its own record is the one that undoes them.
class RouteJournal {
public:
    explicit RouteJournal(QString path) : path_(std::move(path)) {}

    // The routes of the journal; also removes what a write killed before its rename left.
    std::vector<Ipv4Route> read() const;
    // Replaces the journal atomically; an empty list removes the file. False when it could
    // not be written.
    bool write(const std::vector<Ipv4Route>& routes) const;
    const QString& path() const { return path_; }

private:
    QString path_;
};

}  // namespace zenrun
