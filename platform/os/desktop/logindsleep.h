#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace zenrun {

// logind's word that the computer goes to sleep or woke up: the signal
// PrepareForSleep(bool) of org.freedesktop.login1.Manager on the system bus, true before the
// sleep, false after the wake. Listening needs no rights. A bus without logind (or no bus at
// all) simply never says anything.
class LogindSleep : public QObject {
    Q_OBJECT
public:
    explicit LogindSleep(QDBusConnection bus);
    ~LogindSleep() override;

    bool listening() const { return listening_; }

    // Runs on the thread of this object when the computer has woken up.
    std::function<void()> onResumed;

private slots:
    void prepareForSleep(bool sleeping);

private:
    QDBusConnection bus_;
    bool listening_ = false;
};

}  // namespace zenrun
