/*
 * Measures a running process and builds the expected schedules for comparison: heap bytes in use,
 * thread count from the entries of /proc/self/task, and QObject constructions and destructions
 * counted by callbacks that a QObjectCensus places in Qt's hook table while it lives. A Timeline
 * records events and links; periodicTicks and reportInstants both split time into intervals and
 * hand each one to ticksBetween. firstDifference then reports where an expected instant list and
 * an actual one part. The two counters are shared by every census and are reset whenever one
 * installs its hooks.
 */
#include "soakprobes.h"

#include <dirent.h>
#include <malloc.h>

#include <QObject>
#include <QString>
#include <algorithm>
#include <atomic>

// Qt's hook table for debugging tools (QtCore/private/qhooks_p.h, whose header is not among
// the installed ones): a versioned array exported by QtCore, with the constructor and
// destructor callbacks of every QObject in slots 3 and 4.
extern "C++" Q_DECL_IMPORT quintptr qtHookData[];

namespace zenrun::testing {

namespace {
enum HookIndex {
    HookDataVersion = 0,
    HookDataSize = 1,
    QtVersion = 2,
    AddQObject = 3,
    RemoveQObject = 4
};
using ObjectCallback = void (*)(QObject*);

// Atomic because QObjects may be created and destroyed on any thread; only the totals are read, so
// relaxed increments suffice.
std::atomic<long long> objectsCreated{0};
std::atomic<long long> objectsDestroyed{0};

void onAdd(QObject*) {
    objectsCreated.fetch_add(1, std::memory_order_relaxed);
}
void onRemove(QObject*) {
    objectsDestroyed.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

int threadCount() {
    DIR* dir = opendir("/proc/self/task");
    // Returns -1 when the directory cannot be opened, which no real count can equal.
    if (!dir) return -1;
    int n = 0;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') ++n;
    closedir(dir);
    return n;
}

QObjectCensus::QObjectCensus() {
    // The table must be this Qt's and hold the two object slots, and nobody else may use them.
    if (qtHookData[QtVersion] != QT_VERSION || qtHookData[HookDataSize] <= RemoveQObject ||
        qtHookData[AddQObject] != 0 || qtHookData[RemoveQObject] != 0)
        return;
    // Counts restart only once installation is certain; a refused census leaves them untouched and
    // active_ false.
    objectsCreated = 0;
    objectsDestroyed = 0;
    // The check above makes both slots zero here; they are saved so the destructor puts back
    // exactly what it found.
    previousAdd_ = qtHookData[AddQObject];
    previousRemove_ = qtHookData[RemoveQObject];
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(static_cast<ObjectCallback>(&onAdd));
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(static_cast<ObjectCallback>(&onRemove));
    active_ = true;
}

QObjectCensus::~QObjectCensus() {
    // An inactive census never wrote the table, so it must not restore anything.
    if (!active_) return;
    qtHookData[AddQObject] = previousAdd_;
    qtHookData[RemoveQObject] = previousRemove_;
}

long long QObjectCensus::created() const {
    return objectsCreated.load();
}

long long QObjectCensus::live() const {
    // Two separate loads: with 10 created and 7 destroyed this gives 3, but only as a momentary
    // figure while other threads are still running.
    return objectsCreated.load() - objectsDestroyed.load();
}

Timeline::Timeline(std::size_t room) {
    events_.reserve(room);
    // Links get a quarter of the room; the default 8192 gives 2048.
    links_.reserve(room / 4);
}

void Timeline::add(qint64 ms, Kind kind, int handle) {
    events_.push_back({ms, kind, handle});
}

void Timeline::addLink(const Link& link) {
    links_.push_back(link);
}

std::vector<qint64> Timeline::instants(Kind kind) const {
    std::vector<qint64> out;
    for (const Event& e : events_)
        if (e.kind == kind) out.push_back(e.ms);
    return out;
}

// Linear search that returns the first link with this handle, or nullptr when there is none.
const Timeline::Link* Timeline::link(int handle) const {
    for (const Link& l : links_)
        if (l.handle == handle) return &l;
    return nullptr;
}

namespace {
// Ticks every `periodMs` after `from` up to `until`: one that falls on `until` counts when the
// run ends there (the clock fires what is due at its last instant) and is a tie otherwise.
void ticksBetween(qint64 from, qint64 until, bool runEnds, qint64 periodMs,
                  std::vector<qint64>& out, std::vector<qint64>* ties) {
    // From 0 to 90 with period 30, this emits 30 and 60. The tick at 90 is emitted if runEnds;
    // otherwise it becomes a tie and the loop stops.
    for (qint64 t = from + periodMs; t <= until; t += periodMs) {
        if (t == until && !runEnds) {
            if (ties) ties->push_back(t);
            break;
        }
        out.push_back(t);
    }
}
}  // namespace

std::vector<qint64> periodicTicks(const std::vector<qint64>& starts, qint64 endMs, qint64 periodMs,
                                  std::vector<qint64>* ties) {
    std::vector<qint64> out;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const bool last = i + 1 == starts.size();
        // With starts {0,100}, endMs 250 and period 50, the result is 50, then 100 as a tie, then
        // 150, 200 and 250.
        ticksBetween(starts[i], last ? endMs : starts[i + 1], last, periodMs, out, ties);
    }
    return out;
}

std::vector<qint64> reportInstants(const Timeline& timeline, qint64 endMs, qint64 periodMs,
                                   std::vector<qint64>* ties) {
    std::vector<qint64> out;
    for (const Timeline::Event& e : timeline.events()) {
        if (e.kind != Timeline::LinkUp) continue;
        const Timeline::Link* link = timeline.link(e.handle);
        // A link-up with no recorded link, or one whose ended is -1, lasts until endMs.
        const bool lasts = !link || link->ended < 0;
        ticksBetween(e.ms, lasts ? endMs : link->ended, lasts, periodMs, out, ties);
    }
    // Links may overlap, so the ticks gathered in event order are sorted.
    std::sort(out.begin(), out.end());
    return out;
}

QString firstDifference(const std::vector<qint64>& expected, const std::vector<qint64>& actual) {
    const std::size_t n = std::min(expected.size(), actual.size());
    for (std::size_t i = 0; i < n; ++i)
        if (expected[i] != actual[i])
            return QStringLiteral("#%1: expected at %2 ms, came at %3 ms")
                .arg(i)
                .arg(expected[i])
                .arg(actual[i]);
    if (expected.size() == actual.size()) return {};
    // With expected {10,20,30} and actual {10,20}, n is 2 and the message is "#2 at 30 ms never
    // came".
    return expected.size() > actual.size()
               ? QStringLiteral("#%1 at %2 ms never came").arg(n).arg(expected[n])
               : QStringLiteral("#%1 at %2 ms was not expected").arg(n).arg(actual[n]);
}

}  // namespace zenrun::testing
