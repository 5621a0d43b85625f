#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace zenrun {

struct ClientState;
struct Platform;
class ClientApp;
class MainWindow;

// The running client on the user's session bus (org.zenrun.Client1): what the window shows,
// as read-only properties that announce their changes, and the window's own actions as
// methods. Each method does what the matching click does, by clicking: it selects the area
// and the line in the list, then presses the button, so the window and a script can never
// disagree. Where the window would not act (not signed in, a connect under way, a line that
// is not in the list) the method refuses with a typed error and a worded reason.
class ClientBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zenrun.Client1")
    Q_PROPERTY(QString State READ state)
    Q_PROPERTY(QString Line READ line)
    Q_PROPERTY(QString Area READ area)
    Q_PROPERTY(QString Protocol READ protocol)
    Q_PROPERTY(QString LocalIp READ localIp)
    Q_PROPERTY(QString ServerIp READ serverIp)
    Q_PROPERTY(qlonglong OnlineSeconds READ onlineSeconds)
    Q_PROPERTY(qulonglong BytesSent READ bytesSent)
    Q_PROPERTY(qulonglong BytesReceived READ bytesReceived)
    Q_PROPERTY(QString Message READ message)
    Q_PROPERTY(bool Testing READ testing)
    Q_PROPERTY(QString Prompt READ prompt)
    Q_PROPERTY(QVariantMap Quality READ quality)

public:
    // The client's windows and logic are made before the interface and outlive it.
    ClientBus(QDBusConnection bus, ClientApp& client, ClientState& state, Platform& platform);
    ~ClientBus() override;

    // One client per user session. Before anything is started, the name is taken; when
    // another client of this user holds it, that one is asked to show its window, and this
    // start must end before it touches what the other holds (its link, its routes).
    enum class Claim { Owned, HandedOver, None };  // None: no bus, or no answer; run without
    static Claim claim(const QDBusConnection& bus);

    // Serves the interface under the name claim() took.
    void serve();

    QString state() const;
    QString line() const;
    QString area() const;
    QString protocol() const;
    QString localIp() const;
    QString serverIp() const;
    qlonglong onlineSeconds() const;
    qulonglong bytesSent() const;
    qulonglong bytesReceived() const;
    QString message() const;
    bool testing() const;
    // The text of a box the window shows and waits on (the first L2TP dial's notice, a
    // failure the dial explains in a box), until the user closes it; empty without one.
    QString prompt() const;
    // The connection's quality over the last minute while a link is up, as the quality
    // window's first lines show it: per path ("tunnel", "direct") the newest round trip or
    // that the newest echo was lost, the loss, the average and the jitter (tunnelLastMs,
    // tunnelLastLost, tunnelLossPercent, tunnelAverageMs, tunnelJitterMs, direct...). A figure
    // there is nothing to tell of is left out.
    QVariantMap quality() const;

public slots:
    QStringList ListAreas();
    QList<QVariantMap> ListLines(const QString& area);
    void SpeedTest(const QString& area);
    void Connect(const QString& line, const QString& protocol);
    void Disconnect();
    void Show();

private:
    // Every property by name, as PropertiesChanged carries them.
    QVariantMap properties() const;
    // Announces the properties that changed since the last look; the next look comes soon
    // while something is under way.
    void look();
    bool linkUp() const;

    // Refusals: each sends the typed error and returns true.
    bool refuse(const char* error, const QString& english, const QString& chinese);
    bool refuseSignedOut();
    bool refuseBusy();
    QString knownArea(const QString& area) const;  // the book's name of an area, or empty
    bool showArea(const QString& area);            // the window's own area change
    bool focusLine(const QString& name);           // the click on a line of the list

    MainWindow& form() const;

    QDBusConnection bus_;
    ClientApp& client_;
    ClientState& state_;
    Platform& platform_;
    QTimer looks_;
    QVariantMap announced_;
    bool serving_ = false;
    int connectsQueued_ = 0;  // a Connect accepted, its click not yet made
    int connectTurn_ = 0;     // a Disconnect drops the clicks queued before it
    mutable int projectionHandle_ = 0;
    mutable QString projectionAddress_;
};

}  // namespace zenrun
