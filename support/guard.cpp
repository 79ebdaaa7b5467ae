#include "support/guard.h"

#include <thread>

namespace tandrel {
namespace {

constexpr auto kSpinTime = std::chrono::microseconds(50);

bool trySet(GuardFlag& guard) {
    return !guard.held.load(std::memory_order_relaxed) &&
           !guard.held.exchange(true, std::memory_order_acquire);
}

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until the guard is taken or the time is up; yielding lets a holder on the same
// core finish.
bool spinUntil(GuardFlag& guard, std::chrono::steady_clock::time_point end, bool yield) {
    do {
        for (int i = 0; i < 32; ++i) {
            if (trySet(guard)) return true;
            cpuRelax();
        }
        if (yield) std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// A hold lasts microseconds, so the taker spins briefly. Once it has spun that long it
// marks itself as waiting: from then on nobody takes the guard on the fast path, and the
// next release goes to the waiters. That keeps a busy writer from starving the others
// without handing the guard over after every single hold.
bool waitForRelease(GuardFlag& guard, std::chrono::milliseconds patience) {
    if (patience.count() <= 0) return trySet(guard);
    const auto now = std::chrono::steady_clock::now();
    if (spinUntil(guard, now + kSpinTime, false)) return true;
    guard.waiting.fetch_add(1);
    const bool taken = spinUntil(guard, now + patience, true);
    guard.waiting.fetch_sub(1);
    return taken;
}

}  // namespace

GuardFlag& GuardFlag::operator=(bool value) {
    held.store(value);
    return *this;
}

SleepFn sleep100ms() {
    return [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
}

int takeGuard(GuardFlag& guard, const GuardWait& wait, int maxWaits) {
    if (guard.waiting.load(std::memory_order_relaxed) == 0 && trySet(guard)) return 0;
    int waits = 0;
    while (!waitForRelease(guard, wait.patience)) {
        if (maxWaits >= 0 && waits >= maxWaits) {
            guard.held.store(true, std::memory_order_release);
            break;
        }
        wait.sleep();
        ++waits;
    }
    return waits;
}

void releaseGuard(GuardFlag& guard) {
    guard.held.store(false, std::memory_order_release);
}

}  // namespace tandrel
