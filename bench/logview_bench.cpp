// The status window's log page shown from a log of about 50 MB (500,000 lines), then
// refreshed after 10,000 more lines each round: how long until the lines are shown, the
// longest the GUI thread is busy at a time meanwhile, and the longest time a logging thread
// waits for the log guard. Targets: shown in under 1 s, busy under 50 ms, no guard waits.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "jobs/queue.h"
#include "support/quietdialogs.h"
#include "support/sharedflags.h"
#include "support/systemclock.h"
#include "ui/statusfenster.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void writeLog(const std::string& path, int lines, int from = 0) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (int i = from; i < from + lines; ++i) {
        out << "15.12.26 17:03:12 Haupt/(6)Vergl[" << (i % 8 + 1)
            << "]:       Kopiere Datei: /home/benutzer/Dokumente/Projekt/Datei " << i << ".txt\r\n";
    }
}

// Takes and releases the log guard as MainLog does, as fast as it can, and keeps the longest
// wait.
class GuardProbe {
public:
    GuardProbe()
        : thread_([this] {
              while (!stop_) {
                  const auto start = Clock::now();
                  tandrel::InUse.lock();
                  tandrel::InUse.unlock();
                  longest_ = std::max(longest_.load(), millisecondsSince(start));
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          }) {}
    ~GuardProbe() {
        stop_ = true;
        thread_.join();
    }
    double takeLongest() { return longest_.exchange(0); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> longest_{0};
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 500000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir folder;
    const std::string home = folder.path().toStdString() + "/";
    writeLog(home + "Main.log", lines);
    std::printf("log file: %d lines, %.1f MB\n", lines,
                static_cast<double>(std::ifstream(home + "Main.log", std::ios::ate).tellg()) / 1e6);

    tandrel::SystemClock clock;
    tandrel::QuietDialogs dialogs;
    tandrel::Ausfuehrliste queue;
    tandrel::TStatusfenster window(queue, home, clock, dialogs);
    window.show();
    QApplication::processEvents();
    auto* pages = window.findChild<QTabWidget*>("Seiten");
    auto* erneuer = window.findChild<QPushButton*>("Erneuer");
    auto* status = window.findChild<QLabel*>("Status");
    // The log is read on a thread of its own: a refresh is done when the status says when,
    // and meanwhile the GUI thread's longest time away from its events is kept.
    const auto untilRefreshed = [&] {
        double longest = 0;
        while (!status->text().endsWith(" erneuert.")) {
            const auto before = Clock::now();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, millisecondsSince(before));
        }
        return longest;
    };

    GuardProbe probe;
    double worstShow = 0;
    double worstGuard = 0;
    double worstBusy = 0;
    for (int round = 0; round < rounds; ++round) {
        probe.takeLongest();
        const std::clock_t cpuStart = std::clock();
        const auto start = Clock::now();
        status->clear();
        if (round == 0) {
            pages->setCurrentIndex(1);  // the first showing of the page
        } else {
            writeLog(home + "Main.log", 10000, lines + (round - 1) * 10000);
            erneuer->click();
        }
        const double busiest = untilRefreshed();
        window.repaint();
        const double shown = millisecondsSince(start);
        // Processor time of the whole program, the probe's few takes included: on a busy
        // machine it tells what the refresh costs apart from waiting for a processor.
        const double cpu = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const double guard = probe.takeLongest();
        std::printf(
            "round %d: shown after %.0f ms (%.0f ms processor time), GUI thread busy at most "
            "%.1f ms at a time, log guard waited for at most %.1f ms\n",
            round + 1, shown, cpu, busiest, guard);
        worstShow = std::max(worstShow, shown);
        worstBusy = std::max(worstBusy, busiest);
        worstGuard = std::max(worstGuard, guard);
    }
    std::printf(
        "worst: shown after %.0f ms (target < 1000), GUI thread busy %.1f ms at a time (target "
        "< 50), guard waited %.1f ms\n",
        worstShow, worstBusy, worstGuard);
    return 0;
}
