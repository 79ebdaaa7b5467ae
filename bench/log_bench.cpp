// Lines per second of the log writer at level 7: one thread, then two threads together.
// Two threads must write at least as many lines per second as one (no stalls on the guard).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/logwriter.h"
#include "support/quietdialogs.h"
#include "support/systemclock.h"

namespace {

// Counts the lines of all threads together against wall time, from before the first thread starts
// until the last is joined: two threads with 50,000 lines each in 0.5 s give 200,000 lines/s.
// Thread start and join are inside the measurement, so linesEach should be large enough to
// outweigh them.
double linesPerSecond(tandrel::LogWriter& log, int threads, int linesEach) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while the worker runs; the log is
        // shared by reference, which is what makes the threads compete.
        workers.emplace_back([&log, t, linesEach] {
            // Built once before the loop, so that the loop times the logging and not the string
            // building.
            const std::string text =
                "Vergl[" + std::to_string(t) +
                "]:       Kopiere Datei: /home/benutzer/Dokumente/Beispiel.txt";
            for (int i = 0; i < linesEach; ++i) log.MainLog(6, text);
        });
    }
    for (auto& w : workers) w.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return threads * linesEach / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int linesEach = argc > 1 ? std::atoi(argv[1]) : 50000;
    // mkdtemp writes the folder's final name over the X characters, so this must be a writable
    // array.
    char pattern[] = "/tmp/tandrel-logbench-XXXXXX";
    const std::string folder = std::string(mkdtemp(pattern)) + "/";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // log writer is given the folder.
    std::ofstream(folder + "Main.sda") << "[Allgemein]\r\nLLev=7\r\n";

    tandrel::SystemClock clock;
    tandrel::QuietDialogs dialogs;
    tandrel::LogWriter log(clock, dialogs, "Internetversion");
    log.setFktLogText("Haupt");
    log.Reset(folder, 1);

    // Above the level: the call must cost next to nothing.
    const auto start = std::chrono::steady_clock::now();
    // Level 8 lies above the configured 7. Ten million calls make the tiny cost measurable: 20 ms
    // in total would be 2 ns per call.
    for (int i = 0; i < 10'000'000; ++i) log.MainLog(8, "nie geschrieben");
    const double skipNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        10'000'000;

    // Rounds alternate one and two threads, so that the machine's drift hits both alike.
    constexpr int kRounds = 7;
    linesPerSecond(log, 1, linesEach / 10);  // warm-up
    std::vector<double> ones, twos, ratios;
    for (int r = 0; r < kRounds; ++r) {
        ones.push_back(linesPerSecond(log, 1, linesEach));
        twos.push_back(linesPerSecond(log, 2, linesEach));
        // Each ratio pairs two runs made right after one another, so a slow phase of the machine
        // largely cancels out within it.
        ratios.push_back(twos.back() / ones.back());
    }
    // Takes a copy, so sorting leaves the rounds in their order. With seven rounds it picks index
    // 3, the fourth smallest; the vector must not be empty.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double one = median(ones);
    const double two = median(twos);
    std::printf("log writer, level 7, %d lines per thread, median of %d rounds\n", linesEach,
                kRounds);
    std::printf("  above the level:   %8.1f ns per call\n", skipNs);
    std::printf("  one thread:        %8.0f lines/s (min %.0f, max %.0f)\n", one,
                *std::min_element(ones.begin(), ones.end()),
                *std::max_element(ones.begin(), ones.end()));
    std::printf("  two threads:       %8.0f lines/s (min %.0f, max %.0f)\n", two,
                *std::min_element(twos.begin(), twos.end()),
                *std::max_element(twos.begin(), twos.end()));
    std::printf("  two / one:         %8.2f (median of the rounds' ratios)\n", median(ratios));
    // The workers have all been joined by now, so no thread is still logging while these counters
    // are read.
    std::printf("  longest guard wait: %d x 100 ms, lines that waited: %d\n", log.MaxP(),
                log.AnzP());
    std::filesystem::remove_all(folder);
    return 0;
}
