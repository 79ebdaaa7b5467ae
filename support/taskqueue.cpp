/*
 * Holds posted calls in a deque under a mutex until they are asked for.
 */
#include "support/taskqueue.h"

#include <future>

namespace tandrel {

TaskQueue::TaskQueue() : owner_(std::this_thread::get_id()) {}

void TaskQueue::post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    queued_.notify_all();
}

int TaskQueue::runPending() {
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(mutex_);
        // Swapped out whole, the calls run without the lock, so one of them may post another,
        // which waits for the next round.
        calls.swap(calls_);
    }
    for (auto& call : calls) call();
    return static_cast<int>(calls.size());
}

int TaskQueue::waitAndRun(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(mutex_);
        queued_.wait_for(lock, timeout, [this] { return !calls_.empty(); });
    }
    return runPending();
}

}  // namespace tandrel
