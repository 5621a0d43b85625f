#pragma once

#include <QDBusConnection>
#include <memory>

#include "platform/systemevents.h"

namespace zenrun {

class LogindSleep;
class RouteWatch;

// Wake-ups from logind on the system bus, network changes from rtnetlink. Neither needs
// rights; each that cannot start (no bus, no netlink) stays silent.
class LinuxSystemEvents : public SystemEvents {
public:
    explicit LinuxSystemEvents(const QDBusConnection& systemBus);
    ~LinuxSystemEvents() override;

private:
    std::unique_ptr<LogindSleep> sleep_;
    std::unique_ptr<RouteWatch> routes_;
};

}  // namespace zenrun
