// The L2TP daemon this helper runs, its repair, and the machine-wide L2TP preparation (the
// dial-up parameters key and its ProhibitIpSec value).

#include <QFileInfo>

#include "helper/helperservice.h"
#include "platform/registry.h"
#include "platform/services.h"

namespace zenrun {

using namespace helperbus;

namespace {
const QString kKey = QString::fromLatin1(kRasParametersKey);
const QString kValue = QString::fromLatin1(kProhibitIpSec);

// True only when the value reads as the integer 1; an absent value counts as 0, so a key without
// ProhibitIpSec is not prepared.
bool prepared(const Registry& machine) {
    try {
        return machine.readInteger(Hive::LocalMachine, kKey, kValue).value_or(0) == 1;
    } catch (const RegistryError&) {
        return false;  // another type is not 1
    }
}
}  // namespace

// A read with no polkit step; the last field says only whether the parameters key exists, not what
// ProhibitIpSec holds.
DialUpHostState HelperService::GetDialUpHost() {
    caller();
    const Services::DialUpHost host = h_.services->dialUpHost();
    return {host.imageName, host.marker, host.services, host.installed,
            h_.machine->keyExists(Hive::LocalMachine, kKey)};
}

bool HelperService::PrepareL2tp(bool prohibitIpSec) {
    caller();
    const bool present = h_.machine->keyExists(Hive::LocalMachine, kKey);
    // For example, key present with value 1 returns true at once, and key present with value 0 and
    // prohibitIpSec false returns false at once; only a missing key, or a wanted value not yet
    // set, goes on to polkit.
    const bool was = present && prepared(*h_.machine);
    // Nothing to change: answered as a read.
    if (present && (was || !prohibitIpSec)) return was;
    if (!h_.services->dialUpHost().installed) {
        refuse(kFailed, QStringLiteral("there is no L2TP daemon on this system"));
        return false;
    }
    // The reply carries `was`, the state before this call.
    authorized(kActionConnect, [this, prohibitIpSec, was](const QDBusMessage& call) {
        try {
            h_.machine->createKey(Hive::LocalMachine, kKey);
            // Without prohibitIpSec only the key is created; a value already there is left as it
            // was.
            if (prohibitIpSec) h_.machine->writeInteger(Hive::LocalMachine, kKey, kValue, 1);
        } catch (const RegistryError& e) {
            return refusal(call, kFailed, QString::fromStdString(e.what()));
        }
        return call.createReply(was);
    });
    return false;
}

void HelperService::RepairDialUp(qlonglong pid) {
    caller();
    // Only the daemon this helper started: its image and its configuration path.
    const Services::DialUpHost host = h_.services->dialUpHost();
    const QString line = h_.services->commandLine(pid);
    const QString image = QFileInfo(line.section(QLatin1Char(' '), 0, 0)).fileName().toLower();
    // An empty marker is refused, since every command line contains it.
    if (pid <= 1 || image != host.imageName || host.marker.isEmpty() ||
        !line.contains(host.marker))
        return refuse(kInvalidArgument, QStringLiteral("not the L2TP daemon of this service"));
    authorized(kActionConnect, [this, pid, host](const QDBusMessage& call) {
        h_.services->terminate(pid);
        // Started after the daemon is terminated, in the order dialUpHost lists them.
        for (const QString& name : host.services) h_.services->startService(name);
        return call.createReply();
    });
}

}  // namespace zenrun
