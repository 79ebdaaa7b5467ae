#include "headless/headlessrun.h"

#include <chrono>

#include "headless/console.h"
#include "headless/consoledialogs.h"
#include "headless/consoleprogress.h"
#include "headless/jsonreport.h"
#include "headless/quietparts.h"
#include "headless/textreport.h"
#include "jobs/tandrelcore.h"
#include "support/buildinfo.h"
#include "support/systemclock.h"
#include "support/taskqueue.h"

namespace tandrel {
namespace {

// Empty when path names a file that can be loaded, else why not.
std::string jobFileProblem(const std::string& path) {
    FileInfo info;
    int error = 0;
    switch (statFollow(path, info, &error)) {
        case PathState::Missing:
            return "Vorgangsdatei nicht gefunden: " + path;
        case PathState::Unknown:
            return "Vorgangsdatei nicht lesbar: " + path + " (" + errorText(error) + ")";
        case PathState::Exists:
            break;
    }
    if (info.type == EntryType::Folder) return "Vorgangsdatei ist ein Verzeichnis: " + path;
    if (info.type != EntryType::File) return "Vorgangsdatei ist keine gewöhnliche Datei: " + path;
    return {};
}

int requestsLeft(const TandrelCore& core) {
    int count = 0;
    for (const TAusfuehrliste& entry : core.queue()) count += entry.Starte;
    return count;
}

// Everything after the arguments: the job files checked and loaded, the runs made.
int runJobs(const CommandLine& line, Console& console, ConsoleProgress& progress) {
    for (const std::string& path : line.jobFiles) {
        const std::string problem = jobFileProblem(path);
        if (problem.empty()) continue;
        console.toErr(problem + "\n");
        return 2;
    }

    SystemClock clock;
    ConsoleDialogs dialogs(console, line.answer, line.allowMassDelete);
    LogWriter log(clock, dialogs, buildTag());
    // Folders are named whole: the console cuts a live line to the terminal, and a script
    // needs the whole name.
    FixedTextWidth width(0);
    TaskQueue mainThread;
    QuietDisplay display;
    NoSessionEnd session;
    InertTimer timer1, timer2, vorgangsTimer;
    TandrelCore core({{log,
                       dialogs,
                       clock,
                       width,
                       mainThread,
                       &progress,
                       line.dryRun ? &progress : nullptr,
                       {},
                       {},
                       {},
                       // Nobody could stop a wait, and a script must not hang on a busy pair.
                       WhenPairBusy::Refuse},
                      display,
                      display,
                      display,
                      display,
                      session,
                      timer1,
                      timer2,
                      vorgangsTimer});

    log.setFktLogText("Haupt");
    log.Reset(programPlaces(), 1);
    core.IniLesen();
    if (!core.settingsError().empty()) return 1;  // said on standard error by the dialog
    for (const std::string& path : line.jobFiles) core.oeffnen(core.addJobFile(path));
    bool unloadable = false;
    for (const TVorgangsliste& file : core.jobFiles()) {
        for (const std::string& problem : file.Probleme) console.toErr(problem + "\n");
        if (!file.Paare.empty()) continue;
        if (file.Probleme.empty())
            console.toErr("Vorgangsdatei ohne ladbaren Vorgang: " + file.Datei + "\n");
        unloadable = true;
    }
    if (unloadable) return 2;

    core.SyncNowAllClick();
    bool stuck = false;
    while (requestsLeft(core) > 0 || core.runningCount() > 0) {
        if (core.runningCount() == 0) {
            // Nothing runs and nothing will start: a script must not wait for ever.
            console.toErr("Kein Vergleich gestartet, obwohl Aufträge warten.\n");
            stuck = true;
            break;
        }
        mainThread.waitAndRun(std::chrono::milliseconds(200));
        progress.render();
    }
    progress.render();
    if (stuck || progress.aborted() > 0 || progress.refused() > 0) return 1;
    return progress.failed() > 0 ? 3 : 0;
}

}  // namespace

int runHeadless(const CommandLine& line, std::ostream& out, std::ostream& err, bool terminal,
                int columns) {
    Console console(out, err, terminal && line.verbosity != Verbosity::Quiet, columns);
    // With JSON on the output stream the text tells only what goes wrong, on the error stream.
    TextReport text(console, line.json ? Verbosity::Quiet : line.verbosity, line.dryRun);
    JsonReport json(console, line.dryRun);
    std::vector<RunReport*> reports{&text};
    if (line.json) reports.push_back(&json);
    ConsoleProgress progress(console, reports);
    const int status = runJobs(line, console, progress);
    progress.finished(status);
    return status;
}

}  // namespace tandrel
