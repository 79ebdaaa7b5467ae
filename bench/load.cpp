/*
 * Samples the kernel's CPU pressure and CPU time counters on both sides of a sleep and turns their
 * growth into percentages of the window. machineLoad takes both pairs of samples, Load::busy
 * compares the results with the two limits, and printLoad prints the figures with the verdict. The
 * caller must have no work of its own running during the window, or it is counted as foreign load.
 */
#include "load.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace bench {
namespace {

// Thresholds: a task waiting for a CPU 5 % of a quiet second, or a quarter of the CPUs in
// use by others, already moves a two-core machine's ratios by more than the targets allow.
constexpr double kMaxWaiting = 5.0;
constexpr double kMaxCpuInUse = 25.0;

struct Pressure {
    double avg10 = 0;
    double totalMicroseconds = 0;
    bool known = false;
};

Pressure readPressure() {
    Pressure p;
    std::ifstream in("/proc/pressure/cpu");
    std::string line;
    while (std::getline(in, line)) {
        // The "full" line is skipped. If the file can't be opened, the loop never runs and known
        // stays false.
        if (line.compare(0, 5, "some ") != 0) continue;
        std::istringstream words(line.substr(5));
        std::string word;
        while (words >> word) {
            if (word.compare(0, 6, "avg10=") == 0) p.avg10 = std::stod(word.substr(6));
            if (word.compare(0, 6, "total=") == 0) p.totalMicroseconds = std::stod(word.substr(6));
        }
        p.known = true;
    }
    return p;
}

struct CpuTimes {
    double busy = 0;
    double all = 0;
};

CpuTimes readCpu() {
    std::ifstream in("/proc/stat");
    std::string cpu;
    in >> cpu;
    CpuTimes t;
    double v = 0;
    // The first line sums all CPUs. Reading stops after eight fields because Linux already counts
    // the guest times that follow within user and nice.
    for (int field = 0; field < 8 && in >> v; ++field) {
        t.all += v;
        if (field != 3 && field != 4) t.busy += v;  // idle and iowait
    }
    return t;
}

}  // namespace

bool Load::busy() const {
    // An unmeasured machine counts as busy, so missing figures never pass for a quiet one.
    return !known || waiting > kMaxWaiting || cpuInUse > kMaxCpuInUse;
}

Load machineLoad(double windowSeconds) {
    const Pressure p0 = readPressure();
    const CpuTimes c0 = readCpu();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(windowSeconds));
    // The sleep may overrun, so the shares are taken from the time that really passed.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Pressure p1 = readPressure();
    const CpuTimes c1 = readCpu();
    Load load;
    load.known = p0.known && p1.known && c1.all > c0.all;
    load.avg10 = p1.avg10;
    load.window = seconds;
    // The total is in microseconds: growth of 150,000 in 3 s gives 5 %.
    load.waiting = 100.0 * (p1.totalMicroseconds - p0.totalMicroseconds) / (seconds * 1e6);
    // Tick units cancel out: 150 busy of 600 ticks gives 25 %. Without any growth the division is
    // skipped and known is already false.
    if (c1.all > c0.all) load.cpuInUse = 100.0 * (c1.busy - c0.busy) / (c1.all - c0.all);
    return load;
}

void printLoad(const Load& load) {
    if (!load.known) {
        std::printf("  load: /proc/pressure/cpu not readable; ratios are not given\n");
        return;
    }
    std::printf(
        "  load before: cpu pressure some avg10 %.2f %%; in a quiet %.0f s: waiting %.2f %% "
        "(max %.0f), CPUs in use %.1f %% (max %.0f)  %s\n",
        load.avg10, load.window, load.waiting, kMaxWaiting, load.cpuInUse, kMaxCpuInUse,
        load.busy() ? "BUSY: no ratios for this workload" : "quiet");
}

}  // namespace bench
