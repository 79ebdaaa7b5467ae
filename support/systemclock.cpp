/*
 * Reads the system's real-time clock and converts it into a TDateTime.
 */
#include "support/systemclock.h"

#include <ctime>

namespace tandrel {

TDateTime SystemClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromTimespec(ts);
}

}  // namespace tandrel
