/*
 * Delivers ticks from a Linux timerfd through the Qt event loop. start() arms the descriptor, the
 * notifier calls expired() once it is readable, and that calls the tick. If no descriptor could be
 * made, fd_ stays negative and a QTimer does the work.
 */
#include "ui/wallclocktimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>

namespace tandrel {

namespace {

// 1500 becomes 1 s and 500000000 ns. Takes no negative values; both setInterval() and start() see
// to that.
timespec fromMilliseconds(int64_t milliseconds) {
    return {static_cast<time_t>(milliseconds / 1000),
            static_cast<long>(milliseconds % 1000) * 1000000L};
}

}  // namespace

WallClockTimer::WallClockTimer(std::function<void()> tick) : tick_(std::move(tick)) {
    fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { expired(); });
    }
    QObject::connect(&fallback_, &QTimer::timeout, [this] {
        if (tick_) tick_();
    });
}

WallClockTimer::~WallClockTimer() {
    // The notifier goes first, so that it never watches a closed descriptor.
    notifier_.reset();
    if (fd_ >= 0) close(fd_);
}

void WallClockTimer::setTick(std::function<void()> tick) {
    tick_ = std::move(tick);
}

void WallClockTimer::setInterval(int64_t milliseconds) {
    interval_ = std::max<int64_t>(0, milliseconds);
    if (enabled_) start();
}

// Armed as an absolute time on the real-time clock, cancelled when someone sets that clock.
void WallClockTimer::start() {
    enabled_ = true;
    if (fd_ < 0) {
        // QTimer takes an int: longer intervals are cut to about 24.8 days.
        const int64_t held = std::min<int64_t>(interval_, std::numeric_limits<int>::max());
        fallback_.start(static_cast<int>(held));
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A zero it_interval would make the timer fire just once.
    const timespec step = fromMilliseconds(std::max<int64_t>(1, interval_));
    itimerspec when{};
    when.it_interval = step;
    when.it_value.tv_sec = now.tv_sec + step.tv_sec;
    when.it_value.tv_nsec = now.tv_nsec + step.tv_nsec;
    // The call rejects a full second of nanoseconds: 0.8 s + 0.5 s carries over to 1 s and 0.3 s.
    if (when.it_value.tv_nsec >= 1000000000L) {
        when.it_value.tv_nsec -= 1000000000L;
        ++when.it_value.tv_sec;
    }
    timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);
}

void WallClockTimer::stop() {
    enabled_ = false;
    fallback_.stop();
    if (fd_ < 0) return;
    const itimerspec off{};
    timerfd_settime(fd_, 0, &off, nullptr);
}

// A read that fails with ECANCELED means the clock was set: the tick looks at it anew, and
// re-arms; a timer nobody re-arms is armed again as it was.
void WallClockTimer::expired() {
    uint64_t expirations = 0;
    // Reading also makes the descriptor unreadable again; otherwise the notifier would keep
    // firing. Several missed expirations give one tick.
    const ssize_t got = read(fd_, &expirations, sizeof expirations);
    const bool clockSet = got < 0 && errno == ECANCELED;
    if (got < 0 && !clockSet) return;
    if (!enabled_) return;
    // Armed before the tick, so a stop() or setInterval() inside it has the last word.
    if (clockSet) start();
    if (tick_) tick_();
}

}  // namespace tandrel
