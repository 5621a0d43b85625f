/*
 * Implements Clock on Qt. Each timer wraps a QTimer and calls fire() on every timeout. now() gives
 * local wall time, and tickCount() gives monotonic milliseconds. waitms() blocks the caller while
 * a nested event loop keeps handling events.
 */
#include "platform/qtclock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <ctime>

namespace zenrun {

namespace {
class QtTimer : public Timer {
public:
    explicit QtTimer(int interval) {
        timer_.setInterval(interval);
        // The connection belongs to timer_, which dies with this object, so the lambda never runs
        // after this has been destroyed.
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }
    void setInterval(int ms) override { timer_.setInterval(ms); }
    int interval() const override { return timer_.interval(); }
    // QTimer::start restarts a running timer, so enabling an already enabled timer begins its
    // interval again.
    void setEnabled(bool on) override {
        if (on) timer_.start();
        else timer_.stop();
    }
    bool enabled() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};
}  // namespace

QtClock::QtClock() { started_.start(); }

std::unique_ptr<Timer> QtClock::createTimer(int intervalMs) {
    return std::make_unique<QtTimer>(intervalMs);
}

QDateTime QtClock::now() const { return QDateTime::currentDateTime(); }

std::uint32_t QtClock::tickCount() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Truncating to 32 bits makes the count wrap about every 49.7 days (2^32 ms); unsigned
    // subtraction of two ticks still gives the elapsed time across one wrap.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000U +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000U);
}

void QtClock::waitms(int ms) {
    QEventLoop loop;
    // A negative wait becomes 0, so the loop quits on its first pass; timers and input are still
    // dispatched meanwhile, so other code can run re-entrantly.
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    loop.exec();
}

void QtClock::processEvents() { QCoreApplication::processEvents(); }

}  // namespace zenrun
