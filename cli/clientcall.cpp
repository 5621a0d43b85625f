/*
 * Reaches the client over D-Bus with blocking calls to one fixed service, path and interface, each
 * limited to 25 s and never auto-starting the service. readProperties fills properties_ from a
 * GetAll reply. Once follow() has subscribed, propertiesChanged merges each announced change into
 * that same map and runs onChange_, which waitFor sets only while its local event loop runs.
 * waitFor and poll each run a local QEventLoop until their condition holds or a single-shot timer
 * quits it, and outcomeOf maps error replies to exit codes.
 */
#include "cli/clientcall.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

#include "core/clientbusnames.h"

namespace zenrun::cli {

namespace {
// Limit for every blocking call; a client that does not answer in time gives an error reply, which
// outcomeOf reports as "failed".
constexpr int kCallTimeoutMs = 25000;
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QString q(const char* s) {
    return QString::fromLatin1(s);
}

// "org.zenrun.Client1.Error.UnknownLine" -> "unknown-line".
QString errorCode(const QString& name) {
    const QString last = name.section(QLatin1Char('.'), -1);
    QString code;
    for (const QChar c : last) {
        // Each capital after the first letter starts a new dashed word, so "UnknownLine" becomes
        // "unknown-line".
        if (c.isUpper() && !code.isEmpty()) code += QLatin1Char('-');
        code += c.toLower();
    }
    return code;
}
}  // namespace

ClientCall::ClientCall(QDBusConnection bus) : bus_(std::move(bus)) {}

QDBusMessage ClientCall::call(const QString& method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(q(clientbus::kService), q(clientbus::kPath),
                                                    q(clientbus::kInterface), method);
    m.setArguments(args);
    // No client is started for the call: one that does not run is an answer of its own.
    m.setAutoStartService(false);
    return bus_.call(m, QDBus::Block, kCallTimeoutMs);
}

QDBusMessage ClientCall::readProperties() {
    QDBusMessage m = QDBusMessage::createMethodCall(q(clientbus::kService), q(clientbus::kPath),
                                                    kProperties, QStringLiteral("GetAll"));
    // GetAll takes the interface whose properties are wanted as its argument.
    m << q(clientbus::kInterface);
    m.setAutoStartService(false);
    const QDBusMessage reply = bus_.call(m, QDBus::Block, kCallTimeoutMs);
    // On an error reply the previous properties_ is kept unchanged.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        properties_ = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    return reply;
}

bool ClientCall::follow() {
    // Subscribes through the string-based slot; false when the bus refuses the match.
    return bus_.connect(q(clientbus::kService), q(clientbus::kPath), kProperties,
                        QStringLiteral("PropertiesChanged"), this,
                        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void ClientCall::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                   const QStringList&) {
    // Announcements for other interfaces are ignored, and invalidated names are not removed, so
    // they keep their last value.
    if (interface != q(clientbus::kInterface)) return;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        properties_.insert(it.key(), it.value());
    if (onChange_) onChange_();
}

ClientCall::WaitEnd ClientCall::waitFor(const std::function<bool(const QVariantMap&)>& met,
                                        int seconds) {
    QEventLoop loop;
    // The watcher is set up before the first read so that a departure during the wait quits the
    // loop.
    QDBusServiceWatcher watcher(q(clientbus::kService), bus_,
                                QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, [&] {
        gone_ = true;
        loop.quit();
    });
    // A failed read means no client answers now, so the wait ends as Gone at once.
    if (readProperties().type() != QDBusMessage::ReplyMessage) return WaitEnd::Gone;
    if (met(properties_)) return WaitEnd::Met;
    bool done = false;
    // Captures loop and done by reference; it is cleared after exec() so a later announcement
    // cannot reach them once they are gone.
    onChange_ = [&] {
        if (!met(properties_)) return;
        done = true;
        loop.quit();
    };
    // Example: --wait 5 quits the loop after 5000 ms unless met or departure ends it first.
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    onChange_ = nullptr;
    // done is checked first, so a condition met in the same turn as a departure still counts as
    // Met.
    if (done) return WaitEnd::Met;
    return gone_ ? WaitEnd::Gone : WaitEnd::TimedOut;
}

bool ClientCall::poll(const std::function<bool()>& step, int intervalMs, int seconds) {
    QEventLoop loop;
    // The step runs once before any timer, so a condition that already holds returns at once
    // without waiting an interval.
    bool done = step();
    if (done) return true;
    QTimer tick;
    connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!step()) return;
        done = true;
        loop.quit();
    });
    tick.start(intervalMs);
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return done;
}

Outcome ClientCall::outcomeOf(const QDBusMessage& error) {
    // The client's own errors keep their words and get a dashed code; bus errors meaning nobody
    // answers give kNoClient; any other error gives "failed".
    const QString name = error.errorName();
    if (name.startsWith(QLatin1String("org.zenrun.Client1.Error.")))
        return {kRefused, errorCode(name), error.errorMessage()};
    // No bus, nobody holding the name, or a name without our object: no client runs.
    const QStringList absent = {QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
                                QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                                QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")};
    if (absent.contains(name)) return {kNoClient, QStringLiteral("no-client"), {}};
    return {kRefused, QStringLiteral("failed"), error.errorMessage()};
}

}  // namespace zenrun::cli
