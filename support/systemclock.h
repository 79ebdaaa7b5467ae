/*
 * A Clock whose answer is the operating system's current time.
 */
#pragma once

#include "support/clock.h"

namespace tandrel {

class SystemClock : public Clock {
public:
    TDateTime now() const override;
};

}  // namespace tandrel
