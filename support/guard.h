#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace tandrel {

// A process-wide guard flag taken by atomic test-and-set. Holders keep it for microseconds,
// so a taker first spins for the release before it falls back to the counted 100 ms sleeps.
struct GuardFlag {
    std::atomic<bool> held{false};
    std::atomic<int> waiting{0};  // takers that have waited longer than a hold takes

    GuardFlag& operator=(bool value);
    operator bool() const { return held.load(); }
};

// One counted wait: 100 ms in the program; something a test controls in tests.
using SleepFn = std::function<void()>;
SleepFn sleep100ms();

struct GuardWait {
    SleepFn sleep = sleep100ms();
    // How long a taker waits for a release before its first counted sleep, and between
    // two sleeps. It covers a holder that the scheduler or a slow disk holds up.
    std::chrono::milliseconds patience{50};

    // Tests: every wait is the given function, with no uncounted waiting before it.
    static GuardWait scripted(SleepFn sleep) {
        return {std::move(sleep), std::chrono::milliseconds(0)};
    }
};

// Takes the guard and returns the number of counted sleeps it needed. With maxWaits >= 0
// the caller takes the guard after that many sleeps even though it is still held.
int takeGuard(GuardFlag& guard, const GuardWait& wait, int maxWaits = -1);
void releaseGuard(GuardFlag& guard);

// Holds a guard for one scope; the counted sleeps it needed are kept for the caller.
class GuardHold {
public:
    GuardHold(GuardFlag& guard, const GuardWait& wait)
        : guard_(guard), waits_(takeGuard(guard, wait)) {}
    ~GuardHold() { release(); }
    GuardHold(const GuardHold&) = delete;
    GuardHold& operator=(const GuardHold&) = delete;

    void release() {
        if (held_) releaseGuard(guard_);
        held_ = false;
    }
    int waits() const { return waits_; }

private:
    GuardFlag& guard_;
    int waits_;
    bool held_ = true;
};

}  // namespace tandrel
