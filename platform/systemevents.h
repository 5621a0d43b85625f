#pragma once

#include <functional>

namespace zenrun {

// What the machine says about itself that matters to a link: the computer woke from sleep, or
// the way out to the network changed (another default gateway, or the interface under it went
// down, came back or got other addresses). A tunnel that was up before either may be gone
// although the dial-up service has not noticed yet.
enum class SystemChange {
    Resumed,
    NetworkChanged,
};

class SystemEvents {
public:
    virtual ~SystemEvents() = default;

    // Runs on the user-interface thread, once for each change (a burst of network notices is
    // one change). Changes of the client's own tunnel (its interface and the routes through
    // it) are not reported.
    std::function<void(SystemChange)> onChange;

protected:
    void report(SystemChange change) {
        if (onChange) onChange(change);
    }
};

}  // namespace zenrun
