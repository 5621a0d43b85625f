#include "platform/os/desktop/logindsleep.h"

#include <QDBusError>
#include <QLoggingCategory>
#include <utility>

namespace zenrun {

namespace {
Q_LOGGING_CATEGORY(lcSleep, "zenrun.systemevents", QtWarningMsg)

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");
}  // namespace

// The match names the service: a signal of that name from anyone else on the bus is not
// logind's and is not heard.
LogindSleep::LogindSleep(QDBusConnection bus) : bus_(std::move(bus)) {
    if (!bus_.isConnected()) {
        qCInfo(lcSleep) << "no system bus: sleep and wake go unnoticed";
        return;
    }
    listening_ =
        bus_.connect(kService, kPath, kInterface, kSignal, this, SLOT(prepareForSleep(bool)));
    if (!listening_) qCInfo(lcSleep) << "cannot listen to logind:" << bus_.lastError().message();
}

LogindSleep::~LogindSleep() {
    if (listening_)
        bus_.disconnect(kService, kPath, kInterface, kSignal, this, SLOT(prepareForSleep(bool)));
}

void LogindSleep::prepareForSleep(bool sleeping) {
    qCInfo(lcSleep) << (sleeping ? "going to sleep" : "woke up");
    if (!sleeping && onResumed) onResumed();
}

}  // namespace zenrun
