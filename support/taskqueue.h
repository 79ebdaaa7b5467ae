#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "support/mainthread.h"

namespace tandrel {

// A main thread without a window system: the thread that creates the queue runs the calls
// when it asks for them.
class TaskQueue : public MainThread {
public:
    TaskQueue();

    void post(std::function<void()> call) override;

    // Runs every call queued so far; returns how many ran.
    int runPending();
    // Waits up to timeout for a call, then runs it and everything queued with it.
    int waitAndRun(std::chrono::milliseconds timeout);

private:
    bool onOwnThread() const { return std::this_thread::get_id() == owner_; }

    const std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace tandrel
