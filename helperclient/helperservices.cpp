#include "helperclient/helperservices.h"

#include "helperclient/helperlink.h"

namespace zenrun {

HelperServices::HelperServices(const HelperLink& link, std::unique_ptr<Services> local)
    : link_(link), local_(std::move(local)) {}

HelperServices::~HelperServices() = default;

// The daemon is the helper's: its configuration path is the one the helper uses.
Services::DialUpHost HelperServices::dialUpHost() const {
    const HelperLink::Answer a = link_.call(QStringLiteral("GetDialUpHost"));
    if (!a.ok()) return local_->dialUpHost();
    DialUpHost h;
    h.imageName = a.at(0).toString();
    h.marker = a.at(1).toString();
    h.services = a.at(2).toStringList();
    h.installed = a.at(3).toBool();
    return h;
}

std::vector<Services::Process> HelperServices::processes() {
    return local_->processes();
}

QString HelperServices::commandLine(qint64 pid) {
    return local_->commandLine(pid);
}

void HelperServices::terminate(qint64 pid) {
    link_.call(QStringLiteral("StopDialUpHost"), {pid}, HelperLink::Wait::Change);
}

void HelperServices::startService(const QString& name) {
    link_.call(QStringLiteral("StartService"), {name}, HelperLink::Wait::Change);
}

}  // namespace zenrun
