#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

#include "cli/outcome.h"

namespace zenrun::cli {

// The running client as this program reaches it on the session bus: its methods, its
// properties, and a wait for the properties to come to a state.
class ClientCall : public QObject {
    Q_OBJECT
public:
    explicit ClientCall(QDBusConnection bus);

    // A method of the client; the reply, an error reply included.
    QDBusMessage call(const QString& method, const QVariantList& args = {});
    // Every property of the client, or an error reply.
    QDBusMessage readProperties();
    // The last properties read or announced.
    const QVariantMap& properties() const { return properties_; }

    // Listens for the client's property changes from now on; before an action whose end is
    // awaited, so that no change is missed.
    bool follow();
    enum class WaitEnd { Met, TimedOut, Gone };
    // Runs until `met` holds for the properties (read once first, then as announced), the
    // client leaves the bus, or `seconds` pass.
    WaitEnd waitFor(const std::function<bool(const QVariantMap&)>& met, int seconds);
    // Runs `step` every `intervalMs` until it returns true or `seconds` pass; false then.
    static bool poll(const std::function<bool()>& step, int intervalMs, int seconds);

    // An error reply as an outcome: no client (3) or refused (1), with its code and words.
    static Outcome outcomeOf(const QDBusMessage& error);

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    QDBusConnection bus_;
    QVariantMap properties_;
    bool gone_ = false;
    std::function<void()> onChange_;
};

}  // namespace zenrun::cli
