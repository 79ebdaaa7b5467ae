/*
 * Checks compareTimes on pairs of times with a step in nanoseconds: both are taken down to a
 * multiple of the step, and the result is -1, 0 or 1.
 */
#include <gtest/gtest.h>

#include "engine/filestate.h"

namespace tandrel {
namespace {

// A version and its copy on a file system with a coarser step agree; an edit does not.
TEST(TimeStepTest, TwoTimesAreOneWhenOneAtTheCoarserStep) {
    struct Case {
        const char* name;
        timespec a;
        timespec b;
        int64_t step;
        int order;
    };
    // The grid decides, not the distance: at two seconds, 1001.7 and 1000 share a step, while 999
    // and 1000 do not. Before 1970 rounding must still go down, so -3 belongs with -4 and not with
    // -2.
    const Case cases[] = {
        {"exact, equal", {100, 5}, {100, 5}, 1, 0},
        {"exact, a nanosecond apart", {100, 6}, {100, 5}, 1, 1},
        {"FAT copy of an odd second", {1001, 700000000}, {1000, 0}, 2 * kSecond, 0},
        {"FAT copy of an even second", {1000, 999999999}, {1000, 0}, 2 * kSecond, 0},
        {"FAT: a later edit", {1002, 0}, {1000, 0}, 2 * kSecond, 1},
        {"FAT: an earlier version within two seconds", {999, 0}, {1000, 0}, 2 * kSecond, -1},
        {"FAT before 1970", {-3, 0}, {-4, 0}, 2 * kSecond, 0},
        {"FAT before 1970, other step", {-3, 0}, {-2, 0}, 2 * kSecond, -1},
        {"exFAT copy", {50, 123456789}, {50, 120000000}, 10000000, 0},
        {"exFAT: an edit 10 ms later", {50, 130000000}, {50, 120000000}, 10000000, 1},
        {"SMB copy", {50, 123456789}, {50, 123456700}, 100, 0},
        {"seconds apart at a fine step", {51, 0}, {50, 999999999}, 100, 1},
        {"far apart", {4102444800, 0}, {-2208988800, 0}, 2 * kSecond, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compareTimes(c.a, c.b, c.step), c.order);
        // Swapping the arguments must flip the sign, and equal times must stay equal.
        EXPECT_EQ(compareTimes(c.b, c.a, c.step), -c.order);
    }
}

}  // namespace
}  // namespace tandrel
