#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace zenrun {

// Watches the way out to the network through rtnetlink (links, IPv4 addresses and routes):
// the default gateway, the interface that carries it, that interface's state and addresses.
// A tunnel's traffic leaves through them, so a change there may have cut a link that still
// looks up. A burst of kernel notices is one change: the watch looks again once the notices
// have been quiet for `quietMs` (and at the latest `longestMs` after the first), and reports
// only when what it sees differs from what it saw before.
//
// Point-to-point interfaces (our tunnel, pppd's) never count as the way out: when pppd puts
// its default route in place of the real one, the way out stays the interface it was, and
// that interface is still watched. So connecting and hanging up do not report themselves.
class RouteWatch {
public:
    static constexpr int kQuietMs = 1000;
    static constexpr int kLongestMs = 5000;

    // The event socket (joined to the link, address and route groups) and the socket the
    // tables are read through, both in the network namespace of the calling thread.
    struct Sockets {
        int events = -1;
        int query = -1;
    };
    static Sockets openSockets();

    // Takes over both sockets; the notifier lives on the calling thread.
    explicit RouteWatch(Sockets sockets = openSockets(), int quietMs = kQuietMs,
                        int longestMs = kLongestMs);
    ~RouteWatch();
    RouteWatch(const RouteWatch&) = delete;
    RouteWatch& operator=(const RouteWatch&) = delete;

    bool isOpen() const { return sockets_.events >= 0 && sockets_.query >= 0; }

    struct WayOut {
        QString gateway;        // dotted quad; empty for a route without a gateway
        QString interface;      // empty: no way out at all
        bool up = false;        // administratively up and running
        QStringList addresses;  // its IPv4 addresses with prefix, sorted
        bool operator==(const WayOut&) const = default;
        QString text() const;
    };
    const WayOut& wayOut() const { return seen_; }

    // Runs on the thread that built the object, once per change of the way out.
    std::function<void()> onChange;

private:
    void noticed();
    void settle();
    std::optional<WayOut> look() const;

    Sockets sockets_;
    int quietMs_, longestMs_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer quiet_;
    QElapsedTimer burst_;
    WayOut seen_;
};

}  // namespace zenrun
