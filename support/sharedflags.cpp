#include "support/sharedflags.h"

namespace tandrel {

std::timed_mutex InUse;
std::atomic<int32_t> NrThread{0};

void clearSharedFlags() {
    NrThread = 0;
}

}  // namespace tandrel
