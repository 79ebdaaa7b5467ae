#pragma once

#include "support/clock.h"

namespace tandrel::test {

class FakeClock : public Clock {
public:
    explicit FakeClock(TDateTime start = encodeDateTime(2026, 12, 14, 16, 36, 33)) : now_(start) {}
    TDateTime now() const override { return now_; }
    void set(TDateTime value) { now_ = value; }
    void advanceSeconds(double seconds) { now_ += seconds / 86400.0; }

private:
    TDateTime now_;
};

}  // namespace tandrel::test
