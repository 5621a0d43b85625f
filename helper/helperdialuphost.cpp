// The L2TP daemon this helper runs, its repair, and the machine-wide dial-up parameter.

#include <QFileInfo>

#include "helper/helperservice.h"
#include "platform/registry.h"
#include "platform/services.h"

namespace zenrun {

using namespace helperbus;

namespace {
bool prohibitIpSec(const QString& name) {
    return name.compare(QLatin1String(kProhibitIpSec), Qt::CaseInsensitive) == 0;
}
}  // namespace

QString HelperService::GetDialUpHost(QString& marker, QStringList& services, bool& installed) {
    caller();
    const Services::DialUpHost host = h_.services->dialUpHost();
    marker = host.marker;
    services = host.services;
    installed = host.installed;
    return host.imageName;
}

void HelperService::StopDialUpHost(qlonglong pid) {
    caller();
    // Only the daemon this helper started: its image and its configuration path.
    const Services::DialUpHost host = h_.services->dialUpHost();
    const QString line = h_.services->commandLine(pid);
    const QString image = QFileInfo(line.section(QLatin1Char(' '), 0, 0)).fileName().toLower();
    if (pid <= 1 || image != host.imageName || host.marker.isEmpty() ||
        !line.contains(host.marker))
        return refuse(kInvalidArgument, QStringLiteral("not the L2TP daemon of this service"));
    authorized(kActionConnect, [this, pid](const QDBusMessage& call) {
        h_.services->terminate(pid);
        return call.createReply();
    });
}

void HelperService::StartService(const QString& name) {
    caller();
    if (!h_.services->dialUpHost().services.contains(name))
        return refuse(kInvalidArgument, QStringLiteral("not a service of the dial-up host"));
    authorized(kActionConnect, [this, name](const QDBusMessage& call) {
        h_.services->startService(name);
        return call.createReply();
    });
}

bool HelperService::GetDialUpParametersKey() {
    caller();
    return h_.machine->keyExists(Hive::LocalMachine, QString::fromLatin1(kRasParametersKey));
}

void HelperService::AddDialUpParametersKey() {
    caller();
    authorized(kActionConnect, [this](const QDBusMessage& call) {
        try {
            h_.machine->createKey(Hive::LocalMachine, QString::fromLatin1(kRasParametersKey));
        } catch (const RegistryError& e) {
            return refusal(call, kFailed, QString::fromStdString(e.what()));
        }
        return call.createReply();
    });
}

bool HelperService::GetDialUpParameter(const QString& name, int& value) {
    caller();
    value = 0;
    if (!prohibitIpSec(name)) {
        refuse(kInvalidArgument, QStringLiteral("not a dial-up parameter of this service"));
        return false;
    }
    try {
        const auto v = h_.machine->readInteger(Hive::LocalMachine,
                                               QString::fromLatin1(kRasParametersKey), name);
        value = v.value_or(0);
        return v.has_value();
    } catch (const RegistryError&) {
        return false;  // another type is no number
    }
}

void HelperService::SetDialUpParameter(const QString& name, int value) {
    caller();
    if (!prohibitIpSec(name) || (value != 0 && value != 1))
        return refuse(kInvalidArgument, QStringLiteral("not a dial-up parameter value"));
    authorized(kActionConnect, [this, name, value](const QDBusMessage& call) {
        try {
            h_.machine->writeInteger(Hive::LocalMachine, QString::fromLatin1(kRasParametersKey),
                                     name, value);
        } catch (const RegistryError& e) {
            return refusal(call, kFailed, QString::fromStdString(e.what()));
        }
        return call.createReply();
    });
}

}  // namespace zenrun
