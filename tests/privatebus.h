// A private dbus-daemon for a test program: a bus of the session kind in a folder of the
// test's own, so nothing on the machine's buses is seen or changed.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace zenrun::testing {

// Whether python3 imports these modules ("dbus, gi"): the stand-ins on the bus need them.
inline bool pythonHas(const QString& modules) {
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QStringLiteral("import ") + modules}) == 0;
}

// Starts the daemon in `dir`; its address, or empty when dbus-daemon is missing or did not
// start. The caller ends `bus`.
inline QByteArray startPrivateBus(QProcess& bus, const QString& dir) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return {};
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"),
               QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:dir=") + dir});
    if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(10000)) return {};
    return bus.readLine().trimmed();
}

}  // namespace zenrun::testing
