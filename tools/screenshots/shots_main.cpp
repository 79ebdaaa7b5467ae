#include <QMouseEvent>
#include <QTableView>
#include <QTest>

#include "support/datetime.h"
#include "support/quietdialogs.h"
#include "support/systemclock.h"
#include "tools/screenshots/shots.h"
#include "ui/desktopprogram.h"

namespace tandrel {

namespace {

class NoStartScreen : public StartScreenDisplay {
public:
    void showStartScreen() override {}
    void setStartAction(const std::string&) override {}
    void setStartPosition(int) override {}
    void closeStartScreen() override {}
};

class NoShutdown : public ShutdownDisplay, public SessionEnd {
public:
    void showShutdownWindow() override {}
    int shutdownChoice() const override { return 0; }
    void endSession(SessionEndMode) override {}
};

// Two pairs: a two-way pair of folders with subfolders that ran on 14 December 2026, and an
// archive pair that never completed a run, with two time points.
std::string demoJobFile(const std::string& folder) {
    const TDateTime last = encodeDateTime(2026, 12, 14, 18, 30, 12);
    const auto day = static_cast<int64_t>(last);
    const auto seconds = static_cast<int64_t>((last - static_cast<double>(day)) * 86400.0 + 0.5);
    return "[Allgemein]\nAnzahl=2\nVersion=2\n"
           "[Vorgang 1]\nHerkunft=" +
           folder + "Dokumente\nZiel=" + folder +
           "Sicherung/Dokumente\nUnterverzeichnisse=1\nArt=1\nDoppelt=1\nAufrufT=" +
           std::to_string(day) + "\nAufrufS=" + std::to_string(seconds) +
           "\nBooten=1\n"
           "[Vorgang 2]\nHerkunft=" +
           folder + "Fotos/2026\nZiel=" + folder +
           "Archiv/Fotos\nUnterverzeichnisse=1\nArt=3\nDoppelt=0\nHerunterfahren=1\nZeiten=2\n"
           "[Zeit V2 Z1]\nTag=21\nStunde=7\nMinute=5\nNachholen=1\n"
           "[Zeit V2 Z2]\nTag=96\nStunde=22\nMinute=30\n";
}

void pointAtRow(QTableView& grid, int row) {
    const QRect cell = grid.visualRect(grid.model()->index(row, 1));
    QTest::mouseMove(grid.viewport(), cell.center());
}

// Settings naming two start files: the demo job file and an empty one.
void writeDemoProgram(const shots::ProgramFolder& folder) {
    for (const char* sub :
         {"Dokumente/x", "Sicherung/Dokumente/x", "Fotos/2026/x", "Archiv/Fotos/x"})
        folder.write(sub, "");
    const std::string job = folder.write("Vorgaenge/Sicherung.kvd", demoJobFile(folder.path()));
    folder.write("Vorgaenge/Musik.kvd", "[Allgemein]\nAnzahl=0\nVersion=2\n");
    folder.write("Main.sda", "[Allgemein]\nLLev=1\n[Start]\nAnzahl=2\nVorgang 1 Datei=" + job +
                                 "\nVorgang 2 Datei=" + folder.path() + "Vorgaenge/Musik.kvd\n");
}

// The demo program's folder, written before the program is made.
struct DemoFolder : shots::ProgramFolder {
    DemoFolder() { writeDemoProgram(*this); }
};

// The demo program, with what it needs from outside kept quiet.
struct DemoProgram {
    DemoFolder folder;
    SystemClock clock;
    QuietDialogs dialogs;
    NoStartScreen startScreen;
    NoShutdown shutdown;
    DesktopProgram program{clock, {dialogs, startScreen, shutdown, nullptr, shutdown}};
};

// On a desktop without a tray "Schließen" minimises the window; brought back from the
// taskbar, its status bar says why.
void shootWithoutTray(const QString& dir) {
    DemoProgram demo;
    TTandrel& window = demo.program.window();
    window.trayAvailable = [] { return false; };
    demo.program.start(false);
    window.resize(560, 420);
    window.SchliessenClick();
    window.showNormal();
    shots::grab(window, dir, "hauptfenster-ohne-infobereich");
    window.hide();
}

}  // namespace

// The main window with a loaded job file: the first pair described as selected, then the
// status panel describing the pair under the mouse pointer; then the window on a desktop
// without a tray.
void shootMainWindow(const QString& dir) {
    {
        DemoProgram demo;
        demo.program.start(false);
        TTandrel& window = demo.program.window();
        window.resize(560, 420);
        shots::grab(window, dir, "hauptfenster");
        pointAtRow(*window.Anzeige, 1);
        shots::grab(window, dir, "hauptfenster-status");
        window.hide();
    }
    shootWithoutTray(dir);
}

}  // namespace tandrel
