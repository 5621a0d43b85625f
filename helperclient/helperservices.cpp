#include "helperclient/helperservices.h"

#include "helperapi/helperwire.h"
#include "helper1proxy.h"
#include "helperclient/helperlink.h"

namespace zenrun {

HelperServices::HelperServices(const HelperLink& link, std::unique_ptr<Services> local)
    : link_(link), local_(std::move(local)) {}

HelperServices::~HelperServices() = default;

// The daemon is the helper's: its configuration path is the one the helper uses.
Services::DialUpHost HelperServices::dialUpHost() const {
    const HelperLink::Answer a = link_.call([](Helper1Proxy& h) { return h.GetDialUpHost(); });
    if (!a.ok()) return local_->dialUpHost();
    const auto state = a.value<helperbus::DialUpHostState>();
    return {state.imageName, state.marker, state.services, state.installed};
}

std::vector<Services::Process> HelperServices::processes() {
    return local_->processes();
}

QString HelperServices::commandLine(qint64 pid) {
    return local_->commandLine(pid);
}

// The repair in one: the helper ends its daemon and starts the host's services again.
void HelperServices::terminate(qint64 pid) {
    link_.change(QStringLiteral("RepairDialUp"), {pid});
}

// Started by the repair already.
void HelperServices::startService(const QString&) {}

}  // namespace zenrun
