#include <algorithm>
#include <utility>

#include "jobs/tandrelcore.h"
#include "support/sharedflags.h"
#include "support/startfiles.h"

namespace tandrel {
namespace {

bool fileExists(const std::string& path) {
    FileInfo info;
    return statFollow(path, info) == PathState::Exists;
}

// Starts the start phase's timer on every way out, so that the start phase always ends.
class StartPhaseAtTheEnd {
public:
    StartPhaseAtTheEnd(Timer& timer, const int32_t& seconds) : timer_(timer), seconds_(seconds) {}
    ~StartPhaseAtTheEnd() {
        timer_.setInterval(static_cast<int64_t>(seconds_) * 100);
        timer_.start();
    }
    StartPhaseAtTheEnd(const StartPhaseAtTheEnd&) = delete;
    StartPhaseAtTheEnd& operator=(const StartPhaseAtTheEnd&) = delete;

private:
    Timer& timer_;
    const int32_t& seconds_;
};

}  // namespace

bool isBootStart(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments[0] == "Boot";
}

void TandrelCore::startAction(const std::string& text) {
    ctx_.startScreen.setStartAction(text);
}

// The creation of the main window: settings, start files, boot pairs, then the start
// phase, whose end lets the queued requests run.
void TandrelCore::FormCreate(bool bootArgument) {
    StartPhaseAtTheEnd startPhase(ctx_.Timer1, Settings.ZeitBootWert);
    Bootup = true;
    ctx_.startScreen.showStartScreen();
    startAction("Grundeinstellungen laden");
    ctx_.startScreen.setStartPosition(StartPosition = 10);

    ctx_.run.log.setFktLogText("Haupt");
    const ProgramPlaces places = programPlaces();
    SyncDir = places.jobs;
    ctx_.run.log.Reset(places, 1);
    ErsterVergleich = nullptr;
    Shutdownstatus = 0;

    log(9, "Haupt: InI wird geladen");
    MainSettings file;
    const IniResult read = readMainSettings(places, file);
    Geometry = file.Geometry;
    ctx_.Timer2.setInterval(file.Run.Haltezeit);
    Tag = -1;
    for (const std::string& path : file.StartFiles)
        if (fileExists(path)) addJobFile(path);

    DateiVersion = 0;
    MaxDateiVersion = kMaxDateiVersion;
    takeSettings(read, file);
    log(9, "Haupt:  FormCreate erledigt");

    startAction("Startdateien laden");
    ctx_.startScreen.setStartPosition(StartPosition = 20);
    for (TVorgangsliste& file : ErsterVorgang) oeffnen(file);
    jobFilesChanged();
    log(8, "Haupt:  StartFiles geladen");
    Tag = 0;

    if (bootArgument && Settings.BootOK) {
        startAction("Startvorgänge laden");
        ctx_.startScreen.setStartPosition(StartPosition = 30);
        for (TVorgangsliste& file : ErsterVorgang)
            for (TVergleichThread& pair : file.Paare)
                if (pair.AStart) Auftraganhaengen(&pair, false);
        log(8, "Haupt:  Bootup Aufträge gesetzt");
        Tag = 2;
        ctx_.main.parkMainWindow();
        startAction("Bootvorgänge vorbereitet");
    }
    ctx_.startScreen.setStartPosition(StartPosition = 40);
    startAction("Startphase abwarten");
    ctx_.startScreen.setStartPosition(StartPosition = 50);
}

void TandrelCore::Timer1Timer() {
    ctx_.Timer1.stop();
    if (!Bootup) return;
    StartPosition += 5;
    ctx_.startScreen.setStartPosition(StartPosition);
    if (StartPosition < 100) {
        ctx_.Timer1.start();
        return;
    }
    ctx_.startScreen.closeStartScreen();
    Bootup = false;
    AuftraegePruefen();
    log(8, "Haupt:  Bootup Aufträge gestartet");
}

void TandrelCore::FileOpen() {
    std::string path;
    if (ctx_.run.dialogs.chooseJobFile(path)) openJobFile(path);
}

void TandrelCore::openJobFile(const std::string& path) {
    if (!fileExists(path)) return;
    oeffnen(addJobFile(path));
    jobFilesChanged();
    if (std::exchange(caughtUp_, false) && !Bootup) AuftraegePruefen();
}

void TandrelCore::openJobFileAndSync(const std::string& path) {
    const size_t before = ErsterVorgang.size();
    openJobFile(path);
    if (ErsterVorgang.size() == before) return;
    for (TVergleichThread& pair : ErsterVorgang.back().Paare) Auftraganhaengen(&pair, true);
}

void TandrelCore::adoptJobFile(const std::string& path, bool sync) {
    if (!fileExists(path)) return;
    const auto loaded = [&] {
        return std::find_if(ErsterVorgang.begin(), ErsterVorgang.end(),
                            [&](const TVorgangsliste& f) { return f.Datei == path; });
    };
    // A loaded copy takes a change through reloadJobFile, which may not run from here: the
    // channel that brings the file also delivers while a modal dialog is open.
    if (loaded() == ErsterVorgang.end()) openJobFile(path);
    keepAsStartFile(path);
    if (!sync) return;
    // Looked up again: loading may have run queued calls.
    if (const auto file = loaded(); file != ErsterVorgang.end())
        for (TVergleichThread& pair : file->Paare) Auftraganhaengen(&pair, true);
}

// Added to the start files as they are stored, not as loaded now: files the user opened
// without saving them as start files stay out.
void TandrelCore::keepAsStartFile(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    bool added = false;
    const IniResult kept = addStartFile(programPlaces().settings, path, added);
    if (added) log(4, "Haupt:  Startvorgabe ergänzt: " + path);
    if (!kept) {
        log(1, "Haupt:  Startvorgabe nicht gespeichert: " + kept.message);
        status(0, name + " wird beim nächsten Start nicht geladen: " + kept.message);
        return;
    }
    status(0, name + " wird beim nächsten Start wieder geladen");
}

// Removes the job file selected in the job-file grid with its pairs and queue entries; a
// running pair is asked to stop, and its end is then unknown.
void TandrelCore::VorgangLoeschenClick(int vorgaengeRow) {
    log(4, "Haupt:  Vorgang loeschen");
    TVorgangsliste* file = fileAt(vorgaengeRow);
    if (!file) return;
    for (TVergleichThread& pair : file->Paare) {
        if (pair.Handle) pair.Handle->Terminate();
        ErsterListe.removeIf([&](const TAusfuehrliste& e) { return e.Vergleich == &pair; });
    }
    if (ErsterVergleich == file) ErsterVergleich = nullptr;
    if (Vorgang == file) Vorgang = nullptr;
    ErsterVorgang.remove_if([&](const TVorgangsliste& f) { return &f == file; });
    jobFilesChanged();
    ctx_.observer.queueChanged();
    ctx_.main.FormResize();
}

IniResult TandrelCore::FileSave() {
    log(4, "Haupt:  Startvorgänge speichern");
    std::vector<std::string> paths;
    for (const TVorgangsliste& file : ErsterVorgang) paths.push_back(file.Datei);
    const IniResult written = writeStartFiles(programPlaces().settings, paths);
    if (!written) ctx_.run.dialogs.showError("Fehler", written.message);
    return written;
}

}  // namespace tandrel
