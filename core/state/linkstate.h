#pragma once

#include <QDateTime>
#include <QString>

namespace zenrun {

// The dial-up link: written by the connect, the dial monitor, the disconnect and the routes
// (and its server address refreshed by the status report); read by the supervision.
struct LinkState {
    QString entryName;         // the dial-up entry of this run
    QString serverIp;          // the line's address, as dialled or as the link reports it
    QString lineType;          // the line's type code, which names the realm of the dial account
    bool dialAccount = false;  // the credentials are the dial service's own
    QString uniqueId;          // of the dial, sent with the status reports
    QDateTime connectTime;     // when the dial started
    int handle = 0;
    bool connected = false;
    bool routesAdded = false;
    int redialCount = 0;
};

}  // namespace zenrun
