#pragma once

#include "platform/systemevents.h"

namespace zenrun {

// The machine's news on demand: tests wake the computer or change its network.
class SimSystemEvents : public SystemEvents {
public:
    void resume() { report(SystemChange::Resumed); }
    void networkChanged() { report(SystemChange::NetworkChanged); }
};

}  // namespace zenrun
