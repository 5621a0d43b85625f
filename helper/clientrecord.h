#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <vector>

#include "platform/iphelper.h"

namespace zenrun {

// What one client of the helper changed on the system and has not undone: the routes it
// added, the phonebook entries it wrote, the links it dialled, and each adapter's servers as
// they were before its first DNS change. When the client goes away all of it is undone.
struct ClientChanges {
    std::vector<Ipv4Route> routes;
    std::set<QString> entries;
    std::map<int, QString> links;  // handle -> entry dialled
    std::map<QString, QStringList> dnsBefore;  // adapter -> hand-set servers before
    bool keepDns = false;                      // the client ended cleanly: its DNS stays
};

// Every client's changes, kept in one file under the run folder so a helper that is killed
// in the middle of a change undoes the rest at its next start. Routes about to be added are
// appended to it; after a change that took something back (or added less than it could) the
// file is replaced as a whole (written beside, renamed) with what is left.
class ChangeRecord {
public:
    explicit ChangeRecord(QString path) : path_(std::move(path)) {}

    ClientChanges& of(const QString& client) { return clients_[client]; }
    bool has(const QString& client) const { return clients_.count(client) != 0; }
    void forget(const QString& client) { clients_.erase(client); }
    const std::map<QString, ClientChanges>& clients() const { return clients_; }

    // Writes the routes and DNS originals of every client, plus `pending` routes that are
    // about to be added. False when the file cannot be written.
    bool save(const std::vector<Ipv4Route>& pending = {});
    // Adds `pending` routes, about to be added, to the end of the file, which still lists
    // everything else; written whole instead when the last write of it failed. False when the
    // file cannot be written.
    bool append(const std::vector<Ipv4Route>& pending);

    // What a helper that was killed left: the routes and the DNS originals of its file.
    struct Leftovers {
        std::vector<Ipv4Route> routes;
        std::map<QString, QStringList> dnsBefore;
    };
    Leftovers load() const;
    // The file's text and its reader; a line that is not whole is skipped, and so is a last
    // one without its line break (an addition cut short).
    static QByteArray serialize(const Leftovers& facts);
    static Leftovers parse(const QByteArray& text);
    void remove();

private:
    QString path_;
    std::map<QString, ClientChanges> clients_;
    bool whole_ = false;  // the file lists everything: its last write went through
};

}  // namespace zenrun
