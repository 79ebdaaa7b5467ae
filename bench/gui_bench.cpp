// The GUI thread's responsiveness while four runs copy at once: the longest gap between two
// ticks of a 10 ms timer on the GUI thread, on the offscreen platform.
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
        job += "[Vorgang " + std::to_string(i) + "]\nHerkunft=" + source + "\nZiel=" + home +
               "ziel" + std::to_string(i) + "\nUnterverzeichnisse=1\nArt=2\n";
    }
    writeText(home + "vier.kvd", job);
    return home + "vier.kvd";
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
    program.core().Bootup = false;
    program.core().openJobFile(job);

    QElapsedTimer clockSinceTick;
    qint64 longest = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (ticks++ > 0) longest = std::max(longest, clockSinceTick.elapsed());
        clockSinceTick.restart();
        if (program.core().AnzahlVergleiche == 0 && ticks > 2) app.quit();
    });
    QElapsedTimer total;
    total.start();
    program.core().SyncNowAllClick();
    const int started = program.core().AnzahlVergleiche;
    ticker.start(10);
    clockSinceTick.start();
    app.exec();

    std::cout << "Vier Läufe gleichzeitig (" << started << " gestartet, " << 4 * 200 * perFolder
              << " Dateien zu 4 KiB): " << total.elapsed() << " ms, " << ticks
              << " Takte, längste Lücke zwischen zwei 10-ms-Takten " << longest
              << " ms (Ziel < 50 ms)\n";
    bench::removeTree(home);
    return longest < 50 ? 0 : 1;
}
