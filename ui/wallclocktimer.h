#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>

#include "support/timer.h"

namespace tandrel {

// A core timer whose ticks fall at wall-clock times: started, it fires when the real-time
// clock reaches now + interval, and every interval after. A machine asleep past that time
// fires at once on waking, and when the clock is set the timer fires at once too, so that
// its user looks at the wall clock anew. Where the system offers no such timer it counts
// like QTimer.
class WallClockTimer : public Timer {
public:
    explicit WallClockTimer(std::function<void()> tick = {});
    ~WallClockTimer() override;

    void setTick(std::function<void()> tick);
    void setInterval(int64_t milliseconds) override;
    int64_t interval() const override { return interval_; }
    void start() override;
    void stop() override;
    bool enabled() const override { return enabled_; }

private:
    void expired();

    std::function<void()> tick_;
    int64_t interval_ = 0;
    bool enabled_ = false;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer fallback_;
};

}  // namespace tandrel
