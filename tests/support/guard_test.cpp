/*
 * Tests takeGuard, which waits in two stages: first for a while without counting, then, past the
 * patience in GuardWait, through sleep calls whose number it returns. releaseGuard ends the hold,
 * from the same or another thread.
 */
#include "support/guard.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tandrel {
namespace {

TEST(Guard, ShortHoldsCostNoCountedWait) {
    GuardFlag guard;
    guard = true;
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        releaseGuard(guard);
    });
    int sleeps = 0;
    GuardWait wait;
    wait.sleep = [&] { ++sleeps; };
    // A hold of 5 milliseconds ends within the default patience, so sleep is not called.
    EXPECT_EQ(takeGuard(guard, wait), 0);
    EXPECT_EQ(sleeps, 0);
    EXPECT_TRUE(guard);
    holder.join();
}

TEST(Guard, HoldsLongerThanThePatienceAreCounted) {
    GuardFlag guard;
    guard = true;
    int sleeps = 0;
    GuardWait wait{[&] {
                       if (++sleeps == 2) releaseGuard(guard);
                   },
                   std::chrono::milliseconds(1)};
    // The second sleep frees the guard, so the count is 2 and the guard is taken again.
    EXPECT_EQ(takeGuard(guard, wait), 2);
    EXPECT_TRUE(guard);
}

TEST(Guard, BusyThreadsExcludeEachOtherWithoutStalls) {
    GuardFlag guard;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    long counter = 0;
    std::atomic<int> sleeps{0};
    GuardWait wait;
    wait.sleep = [&] {
        ++sleeps;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                takeGuard(guard, wait);
                // Read and write are kept apart so that two threads inside at once could lose an
                // increment; the total must be 4 * 20000 = 80000.
                const long seen = counter;
                counter = seen + 1;
                releaseGuard(guard);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, kThreads * kRounds);
    EXPECT_EQ(sleeps, 0);
}

}  // namespace
}  // namespace tandrel
