#pragma once

#include <functional>

namespace tandrel {

// The thread that owns the windows and the job model. A run hands it its end notification;
// the GUI implements it with the event loop, tests and the command line with a TaskQueue.
class MainThread {
public:
    virtual ~MainThread() = default;
    // Queues the call and returns at once.
    virtual void post(std::function<void()> call) = 0;
};

}  // namespace tandrel
