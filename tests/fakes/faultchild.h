#pragma once

namespace tandrel::test {

// True in a test process that the fault library (faultshim.cpp) was loaded into; its faults
// are then switched on and off through the TANDREL_FAIL_* variables.
bool faultLibraryLoaded();

// Runs the current test again in a child process with the fault library loaded and returns
// the child's exit status (0 when all its checks passed), or -1 when it could not run.
int rerunWithFaultLibrary();

}  // namespace tandrel::test
