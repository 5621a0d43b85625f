#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "platform/atomhotkeys.h"
#include "platform/hotkeyreport.h"

class QEventLoop;

namespace zenrun {

// Global keys through the desktop portal's global shortcuts
// (org.freedesktop.portal.GlobalShortcuts), the way to a system-wide key on a Wayland desktop.
// Each key has a portal session of its own: the session is created, the key bound as its
// preferred trigger, and the desktop (which may ask the user first) answers with the trigger it
// put in force, perhaps another than the one asked for. Each answer is the Response signal of a
// Request object whose path is known before the call, so we listen there before calling and no
// answer is lost. registerKey waits for the answers, the window painting meanwhile, at most
// `answerMs` for each; a desktop that does not answer in time has its request closed.
class PortalHotKeys : public QObject, public AtomHotKeys, public HotKeyReport {
    Q_OBJECT
public:
    // Long enough for a user to read the desktop's question and answer it.
    static constexpr int kAnswerMs = 60000;

    // The portal on `bus` (the session bus) when it offers global shortcuts; else null.
    // Tells the portal who we are first, where it asks host programs for that.
    static std::unique_ptr<PortalHotKeys> open(const QDBusConnection& bus,
                                               int answerMs = kAnswerMs);

    PortalHotKeys(const QDBusConnection& bus, int answerMs);
    ~PortalHotKeys() override;

    bool registerKey(int id, std::uint32_t virtualKey) override;
    bool unregisterKey(int id) override;
    HotKeyNote note(int id) const override { return notes_.value(id); }

private slots:
    void activated(const QDBusMessage& message);
    void response(const QDBusMessage& message);

private:
    struct Binding {
        QString session;  // the portal's session handle
        std::uint32_t key = 0;
        HotKeyNote note;  // what the desktop put in force
    };
    struct Answer {
        enum class Kind { Replied, CallFailed, NoAnswer } kind = Kind::NoAnswer;
        uint code = 2;  // 0 done, 1 cancelled by the user, 2 ended otherwise
        QVariantMap results;
        QString error;  // the bus's error when the call itself failed
    };

    // Calls `method` with `args` and an options map holding a fresh request token (and
    // `options`), then waits for the request's Response.
    Answer request(const QString& method, QList<QVariant> args, QVariantMap options);
    bool bind(int id, std::uint32_t key, const QString& name);
    void closeSession(const QString& session);
    void closeParked();
    QString token();

    QDBusConnection bus_;
    int answerMs_;
    QMap<int, Binding> bound_;
    QMap<int, HotKeyNote> notes_;
    // A binding released a moment ago: taken back when the same key is asked for again at
    // once (the change-line key is released and registered anew each time the settings are
    // loaded), closed at the next turn of the event loop otherwise.
    std::optional<Binding> parked_;
    // The request being waited for.
    QString waitingOn_;
    Answer* answer_ = nullptr;
    QEventLoop* loop_ = nullptr;
    int serial_ = 0;
};

}  // namespace zenrun
