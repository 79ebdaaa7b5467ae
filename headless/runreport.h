#pragma once

#include <cstdint>
#include <string>

#include "engine/plan.h"

namespace tandrel {

// One form of the command line's output: what it says of each run, each action and the end.
// Called from the runs' threads; an implementation writes whole lines at once.
class RunReport {
public:
    struct Folders {
        std::string source;
        std::string target;
    };

    virtual ~RunReport() = default;
    virtual void started(int32_t run, const Folders& folders) = 0;
    virtual void planned(int32_t run, const PlannedAction& action) = 0;
    virtual void acted(int32_t run, ActionResult result, const PlannedAction& action) = 0;
    virtual void ended(int32_t run, const Folders& folders, bool aborted,
                       const RunCounts& counts) = 0;
    // The program's end: every run's counts added up, and the exit status.
    virtual void finished(int status, int runs, const RunCounts& total) = 0;
};

}  // namespace tandrel
