#pragma once

#include <QtGlobal>
#include <cstddef>
#include <vector>

namespace zenrun::testing {

// What a long run of the client measures about the process, and the schedules it expects.

// Bytes of heap in use (glibc's uordblks, all arenas).
std::size_t heapInUse();

// Threads of this process right now.
int threadCount();

// Counts the QObjects constructed and destroyed while it exists, through Qt's hook table
// (the one debugging tools use); live() is the difference. One at a time.
class QObjectCensus {
public:
    QObjectCensus();
    ~QObjectCensus();
    QObjectCensus(const QObjectCensus&) = delete;
    QObjectCensus& operator=(const QObjectCensus&) = delete;

    bool active() const { return active_; }  // false where this Qt has no such hooks
    long long created() const;
    long long live() const;

private:
    bool active_ = false;
    quintptr previousAdd_ = 0;
    quintptr previousRemove_ = 0;
};

// What happened when, on the simulated clock. Room for a day's events is taken up front, so
// that keeping them does not grow the heap being measured.
class Timeline {
public:
    enum Kind { Connect, Reconnect, Report, Refresh, LinkUp, Drop };
    struct Event {
        qint64 ms;
        Kind kind;
        int handle;
    };
    // A dial-up connection as the simulated service saw it (-1: did not happen).
    struct Link {
        int handle;
        qint64 dialled;
        qint64 up;
        qint64 ended;
        bool dropped;
    };

    explicit Timeline(std::size_t room = 8192);
    void add(qint64 ms, Kind kind, int handle = 0);
    void addLink(const Link& link);

    const std::vector<Event>& events() const { return events_; }
    const std::vector<Link>& links() const { return links_; }
    std::vector<qint64> instants(Kind kind) const;
    const Link* link(int handle) const;

private:
    std::vector<Event> events_;
    std::vector<Link> links_;
};

// A timer restarted at each of `starts` (ascending) with `periodMs`: the instants it fires
// before the next start and before `endMs`. An instant that falls exactly on the next start
// depends on which handler runs first; such instants go to `ties`.
std::vector<qint64> periodicTicks(const std::vector<qint64>& starts, qint64 endMs, qint64 periodMs,
                                  std::vector<qint64>* ties = nullptr);

// The status reports a client owes: from each link-up (the client saw the link up), every
// `periodMs` while that link lasts (until it ended on the simulated service, or `endMs`).
// Instants that fall exactly on a link's end go to `ties`.
std::vector<qint64> reportInstants(const Timeline& timeline, qint64 endMs, qint64 periodMs,
                                   std::vector<qint64>* ties = nullptr);

// The first place where two instant lists differ, as text ("" when equal).
QString firstDifference(const std::vector<qint64>& expected, const std::vector<qint64>& actual);

}  // namespace zenrun::testing
