#pragma once

namespace bench {

// How busy the machine is, from a quiet moment in which the benchmark itself does nothing.
// A single-threaded engine beside tools with several processes on a machine of two cores
// turns its ratios upside down as soon as anything else runs, so ratios are only given on a
// quiet machine.
struct Load {
    bool known = false;
    double avg10 = 0;     // /proc/pressure/cpu "some avg10" (%), includes our own last runs
    double waiting = 0;   // share of the quiet window in which some task waited for a CPU (%)
    double cpuInUse = 0;  // share of all CPUs in use during the quiet window (%)
    double window = 0;    // seconds
    bool busy() const;
};

// Sleeps for the window and reads /proc/pressure/cpu and /proc/stat before and after it.
Load machineLoad(double windowSeconds = 3.0);
void printLoad(const Load& load);

}  // namespace bench
