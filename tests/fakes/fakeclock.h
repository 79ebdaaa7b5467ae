#pragma once

#include <functional>

#include "support/clock.h"

namespace tandrel::test {

class FakeClock : public Clock {
public:
    explicit FakeClock(TDateTime start = encodeDateTime(2026, 12, 14, 16, 36, 33)) : now_(start) {}
    TDateTime now() const override {
        if (onNow) {
            // The hook may log, which asks the clock again: it runs once at a time.
            auto hook = std::move(onNow);
            onNow = nullptr;
            hook();
        }
        if (eachNow && !inEachNow_) {
            inEachNow_ = true;
            eachNow();
            inEachNow_ = false;
        }
        return now_;
    }
    void set(TDateTime value) { now_ = value; }
    void advanceSeconds(double seconds) { now_ += seconds / 86400.0; }

    // Runs at the next call of now(), once; lets a test act at a chosen moment.
    mutable std::function<void()> onNow;
    // Runs at every call of now(); a run logs through the clock, so a test can act at a
    // chosen point of the run's own thread.
    std::function<void()> eachNow;

private:
    TDateTime now_;
    mutable bool inEachNow_ = false;
};

}  // namespace tandrel::test
