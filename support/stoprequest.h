#pragma once

#include <functional>

namespace tandrel {

// Asked now and then by work that may take long (a copy, a listing, a comparison of two files):
// once it answers true, the work gives up where it is and reports ECANCELED. It is asked on the
// worker's thread, which may not be the thread that made it. Empty: the work runs to its end.
using StopRequest = std::function<bool()>;

inline bool stopAsked(const StopRequest& stop) {
    return stop && stop();
}

}  // namespace tandrel
