/*
 * Wraps a QTimer whose timeout looks up tick_ each time, so setTick also takes effect while the
 * timer runs; an empty handler is skipped.
 */
#include "ui/qttimer.h"

#include <algorithm>
#include <limits>

namespace tandrel {

QtTimer::QtTimer(std::function<void()> tick) : tick_(std::move(tick)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (tick_) tick_();
    });
}

void QtTimer::setTick(std::function<void()> tick) {
    tick_ = std::move(tick);
}

// QTimer takes an int; longer intervals are held at its largest value.
void QtTimer::setInterval(int64_t milliseconds) {
    // -5 becomes 0 and 3000000000 becomes 2147483647; interval() then reports the held value, not
    // the requested one.
    const int64_t held = std::clamp<int64_t>(milliseconds, 0, std::numeric_limits<int>::max());
    timer_.setInterval(static_cast<int>(held));
}

int64_t QtTimer::interval() const {
    return timer_.interval();
}

void QtTimer::start() {
    timer_.start();
}

void QtTimer::stop() {
    timer_.stop();
}

bool QtTimer::enabled() const {
    return timer_.isActive();
}

}  // namespace tandrel
