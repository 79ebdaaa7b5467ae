#pragma once

#include <cstdint>

namespace tandrel {

// A timer of the main thread. Its tick calls a plain method of the core, so a test drives
// the core by calling that method itself.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setInterval(int64_t milliseconds) = 0;
    virtual int64_t interval() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool enabled() const = 0;
};

}  // namespace tandrel
