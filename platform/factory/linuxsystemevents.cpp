/*
 * Turns logind wake-ups and rtnetlink changes into SystemEvents reports: Resumed after sleep,
 * NetworkChanged on a network change.
 */
#include "platform/factory/linuxsystemevents.h"

#include "platform/os/desktop/logindsleep.h"
#include "platform/os/net/routewatch.h"

namespace zenrun {

LinuxSystemEvents::LinuxSystemEvents(const QDBusConnection& systemBus)
    : sleep_(std::make_unique<LogindSleep>(systemBus)), routes_(std::make_unique<RouteWatch>()) {
    // The watchers are owned here, so neither outlives the captured this.
    sleep_->onResumed = [this] { report(SystemChange::Resumed); };
    routes_->onChange = [this] { report(SystemChange::NetworkChanged); };
}

LinuxSystemEvents::~LinuxSystemEvents() = default;

}  // namespace zenrun
