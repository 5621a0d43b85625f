#pragma once

#include <QString>
#include <memory>

namespace zenrun {

// Record of one line of the line list (one VPN server of an area), made once when the list
// arrives and shared by the list, its view and the line selector.
struct ps {
    QString ip;          // decoded server address
    QString name;        // line name (the key in the line list)
    QString delay;       // latency in ms as text, "NA" until measured
    qint32 losttimes = 0;
    bool stale = false;  // delay measured before the computer slept or its network changed
    QString onlinerate;
    QString l2tpstatus;  // "yes"/"-" or "支持"/"不支持"
    QString marknum;     // line type code
    bool l2tp = false;   // L2TP supported: l2tpstatus in the language of the list shown
};

// A node of the line list. Shared, so that the line in use survives a refill of the list.
using LineNode = std::shared_ptr<ps>;

}  // namespace zenrun
