#pragma once

#include <ostream>

#include "headless/commandline.h"

namespace tandrel {

// Loads the job files, runs every pair once as "synchronise everything" does, waits for the
// runs and returns the exit status: 0 all completed, 1 a run was aborted or could not start,
// 2 a job file is missing or holds no pair, 3 all ran but with failures or open double
// changes. terminal: the error stream is a terminal of that many columns, which shows the
// progress of the runs under way.
int runHeadless(const CommandLine& line, std::ostream& out, std::ostream& err, bool terminal,
                int columns);

}  // namespace tandrel
