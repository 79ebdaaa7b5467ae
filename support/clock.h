#pragma once

#include "support/datetime.h"

namespace tandrel {

// The current local date-time; tests hand in a clock they set themselves.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TDateTime now() const = 0;
};

}  // namespace tandrel
