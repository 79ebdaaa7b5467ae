// The GUI thread's responsiveness while four runs copy at once: the longest gap between two
// ticks of a 10 ms timer on the GUI thread, on the offscreen platform.
#include <sys/stat.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/trees.h"
#include "support/quietdialogs.h"
#include "support/systemclock.h"
#include "ui/desktopprogram.h"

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
    writeText(home + "Main.sda", "[Allgemein]\nLLev=1\n[Data]\nAnzSync=3\n");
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

// Ticks a 10 ms timer on the GUI thread until done() or the time is up; the longest gap.
template <typename Done>
qint64 longestGap(QApplication& app, int limitMs, Done done) {
    QElapsedTimer sinceTick;
    QElapsedTimer all;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
        if (done() || all.elapsed() > limitMs) app.exit(0);
    });
    ticker.start(10);
    sinceTick.start();
    all.start();
    app.exec();
    return longest;
}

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
    DesktopProgram program(clock, {dialogs, other, other, nullptr, other});
    program.start(false);
    while (program.core().inStartPhase()) program.core().Timer1Timer();
    program.core().openJobFile(job);

    // The same timer first ticks for two seconds without runs: the machine's own noise.
    const qint64 idle = longestGap(app, 2000, [] { return false; });
    QElapsedTimer total;
    total.start();
    program.core().SyncNowAllClick();
    const int started = program.core().runningCount();
    const qint64 busy =
        longestGap(app, 600000, [&program] { return program.core().runningCount() == 0; });

    std::cout << "Vier Läufe gleichzeitig (" << started << " gestartet, " << 4 * 200 * perFolder
              << " Dateien zu 4 KiB): " << total.elapsed()
              << " ms; längste Lücke zwischen zwei 10-ms-Takten " << busy
              << " ms (Ziel < 50 ms), ohne Läufe " << idle << " ms\n";
    bench::removeTree(home);
    return busy < 50 ? 0 : 1;
}
