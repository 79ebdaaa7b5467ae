// The GUI thread's responsiveness while four runs copy at once, each with its progress window,
// logging at level 9, with the status window's log page open and refreshed at its interval:
// the gaps between two ticks of a 10 ms timer on the GUI thread, on the offscreen platform.
// Then the status window is opened while the ends of four runs wait to be delivered: how long
// that takes. Target: no gap of 50 ms or more.
#include <sys/stat.h>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/trees.h"
#include "support/quietdialogs.h"
#include "support/systemclock.h"
#include "ui/desktopprogram.h"
#include "ui/qtprogressdisplay.h"
#include "ui/statusfenster.h"

namespace {

using namespace tandrel;

class NoOtherWindows : public StartScreenDisplay, public ShutdownDisplay, public SessionEnd {
public:
    void showStartScreen() override {}
    void setStartAction(const std::string&) override {}
    void setStartPosition(int) override {}
    void closeStartScreen() override {}
    void showShutdownWindow() override {}
    int shutdownChoice() const override { return 0; }
    void endSession(SessionEndMode) override {}
};

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Four pairs over generated trees, run at once.
std::string makeFolder(const std::string& home, int perFolder) {
    writeText(home + "Main.sda", "[Allgemein]\nLLev=9\n[Data]\nAnzSync=3\n");
    std::string job = "[Allgemein]\nAnzahl=4\nVersion=2\n";
    for (int i = 1; i <= 4; ++i) {
        const std::string source = home + "quelle" + std::to_string(i);
        bench::makeTree(source, perFolder, static_cast<unsigned>(i));
        mkdir((home + "ziel" + std::to_string(i)).c_str(), 0755);
        job += "[Vorgang " + std::to_string(i) + "]\nHerkunft=" + source + "\nZiel=" + home +
               "ziel" + std::to_string(i) + "\nUnterverzeichnisse=1\nArt=2\n";
    }
    writeText(home + "vier.kvd", job);
    return home + "vier.kvd";
}

// The gaps between the ticks of a 10 ms timer, in milliseconds.
struct Gaps {
    std::vector<double> ms;
    double at(double share) const {
        if (ms.empty()) return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(share * sorted.size()))];
    }
    double longest() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    long over(double limit) const {
        return std::count_if(ms.begin(), ms.end(), [&](double g) { return g >= limit; });
    }
};

// Ticks a 10 ms timer on the GUI thread until done() or the time is up.
template <typename Done>
Gaps gaps(QApplication& app, int limitMs, Done done) {
    QElapsedTimer sinceTick;
    QElapsedTimer all;
    Gaps result;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.ms.push_back(static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
        if (done() || all.elapsed() > limitMs) app.exit(0);
    });
    ticker.start(10);
    sinceTick.start();
    all.start();
    app.exec();
    return result;
}

void report(const char* what, const Gaps& g) {
    std::cout << what << ": " << g.ms.size() << " Takte, Lücke Median " << g.at(0.5) << " ms, 99 % "
              << g.at(0.99) << " ms, längste " << g.longest() << " ms, " << g.over(50)
              << " Lücken ab 50 ms\n";
}

// Counts the runs whose bodies have ended and shows their windows as the program does.
class CountingProgress : public ProgressDisplay {
public:
    void showProgress(std::shared_ptr<TKopie> kopie) override { windows.showProgress(kopie); }
    void closeProgress(const TKopie* kopie) override {
        windows.closeProgress(kopie);
        ++closed;
    }
    QtProgressDisplay windows;
    std::atomic<int> closed{0};
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int perFolder = argc > 1 ? std::atoi(argv[1]) : 25;
    char pattern[] = "/tmp/tandrel-guibench-XXXXXX";
    const std::string home = std::string(mkdtemp(pattern)) + "/";
    setenv("TANDREL_HOME", home.c_str(), 1);
    const std::string job = makeFolder(home, perFolder);

    SystemClock clock;
    QuietDialogs dialogs;
    NoOtherWindows other;
    CountingProgress progress;
    DesktopProgram program(clock, {dialogs, other, other, &progress, other}, kDebugBuildTag);
    TStatusfenster status(program.core().queue(), home, clock, dialogs);
    QObject::connect(&program.events(), &CoreEvents::queueChangedSignal, &status,
                     &TStatusfenster::queueChanged);
    program.window().showStatusWindow = [&status] { status.show(); };
    status.findChild<QTabWidget*>("Seiten")->setCurrentIndex(1);
    status.findChild<QCheckBox*>("Auto")->setChecked(true);
    program.start(false);
    while (program.core().inStartPhase()) program.core().Timer1Timer();
    program.core().openJobFile(job);

    // The same timer first ticks for two seconds without runs: the machine's own noise.
    const Gaps idle = gaps(app, 2000, [] { return false; });
    QElapsedTimer total;
    total.start();
    program.core().SyncNowAllClick();
    const int started = program.core().runningCount();
    program.window().Status4Click();
    const Gaps busy = gaps(app, 600000, [&] { return program.core().runningCount() == 0; });
    const qint64 took = total.elapsed();

    // Again, and the status window is opened once the bodies ended, before their ends arrive.
    status.hide();
    for (int i = 1; i <= 4; ++i) bench::removeTree(home + "ziel" + std::to_string(i));
    for (int i = 1; i <= 4; ++i) mkdir((home + "ziel" + std::to_string(i)).c_str(), 0755);
    progress.closed = 0;
    program.core().SyncNowAllClick();
    while (progress.closed < 4) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    QElapsedTimer opening;
    opening.start();
    program.window().Status4Click();
    const double opened = static_cast<double>(opening.nsecsElapsed()) / 1e6;
    const Gaps ending = gaps(app, 60000, [&] { return program.core().runningCount() == 0; });

    std::cout << "Vier Läufe gleichzeitig (" << started << " gestartet, " << 4 * 200 * perFolder
              << " Dateien zu 4 KiB, Protokoll Stufe 9, Statusfenster mit Logdatei): " << took
              << " ms\n";
    report("  ohne Läufe", idle);
    report("  während der Läufe", busy);
    std::cout << "  Statusfenster geöffnet, während vier Laufenden warten: " << opened << " ms\n";
    report("  danach, bis die Enden verarbeitet sind", ending);
    bench::removeTree(home);
    return busy.longest() < 50 && ending.longest() < 50 && opened < 50 ? 0 : 1;
}
