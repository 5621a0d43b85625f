#pragma once

#include <functional>

namespace zenrun {

// The link operations supervision calls but does not own: they belong to connecting and
// disconnecting. The assembly fills them; an empty one does nothing.
struct LinkActions {
    std::function<void()> disconnect;   // onDisconnectClicked: full tear-down, stops rotation
    std::function<void()> disconnect2;  // onRotationDisconnect: tear-down that rotation runs
    std::function<void()> reconnect2;   // onRotationConnect: dials the line in lineCombo
};

}  // namespace zenrun
