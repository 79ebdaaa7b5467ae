/*
 * Exercises the console front end at two levels. The in-process tests parse argument lists, or
 * build a Console over two string streams, feed runs and actions through its reports and dialogs,
 * and compare the text. The end-to-end tests fill a temporary folder with settings, job files and
 * two folders to sync, start the built program in a child process, and check its exit status, both
 * streams and the files it leaves. The child shares no memory with the test, so everything it is
 * to see has to be on disk before it starts. Across these tests 0 means complete, 1 refused or not
 * run, 2 a wrong call or unloadable job file, and 3 ended with errors or open double changes.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "engine/runmemory.h"
#include "headless/commandline.h"
#include "headless/console.h"
#include "headless/consoledialogs.h"
#include "headless/consoleprogress.h"
#include "headless/textreport.h"
#include "support/buildinfo.h"
#include "support/inifile.h"
#include "support/sharedflags.h"
#include "tests/fakes/logfixture.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::HasSubstr;
using ::testing::Not;

// Each row is one complete argument list and the whole result expected from it. Options may stand
// before, between or after the files, and the values of --answer match in upper or lower case,
// while option names do not: --RUN is unknown.
TEST(CommandLineTest, Arguments) {
    using A = DoubleChangeAnswer;
    struct Case {
        std::vector<std::string> arguments;
        std::string error;  // empty: valid
        std::optional<DoubleChangeAnswer> answer = std::nullopt;
        std::vector<std::string> files = {};
        // r run, h help, v version, m allow mass delete, d dry run, V verbose, Q quiet, j json
        std::string flags = "";
    };
    // One text covers three mistakes: a value that is not in the list, an empty one after the
    // equals sign, and an option that is the last argument and so has no value.
    const std::string badAnswer = "--answer verlangt ja, nein, alles oder ignorieren.";
    // Some rows pin down how arguments are split. After "--" even "-h" is a file name, a lone "-"
    // is a file as well, and short options may be bundled: -vq is read as -v and -q and so hits
    // their conflict, while -vx complains about -x alone.
    const Case cases[] = {
        {{"--run", "a.kvd", "b.kvd"}, "", std::nullopt, {"a.kvd", "b.kvd"}, "r"},
        {{"--run", "--answer", "ja", "a.kvd"}, "", A::Ja, {"a.kvd"}, "r"},
        {{"--run", "--answer", "nein", "a.kvd"}, "", A::Nein, {"a.kvd"}, "r"},
        {{"--run", "--answer", "alles", "a.kvd"}, "", A::Alles, {"a.kvd"}, "r"},
        {{"--run", "--answer", "ignorieren", "a.kvd"}, "", A::Ignorieren, {"a.kvd"}, "r"},
        {{"--run", "--answer=ja", "a.kvd"}, "", A::Ja, {"a.kvd"}, "r"},
        {{"--run", "--answer=JA", "a.kvd"}, "", A::Ja, {"a.kvd"}, "r"},
        {{"--run", "--answer", "Nein", "a.kvd"}, "", A::Nein, {"a.kvd"}, "r"},
        {{"--run", "--answer=IgNoRiErEn", "a.kvd"}, "", A::Ignorieren, {"a.kvd"}, "r"},
        {{"a.kvd", "--answer=alles", "--run"}, "", A::Alles, {"a.kvd"}, "r"},
        {{"--run", "--allow-mass-delete", "--dry-run", "a.kvd"},
         "",
         std::nullopt,
         {"a.kvd"},
         "rmd"},
        {{"--run", "--dry-run", "a.kvd"}, "", std::nullopt, {"a.kvd"}, "rd"},
        {{"--run", "--", "--seltsam.kvd", "-h"}, "", std::nullopt, {"--seltsam.kvd", "-h"}, "r"},
        {{"--help"}, "", std::nullopt, {}, "h"},
        {{"-h"}, "", std::nullopt, {}, "h"},
        {{"--run", "a.kvd", "--help"}, "", std::nullopt, {"a.kvd"}, "rh"},
        {{"--version"}, "", std::nullopt, {}, "v"},
        {{}, "Nur --run wird ohne Oberfläche unterstützt."},
        {{"--run"}, "Keine Vorgangsdatei angegeben."},
        {{"--run", "--answer", "vielleicht", "a.kvd"}, badAnswer},
        {{"--run", "--answer=", "a.kvd"}, badAnswer},
        {{"--run", "--answer"}, badAnswer},
        {{"--run", "--answerja", "a.kvd"}, "Unbekannte Option: --answerja"},
        {{"--run", "--schnell", "a.kvd"}, "Unbekannte Option: --schnell"},
        {{"--run", "--dry-run=1", "a.kvd"}, "Unbekannte Option: --dry-run=1"},
        {{"--run", "-x", "a.kvd"}, "Unbekannte Option: -x"},
        {{"--RUN", "a.kvd"}, "Unbekannte Option: --RUN"},
        {{"--run", "-v", "a.kvd"}, "", std::nullopt, {"a.kvd"}, "rV"},
        {{"--run", "--verbose", "a.kvd", "-v"}, "", std::nullopt, {"a.kvd"}, "rV"},
        {{"-q", "--run", "a.kvd"}, "", std::nullopt, {"a.kvd"}, "rQ"},
        {{"--run", "--quiet", "--format=json", "a.kvd"}, "", std::nullopt, {"a.kvd"}, "rQj"},
        {{"--run", "--format", "json", "a.kvd"}, "", std::nullopt, {"a.kvd"}, "rj"},
        {{"--run", "--format=text", "a.kvd"}, "", std::nullopt, {"a.kvd"}, "r"},
        {{"--run", "-", "--", "-v"}, "", std::nullopt, {"-", "-v"}, "r"},
        {{"--run", "-v", "-q", "a.kvd"}, "-v und -q schließen einander aus."},
        {{"--run", "-vq", "a.kvd"}, "-v und -q schließen einander aus."},
        {{"--run", "--format=xml", "a.kvd"}, "--format verlangt text oder json."},
        {{"--run", "a.kvd", "--format"}, "--format verlangt text oder json."},
        {{"--run", "-vx", "a.kvd"}, "Unbekannte Option: -x"},
        // Only whole names: an abbreviation would change meaning when an option is added.
        {{"--run", "--dry", "a.kvd"}, "Unbekannte Option: --dry"},
        {{"--run", "--ans=ja", "a.kvd"}, "Unbekannte Option: --ans=ja"},
        {{"--run", "--ans", "ja", "a.kvd"}, "Unbekannte Option: --ans"},
        {{"--ru", "a.kvd"}, "Unbekannte Option: --ru"},
    };
    for (const Case& c : cases) {
        // A failed EXPECT does not stop the loop, so the trace is what tells which row a failure
        // belongs to.
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.error, c.error);
        // A rejected command line is judged by its error text only; the rows with an error leave
        // the other columns at their defaults, which are not compared.
        if (!c.error.empty()) continue;
        EXPECT_EQ(line.answer, c.answer);
        EXPECT_EQ(line.jobFiles, c.files);
        // The letters are appended in this fixed order, so a row has to list them the same way:
        // --allow-mass-delete with --dry-run is "rmd", and "rdm" would not match.
        std::string flags;
        if (line.run) flags += 'r';
        if (line.help) flags += 'h';
        if (line.version) flags += 'v';
        if (line.allowMassDelete) flags += 'm';
        if (line.dryRun) flags += 'd';
        if (line.verbosity == Verbosity::Verbose) flags += 'V';
        if (line.verbosity == Verbosity::Quiet) flags += 'Q';
        if (line.json) flags += 'j';
        EXPECT_EQ(flags, c.flags);
    }
}

class ConsoleTest : public LogFixture {
protected:
    // A member of the fixture, so it outlives the TKopie objects that the test bodies create with
    // it.
    FixedTextWidth width;
};

// Three runs go through one ConsoleProgress: run 1 ends well, run 2 is aborted, run 3 ends with an
// open change and an error. The number in brackets is the one given to the TKopie constructor, and
// actions are matched to a run by that number alone.
TEST_F(ConsoleTest, EachRunWritesAStartAndAnEndLineAndFailuresGoToTheErrorStream) {
    std::ostringstream out;
    std::ostringstream err;
    Console console(out, err);
    TextReport text(console, Verbosity::Normal, false);
    ConsoleProgress progress(console, {&text});
    auto ok = std::make_shared<TKopie>(width, 1);
    ok->fill("/a", "/b", true, "", 0);
    // The first three numbers show up in the end line as copied, deleted and decided, followed by
    // the open changes and the errors. A zero for decided leaves that part out, as here; run 3 has
    // 2 there and prints it.
    ok->setErgebnis({3, 1, 0, 0, 0});
    auto failed = std::make_shared<TKopie>(width, 2);
    failed->fill("/c", "/d", true, "", 0);
    failed->Abgebrochen = true;
    auto open = std::make_shared<TKopie>(width, 3);
    open->fill("/e", "/f", true, "", 0);
    open->setErgebnis({0, 0, 2, 1, 1});
    // Only run 1 is shown, so only run 1 gets a start line. Runs 2 and 3 still get their end lines
    // when they are closed.
    progress.showProgress(ok);
    // At normal verbosity a finished action prints nothing, so this one appears in neither stream.
    // The failed and the open action below go to the error stream as place, action, path and, in
    // parentheses, the reason.
    progress.acted(1, ActionResult::Done, {"Herkunft -> Ziel", "kopieren", "/x", "neu"});
    progress.acted(3, ActionResult::Failed, {"Ziel", "löschen", "/y", "Permission denied"});
    progress.acted(3, ActionResult::Open, {"Herkunft, Ziel", "offen lassen", "/z", "doppelt"});
    progress.closeProgress(ok.get());
    progress.closeProgress(failed.get());
    progress.closeProgress(open.get());
    EXPECT_EQ(out.str(),
              "[1] Vergleich gestartet: /a - /b\n"
              "[1] Vergleich beendet: /a - /b (3 kopiert, 1 gelöscht, 0 offen, 0 Fehler)\n"
              "[2] Vergleich abgebrochen: /c - /d\n"
              "[3] Vergleich mit Fehlern beendet: /e - /f (0 kopiert, 0 gelöscht, 2 entschieden, 1 "
              "offen, 1 Fehler)\n");
    EXPECT_EQ(err.str(),
              "[3] Fehler: Ziel: löschen /y (Permission denied)\n"
              "[3] Offen: Herkunft, Ziel: offen lassen /z (doppelt)\n");
    // Ended counts all three closes, so it takes in the aborted run. Aborted and failed are 1 each
    // and not 2, so neither of them counts both of the bad runs.
    EXPECT_EQ(progress.ended(), 3);
    EXPECT_EQ(progress.aborted(), 1);
    EXPECT_EQ(progress.failed(), 1);
}

// The same run, action and failure are replayed for each combination of verbosity and dry run.
// Only the output stream may differ between them; the error line has to be there even when quiet.
TEST_F(ConsoleTest, VerbosityDecidesWhatTheOutputStreamTells) {
    struct Case {
        Verbosity verbosity;
        bool dryRun;
        std::string out;
    };
    // The expected text is put together from these three lines. A dry run words its start and end
    // differently but prints the action line unchanged, and does so already at normal verbosity.
    const std::string start = "[4] Vergleich gestartet: /a - /b\n";
    const std::string done = "[4] Herkunft -> Ziel: kopieren /x (neu)\n";
    const std::string end =
        "[4] Vergleich beendet: /a - /b (1 kopiert, 0 gelöscht, 0 offen, 0 Fehler)\n";
    const Case cases[] = {
        {Verbosity::Quiet, false, ""},
        {Verbosity::Normal, false, start + end},
        {Verbosity::Verbose, false, start + done + end},
        {Verbosity::Normal, true,
         "[4] Probelauf gestartet: /a - /b\n" + done +
             "[4] Probelauf beendet: /a - /b (1 kopiert, 0 gelöscht, 0 offen, 0 Fehler)\n"},
        {Verbosity::Quiet, true, ""},
    };
    for (const Case& c : cases) {
        // Packs both parameters into one number for the trace: the last digit is 1 for a dry run,
        // the digits before it are the verbosity.
        SCOPED_TRACE(static_cast<int>(c.verbosity) * 10 + c.dryRun);
        std::ostringstream out;
        std::ostringstream err;
        Console console(out, err);
        TextReport text(console, c.verbosity, c.dryRun);
        ConsoleProgress progress(console, {&text});
        auto kopie = std::make_shared<TKopie>(width, 4);
        kopie->fill("/a", "/b", true, "", 0);
        // The end line takes its counts from this result and not from the actions reported below.
        // That is why it says 0 Fehler although a failure is passed on before the close.
        kopie->setErgebnis({1, 0, 0, 0, 0});
        progress.showProgress(kopie);
        const PlannedAction copy{"Herkunft -> Ziel", "kopieren", "/x", "neu"};
        // A dry run announces an action through planned() and a real one through acted() with
        // Done. Both lead to the same line, so one expected string serves both.
        if (c.dryRun)
            progress.planned(4, copy);
        else
            progress.acted(4, ActionResult::Done, copy);
        progress.acted(4, ActionResult::Failed, {"Ziel", "löschen", "/y", "EIO"});
        progress.closeProgress(kopie.get());
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), "[4] Fehler: Ziel: löschen /y (EIO)\n");
    }
}

// On a terminal each run under way has a line at the bottom, with its share of the entries the
// last run counted and the time left at the pace so far; whatever else is written first
// clears the lines, which the next render draws again.
TEST_F(ConsoleTest, OnATerminalEachRunHasALineWithShareAndTimeLeft) {
    std::ostringstream out;
    std::ostringstream err;
    // The last two arguments say that the error stream is a terminal and how wide it is. Of the 40
    // columns a live line uses at most 39.
    Console console(out, err, true, 40);
    TextReport text(console, Verbosity::Normal, false);
    // A clock moved by hand. The lambda below captures it by reference, so adding seconds here
    // changes what progress reads next, and the time left comes out the same on every machine.
    auto now = std::chrono::steady_clock::time_point{};
    ConsoleProgress progress(console, {&text}, [&] { return now; });
    auto kopie = std::make_shared<TKopie>(width, 1);
    kopie->fill("/a", "/b", true, "", 10);  // the last run counted 10 entries
    progress.showProgress(kopie);
    kopie->VerzAusgabe("/unter");
    for (int i = 0; i < 4; ++i) kopie->Progress();
    now += std::chrono::seconds(8);
    progress.render();
    // Goes straight to the report and past progress. The live line is cleared all the same, so the
    // clearing does not depend on progress passing the event on.
    text.acted(1, ActionResult::Failed, {"Ziel", "löschen", "/y", "EIO"});
    // Neither the clock nor the count has moved since the first render, so exactly the same live
    // line comes back after the error line.
    progress.render();
    progress.closeProgress(kopie.get());
    // The run is closed, so this render has no line to draw, and the error stream ends with the
    // clear.
    progress.render();
    // 4 of 10 in 8 s: 6 more take 12 s. Cut to 39 characters.
    const std::string live = "[1] 40 % noch 0:12 | /unter | Anzahl Da\n";
    // Terminal control codes: up one row, then erase that row. A live line ends with a line break,
    // which leaves the cursor one row below it, so one step up is needed for the one run shown
    // here.
    const std::string clear = "\033[1A\033[2K";
    EXPECT_EQ(err.str(), live + clear + "[1] Fehler: Ziel: löschen /y (EIO)\n" + live + clear);
    EXPECT_THAT(out.str(), HasSubstr("[1] Vergleich beendet: /a - /b"));

    // Not on a terminal (a pipe): no live line at all.
    std::ostringstream pipeOut;
    std::ostringstream pipeErr;
    Console pipe(pipeOut, pipeErr, false, 40);
    // No report is attached, so a live line is the only thing that could reach the stream.
    ConsoleProgress piped(pipe, {}, [&] { return now; });
    piped.showProgress(kopie);
    piped.render();
    EXPECT_EQ(pipeErr.str(), "");
}

// Takes whole seconds. Minutes have no leading zero until there are hours: 750 is 12 * 60 + 30 and
// gives 12:30, while 3723 is 3600 + 2 * 60 + 3 and gives 1:02:03.
TEST(ConsoleProgressTest, ClockText) {
    EXPECT_EQ(clockText(0), "0:00");
    EXPECT_EQ(clockText(7), "0:07");
    EXPECT_EQ(clockText(750), "12:30");
    EXPECT_EQ(clockText(3723), "1:02:03");
}

// Without a window a message box becomes text on the error stream, and a question is printed
// together with the answer it got, so a reader of the output can see what was decided.
TEST(ConsoleDialogsTest, BoxesGoToTheStreamAndTheQuestionTakesTheGivenAnswer) {
    std::ostringstream out;
    std::ostringstream err;
    Console console(out, err);
    ConsoleDialogs given(console, DoubleChangeAnswer::Alles);
    // The carriage return in the message separates two lines. It comes out as a line break and
    // four spaces, so the rest of the message stands indented under its title.
    given.showError("Fehler", "Kann Vorgang nicht durchführen,\r/x fehlt");
    EXPECT_EQ(given.askDoubleChange("Warnung", "Die Datei /f"), DoubleChangeAnswer::Alles);
    // The given answer applies to double changes only. A log failure is answered with Ignore,
    // although this object was given Alles.
    EXPECT_EQ(given.askLogFailure("Fehler", "Log"), LogFailureAnswer::Ignore);
    // With no answer given the question counts as closed, which differs from a no and is printed
    // as such.
    ConsoleDialogs none(console, std::nullopt);
    EXPECT_EQ(none.askDoubleChange("Warnung", "Die Datei /g"), DoubleChangeAnswer::Closed);
    EXPECT_EQ(err.str(),
              "Fehler: Kann Vorgang nicht durchführen,\n    /x fehlt\n"
              "Warnung: Die Datei /f\n    -> Alles\n"
              "Fehler: Log\n    -> Ignorieren\n"
              "Warnung: Die Datei /g\n    -> geschlossen\n");
    EXPECT_EQ(out.str(), "");
}

// The program itself, started as a user would start it, on real folders.
class CliTest : public ::testing::Test {
protected:
    struct Result {
        // Outside the range of real exit statuses (0 to 255). It is also what tandrel() reports
        // for a child ended by a signal, such as the one from its alarm.
        int status = -1;
        std::string out;
        std::string err;
    };
    // Runs the program once to its end and returns its status and both streams. Dropping to the
    // nobody user works only if the test itself runs as root; otherwise the child gives up with
    // 126. An empty cwd keeps the test's own working folder.
    Result tandrel(const std::vector<std::string>& arguments, bool asNobody = false,
                   const std::string& cwd = "") {
        // Files and not pipes: the parent can wait first and read afterwards, with no full pipe to
        // block the child. Each call overwrites them, so a Result holds its own copy of the text.
        const std::string out = dir / "stdout";
        const std::string err = dir / "stderr";
        const pid_t pid = fork();
        // From here to execv this is a copy of the test process. It may leave only through execv
        // or _exit; returning or calling exit would run the test's remaining code or its exit
        // handlers a second time.
        if (pid == 0) {
            // Comes before the files are opened and the program is started, so with a cwd given
            // their paths have to be absolute. Status 126 stands for a failed preparation, 127 for
            // a program that could not be started.
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
            // Opened while the child still has the test's rights: after the change to nobody below
            // it might not be allowed to create files in this folder.
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            alarm(60);                 // kept across exec: a program that hangs fails the test
            setenv("LC_ALL", "C", 1);  // system error texts in one language
            unsetenv("DISPLAY");       // never a window from these tests
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("QT_QPA_PLATFORM");
            const uid_t nobody = 65534;
            // The order matters. Once the user id is given up, the process no longer has the right
            // to change its groups, so groups and group id go first.
            if (asNobody && (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                             setresuid(nobody, nobody, nobody) != 0))
                _exit(126);
            // execv wants an array of non-const pointers that starts with the program's name and
            // ends with a null pointer. The pointers refer to the strings in exe and arguments and
            // are not written through.
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        // The streams may be read only after this, when the child has finished writing them.
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
    }
    // A two-way job over von and nach with the given policy.
    std::string job(int doppelt = 0, const std::string& von = "von") {
        // The real folders are von and nach whatever the second parameter says; it changes only
        // the source named in the job file. That is how job(0, "fehlt") describes a source that
        // does not exist. Folders already there keep their files.
        std::filesystem::create_directories(dir / "von");
        std::filesystem::create_directories(dir / "nach");
        writeFile(dir / "job.kvd",
                  "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=" + dir / von +
                      "\nZiel=" + dir / "nach" + "\nUnterverzeichnisse=1\nArt=1\nDoppelt=" +
                      std::to_string(doppelt) + "\nZaehlArt=1\n");
        return dir / "job.kvd";
    }

    TempDir dir;
    // A test may point this to another copy of the program before it calls tandrel().
    std::string exe = TANDREL_EXE;
};

TEST_F(CliTest, ARunSyncsTheFoldersAndWritesItsEndIntoTheJobFile) {
    const std::string path = job();
    writeFile(dir / "von/a.txt", "A");
    writeFile(dir / "nach/b.txt", "B");
    writeFile(dir / "Main.sda", "[Allgemein]\nLLev=3\n");
    const Result r = tandrel({"--run", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "nach/a.txt"), "A");
    EXPECT_EQ(readFile(dir / "von/b.txt"), "B");
    // Opened after the run so that it reads what the run wrote. The text from job() has neither
    // AufrufT nor Zaehler, and the default of 0 would fail both checks, so the values can come
    // only from the run.
    const IniFile ini(path);
    EXPECT_GT(ini.readInteger("Vorgang 1", "AufrufT", 0), 46000);
    EXPECT_EQ(ini.readInteger("Vorgang 1", "Zaehler", 0), 1);
    EXPECT_THAT(r.out, HasSubstr("Vergleich beendet: " + dir / "von"));
    EXPECT_THAT(readFile(dir / "Main.log"), HasSubstr("Liste: Vergleich beendet: "));
}

TEST_F(CliTest, ExitStatus) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // job() writes to the same job.kvd on each call, so its file is renamed to get a job of its
    // own. The folder fehlt is not created anywhere, which makes the run fail at its start.
    const std::string missingSource = [&] {
        const std::string p = job(0, "fehlt");
        std::filesystem::rename(p, dir / "abbruch.kvd");
        return dir / "abbruch.kvd";
    }();
    writeFile(dir / "leer.kvd", "[Allgemein]\nAnzahl=0\nVersion=2\n");
    // The line between 2 and 1 is whether a run was reached: a wrong call, a missing file or a job
    // file without pairs gives 2, while a job that loads but cannot start gives 1. A start without
    // --run ends with 2 here, because tandrel() takes the display variables away or the build has
    // no desktop program.
    const Case cases[] = {
        {"usage", {"-v", "a.kvd"}, 2, "       tandrel --run [OPTIONEN] VORGANGSDATEI...\n"},
#ifdef TANDREL_WITH_UI
        {"desktop without a display", {}, 2, "keine Anzeige"},
        {"a job file goes to the desktop program", {dir / "leer.kvd"}, 2, "keine Anzeige"},
#else
        {"desktop in a build without it", {}, 2, "ohne Oberfläche gebaut"},
#endif
        {"unknown option", {"--run", "--x", "a"}, 2, "Unbekannte Option: --x"},
        {"missing job file",
         {"--run", dir / "gibtsnicht.kvd"},
         2,
         "Vorgangsdatei nicht gefunden: " + dir / "gibtsnicht.kvd"},
        {"job file without pairs",
         {"--run", dir / "leer.kvd"},
         2,
         "Vorgangsdatei ohne ladbaren Vorgang: " + dir / "leer.kvd"},
        {"a run that cannot start",
         {"--run", missingSource},
         1,
         "Fehler: Kann Vorgang nicht durchführen,\n    " + dir / "fehlt" +
             " Verzeichnis nicht gefunden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so no case depends on what an earlier call did to the
        // settings.
        writeFile(dir / "Main.sda", "[Data]\nAnzSync=1");
        const Result r = tandrel(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
}

// The command line reads the settings as the desktop program and its settings dialog do: a
// parallel-run code beyond 1-5 is the nearest one, not a limit that lets nothing run.
TEST_F(CliTest, AParallelRunCodeOutsideItsRangeActsAsTheNearestOne) {
    const std::string path = job();
    for (const std::string code : {"6", "0", "-1"}) {
        SCOPED_TRACE(code);
        // Each round adds a file named after its code, such as 6.txt, so each run has something
        // new to copy. If the code let nothing run, that file would be missing on the other side.
        writeFile(dir / ("von/" + code + ".txt"), code);
        writeFile(dir / "Main.sda", "[Data]\nAnzSync=" + code + "\n");
        const Result r = tandrel({"--run", path});
        EXPECT_EQ(r.status, 0) << r.err;
        // The odd code is accepted without a message as well as without a failure.
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(readFile(dir / ("nach/" + code + ".txt")), code);
    }
}

#ifdef TANDREL_WITH_UI
// The desktop program is found beside tandrel; a copy of tandrel without it says what is
// missing instead of failing silently.
TEST_F(CliTest, DesktopProgramMissingBesideTheLauncher) {
    std::filesystem::create_directories(dir / "allein");
    // Only the launcher is copied, so the folder it looks in has no desktop program.
    std::filesystem::copy_file(TANDREL_EXE, dir / "allein/tandrel");
    exe = dir / "allein/tandrel";
    // No arguments and "Boot" are both calls that lead to the desktop program, so both have to
    // report it missing.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"Boot"}}) {
        const Result r = tandrel(arguments);
        EXPECT_EQ(r.status, 2);
        // The text in parentheses is the system's own error text. It can be compared because
        // tandrel() sets LC_ALL to C for the child.
        EXPECT_THAT(r.err, HasSubstr("Oberfläche nicht gestartet: " + dir / "allein" +
                                     "/tandrel-desktop (No such file or directory)"));
    }
}
#endif

TEST_F(CliTest, SettingsThatCannotBeReadRunNothingAndExitWithOne) {
    const std::string path = job();
    // Kept for the comparison at the end: a run that took place would have written its end into
    // the job file.
    const std::string jobText = readFile(path);
    writeFile(dir / "von/a.txt", "A");
    const std::string settings = dir / "Main.sda";
    std::string utf16 = "\xFF\xFE";
    // Builds little-endian UTF-16 behind its byte order mark: each ASCII character is followed by
    // a zero byte, so "[" becomes 5B 00. The braces matter, since with parentheses the character
    // would be taken as a repeat count.
    for (char c : std::string("[Data]\r\nLoeschen=2\r\n")) utf16 += std::string{c, '\0'};
    struct Case {
        const char* name;
        std::function<void()> make;
        bool asNobody;
        std::string reason;
    };
    // Each case puts something unreadable in the place of the settings file. Opening a pipe that
    // has no writer would normally block, so a program that just opened it would hang until the
    // alarm and come back as -1, not as 1.
    const Case cases[] = {
        {"folder", [&] { std::filesystem::create_directory(settings); }, false, "ist ein Ordner"},
        {"pipe", [&] { mkfifo(settings.c_str(), 0666); }, false, "keine gewöhnliche Datei"},
        {"utf16", [&] { writeFile(settings, utf16); }, false, "UTF-16"},
        {"no permission",
         [&] {
             writeFile(settings, "[Data]\nLoeschen=2\n");
             // Root may read a file whatever its mode is, so this case is the one that runs as
             // nobody.
             chmod(settings.c_str(), 0);
         },
         true, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a folder, a pipe or a file, and remove_all takes away each
        // of them. If nothing is there, as in the first round, it does nothing.
        std::filesystem::remove_all(settings);
        c.make();
        const Result r = tandrel({"--run", path}, c.asNobody);
        EXPECT_EQ(r.status, 1);
        EXPECT_THAT(r.err, HasSubstr("Kann Datei nicht lesen: " + settings));
        EXPECT_THAT(r.err, HasSubstr(c.reason));
        EXPECT_THAT(r.err, HasSubstr("Es wird kein Vorgang ausgeführt"));
        // The file waiting in von would have been copied by any run, so its absence on the other
        // side and the unchanged job file show that none took place.
        EXPECT_FALSE(fileExists(dir / "nach/a.txt"));
        EXPECT_EQ(readFile(path), jobText);
    }
}

TEST_F(CliTest, HelpAndVersionExplainTheProgram) {
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const Result r = tandrel({option});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // Pieces and not the whole text, so the wording around them can change. The last three
        // contain the temporary folder: the help has to name the paths really in use, not general
        // ones.
        for (const std::string& part :
             {std::string("Aufruf: tandrel\n"),
              std::string("       tandrel Boot\n"),
              std::string("       tandrel --run [OPTIONEN] VORGANGSDATEI...\n"),
              std::string("-v, --verbose"),
              std::string("-q, --quiet"),
              std::string("--format=json"),
              std::string("ls --quoting-style=c"),
              std::string("\"path_hex\""),
              std::string("tandrel --help | -h\n"),
              std::string("tandrel --version\n"),
              std::string("--answer=ANTWORT"),
              std::string("--allow-mass-delete"),
              std::string("--dry-run"),
              std::string("ignorieren  nichts tun"),
              std::string("  0  alle Läufe vollständig beendet\n"),
              std::string("  1  ein Lauf wurde abgebrochen oder nicht gestartet, oder er hat einen "
                          "Teil ausgelassen,\n"),
              std::string("  2  falscher Aufruf"),
              std::string("  3  beendet, aber mit Fehlern oder offenen doppelten Änderungen\n"),
              std::string("TANDREL_HOME"),
              "  Einstellungen  " + dir.path() + "Main.sda\n",
              "  Protokoll      " + dir.path() + "Main.log ",
              "  Laeufe         " + dir.path() + "Laeufe "})
            EXPECT_THAT(r.out, HasSubstr(part));
    }
    // The version found here has to come back in the output as Programmdaten: 7.
    writeFile(dir / "Main.sda", "[Allgemein]\nVersion=7\n");
    const Result r = tandrel({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The whole output is compared. buildTag() is the one linked into this test, so the test and
    // the program have to come from the same build.
    EXPECT_EQ(r.out, std::string("Tandrel ") + buildTag() +
                         "\nVersion: 1.1.1.4\nEngine: 1.1.6.2\nProgrammdaten: 7\n"
                         "Synchronisationsdaten: Keine Daten geladen (Speichere mit 2)\n"
                         "Programm zur Synchronisierung von Dateien in unterschiedlichen "
                         "Verzeichnissen.\n");
}

TEST_F(CliTest, MessagesGiveTheReason) {
    struct Case {
        const char* name;
        std::string jobFile;  // written as the job file unless it names something else
        int status;
        std::vector<std::string> messages;
    };
    const std::string path = dir / "grund.kvd";
    // Both folders exist, so a case that uses this pair can fail only because of the fault it was
    // written for.
    const std::string pair = "Herkunft=" + dir / "von" + "\nZiel=" + dir / "nach" + "\n";
    std::filesystem::create_directories(dir / "von");
    std::filesystem::create_directories(dir / "nach");
    // A job file that cannot be loaded gives 2; one that loads but holds a pair that cannot run
    // gives 1. The unknown kind is reported twice, once with the job file's name and once when the
    // run is refused.
    const Case cases[] = {
        {"a folder", "", 2, {"Vorgangsdatei ist ein Verzeichnis: " + path}},
        {"no version",
         "[Allgemein]\nAnzahl=1\n[Vorgang 1]\nArt=1\n" + pair,
         2,
         {"Vorgangsdatei ohne \"Version\", nicht geladen: " + path}},
        {"an unknown version",
         "[Allgemein]\nAnzahl=1\nVersion=3\n[Vorgang 1]\nArt=1\n" + pair,
         2,
         {"Vorgangsdatei mit unbekannter \"Version\" 3 (gelesen werden 1 und 2), nicht "
          "geladen: " +
          path}},
        {"a relative source",
         "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nArt=1\nHerkunft=von\nZiel=" + dir / "nach",
         1,
         {"Herkunft \"von\" ist kein absoluter Pfad"}},
        {"an empty target",
         "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nArt=2\nHerkunft=" + dir / "von",
         1,
         {"Ziel \"\" ist kein absoluter Pfad"}},
        {"an unknown kind",
         "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nArt=4\n" + pair,
         1,
         {"Vorgang 1 mit unbekannter \"Art\" 4 (1, 2 oder 3), wird nicht ausgeführt: " + path,
          "Kann Vorgang nicht durchführen,\n    Unbekannte Art 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a folder at this path, which writeFile could not replace.
        std::filesystem::remove_all(path);
        if (c.jobFile.empty())
            std::filesystem::create_directory(path);
        else
            writeFile(path, c.jobFile);
        const Result r = tandrel({"--run", path});
        EXPECT_EQ(r.status, c.status);
        for (const std::string& message : c.messages) EXPECT_THAT(r.err, HasSubstr(message));
        // The job file and the folders that are named in full do exist, so a "not found" would
        // send the user looking in the wrong place.
        EXPECT_THAT(r.err, Not(HasSubstr("nicht gefunden")));
    }
}

TEST_F(CliTest, APairOfUnknownKindCreatesAndWritesNothing) {
    // A missing second section and a kind no run knows, with relative folders: nothing may
    // appear below the working directory, and the job file stays as it was.
    std::filesystem::create_directories(dir / "arbeit");
    // The job file lies outside the working folder and is given by its full path. Whatever the
    // relative names von, nach, a and b might create would therefore land in arbeit, which has to
    // stay empty.
    const std::string path = dir / "unbekannt.kvd";
    writeFile(path,
              "[Allgemein]\nAnzahl=3\nVersion=2\n[Vorgang 1]\nHerkunft=von\nZiel=nach\n"
              "Art=7\nUnterverzeichnisse=1\n[Vorgang 3]\nHerkunft=a\nZiel=b\n");
    const std::string before = readFile(path);
    const Result r = tandrel({"--run", path}, false, dir / "arbeit");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "arbeit"));
    // Section 2 does not exist and section 3 has no Art; both give the same message and status 1
    // for the whole call.
    EXPECT_THAT(r.err, HasSubstr("Vorgang 2 ohne \"Art\", wird nicht ausgeführt"));
    EXPECT_THAT(r.err, HasSubstr("Vorgang 3 ohne \"Art\", wird nicht ausgeführt"));
}

// The ini blocks of the README's section on writing a job file: the job file, then Main.sda.
std::vector<std::string> readmeExamples() {
    // Collects the text between the fences of each ini block, from this heading up to the next one
    // of the same level. If the heading is gone, the loop does not start and the list stays empty,
    // which the caller's size check catches.
    const std::string readme = readFile(TANDREL_README);
    std::vector<std::string> blocks;
    size_t at = readme.find("## Eigene Vorgangsdatei");
    // Is npos if this is the last section. As npos is the largest value, each block found then
    // counts as inside the section.
    const size_t end = readme.find("\n## ", at + 1);
    while (at != std::string::npos) {
        at = readme.find("```ini\n", at);
        if (at == std::string::npos || at > end) break;
        // The length of the opening fence: three backticks, "ini" and the line break make 7, so
        // the block starts with its first line.
        at += 7;
        const size_t close = readme.find("```", at);
        blocks.push_back(readme.substr(at, close - at));
        at = close + 3;
    }
    return blocks;
}

// Goes on searching behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at each position and
// the loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

TEST_F(CliTest, TheReadmesExampleJobFileHasEveryKeyAndRuns) {
    const std::vector<std::string> examples = readmeExamples();
    // An assertion and not an expectation, because the two lines below access both elements.
    ASSERT_EQ(examples.size(), 2u);
    // This local name hides the fixture's job() for the rest of the test, so the job file and both
    // folders are made by hand further down.
    std::string job = examples[0];
    std::string settings = examples[1];
    // The line break in front ties each key to the start of a line. Without it "Art=" would
    // already be found inside "ZaehlArt=".
    for (const char* key :
         {"Anzahl", "Version", "Herkunft", "Ziel", "Unterverzeichnisse", "Art", "Doppelt", "Booten",
          "Herunterfahren", "Idle", "Zeiten", "Zaehler", "ZaehlArt", "AufrufT", "AufrufS", "Tag",
          "Stunde", "Minute", "Nachholen"})
        EXPECT_THAT(job, HasSubstr("\n" + std::string(key) + "=")) << key;
    for (const char* key : {"LLev", "LDat", "Loeschen", "LoeschenWohin", "AnzSync"})
        EXPECT_THAT(settings, HasSubstr("\n" + std::string(key) + "=")) << key;

    // The README's paths are exchanged for temporary ones, so the example runs as printed apart
    // from its places. If the README uses other paths one day, these strings have to follow, or
    // the run would work on the paths printed there.
    replaceAll(job, "/home/anna/Dokumente", dir / "von");
    replaceAll(job, "/media/stick/Dokumente", dir / "nach");
    replaceAll(settings, "/home/anna/tandrel.log", dir / "eigen.log");
    replaceAll(settings, "/home/anna/Geloescht", dir / "weg");
    writeFile(dir / "beispiel.kvd", job);
    writeFile(dir / "Main.sda", settings);
    std::filesystem::create_directories(dir / "von/unter");
    std::filesystem::create_directories(dir / "nach");
    writeFile(dir / "von/unter/a.txt", "A");
    writeFile(dir / "nach/b.txt", "B");
    const Result r = tandrel({"--run", dir / "beispiel.kvd"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Nothing on the error stream: neither the job file nor the settings of the README may cause
    // as much as a warning.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir / "nach/unter/a.txt"), "A");
    EXPECT_EQ(readFile(dir / "von/b.txt"), "B");
    EXPECT_GT(IniFile(dir / "beispiel.kvd").readInteger("Vorgang 1", "AufrufT", 0), 46000);
    // The log is at the place named in the example settings, so that file was read and followed
    // too.
    EXPECT_THAT(readFile(dir / "eigen.log"), HasSubstr(" geöffnet"));
}

TEST_F(CliTest, TheAnswerOptionDecidesDoubleChanges) {
    // What each side holds afterwards shows the meaning of the answers: ja takes the source's
    // version for both, nein the target's, and ignorieren leaves both as they are and ends with 3,
    // just like no answer.
    struct Case {
        std::vector<std::string> answer;
        std::string von;
        std::string nach;
        int status;
    };
    // Without an answer the double change stays open: done, but not all done.
    const Case cases[] = {{{"--answer", "ja"}, "von", "von", 0},
                          {{"--answer", "nein"}, "nach", "nach", 0},
                          {{"--answer", "ignorieren"}, "von", "nach", 3},
                          {{}, "von", "nach", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.answer));
        std::filesystem::remove_all(dir / "von");
        std::filesystem::remove_all(dir / "nach");
        // Has to come after the removal, since it creates both folders again. It also replaces the
        // job file, into which the run of the previous case wrote its end.
        const std::string path = job(0);
        // Both changed since a run that never happened: a double change.
        writeFile(dir / "von/f", "von");
        writeFile(dir / "nach/f", "nach");
        // Gives the target's file a time far in the past, so the two files differ in time as well
        // as in content.
        setMtime(dir / "nach/f", 1700000000);
        std::vector<std::string> arguments{"--run"};
        arguments.insert(arguments.end(), c.answer.begin(), c.answer.end());
        arguments.push_back(path);
        const Result r = tandrel(arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(readFile(dir / "von/f"), c.von);
        EXPECT_EQ(readFile(dir / "nach/f"), c.nach);
        // The question is printed in each case, also when the command line has already answered
        // it.
        EXPECT_THAT(r.err, HasSubstr("Warnung: Die Datei /f"));
    }
}

TEST_F(CliTest, AnEmptiedSideIsRefusedUnlessAllowed) {
    const std::string path = job(1);
    for (const char* name : {"a", "b", "c"}) writeFile(dir / "von/" + name, name);
    // The first run copies all three files, so both sides agree and there is something to lose.
    // The rest makes no sense without it, hence the assertion.
    ASSERT_EQ(tandrel({"--run", path}).status, 0);
    // The pair remembers its run in the program folder.
    ASSERT_EQ(std::count_if(std::filesystem::directory_iterator(dir / "Laeufe"),
                            std::filesystem::directory_iterator(),
                            [](const auto& entry) { return entry.path().extension() == ".lauf"; }),
              1);

    // The target's drive is not mounted: an empty folder.
    std::filesystem::remove_all(dir / "nach");
    std::filesystem::create_directories(dir / "nach");
    // Compared with the last run, the empty target looks as if all three files had been deleted
    // there. Passing that on would empty the source too, so the run is refused and the source
    // keeps its files.
    const Result refused = tandrel({"--run", path});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr(dir / "nach Verzeichnis ist leer"));
    EXPECT_THAT(refused.err, HasSubstr("-> Nein (ohne --allow-mass-delete)"));
    EXPECT_TRUE(fileExists(dir / "von/a"));

    // The same state with the option set: now the empty folder is taken at its word, and a, b and
    // c are deleted from the source, which makes the 3 in the end line.
    const Result allowed = tandrel({"--run", "--allow-mass-delete", path});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_FALSE(fileExists(dir / "von/a"));
    EXPECT_THAT(allowed.out, HasSubstr("(0 kopiert, 3 gelöscht, 0 offen, 0 Fehler)"));
}

// Another command line or the desktop program runs the pair: a second command line says so at
// once and leaves everything as it was; once the pair is free, it runs.
TEST_F(CliTest, APairThatIsRunningAlreadyIsRefusedWithOne) {
    const std::string path = job();
    writeFile(dir / "von/a.txt", "A");
    writeFile(dir / "Main.sda", "[Allgemein]\nLLev=1\n");
    const std::string jobText = readFile(path);
    char jobFile[PATH_MAX];
    // The key is built from the resolved path of the job file. If the temporary folder were
    // reached through a symbolic link, the plain path would be a different text, and the test
    // could lock a file the program does not look at.
    ASSERT_NE(realpath(path.c_str(), jobFile), nullptr);
    const std::string memory =
        runMemoryFile(dir.path(), runMemoryKey(jobFile, dir / "von", dir / "nach", 1));
    // No run has taken place yet, and open() creates the lock file but not its folder.
    std::filesystem::create_directories(dir / "Laeufe");
    // The child must not keep a copy of this descriptor. A flock lock lasts until the last copy is
    // closed, and closing on exec leaves the test as its only holder.
    FileHandle held(open(runLockFile(memory).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(held.isOpen());
    // Fails at once if someone else holds the lock, where a waiting call would hang the test.
    ASSERT_EQ(flock(held.fd(), LOCK_EX | LOCK_NB), 0);

    const Result busy = tandrel({"--run", path});
    EXPECT_EQ(busy.status, 1);
    // The slash only joins text here: this gives the full source path, an arrow, the full target
    // path and the message.
    const std::string refusal = dir / "von -> " + dir / "nach läuft bereits";
    EXPECT_THAT(busy.err, HasSubstr(refusal));
    EXPECT_THAT(readFile(dir / "Main.log"), HasSubstr(refusal));
    EXPECT_THAT(busy.out, Not(HasSubstr("Fehler")));
    EXPECT_FALSE(fileExists(dir / "nach/a.txt"));
    EXPECT_EQ(readFile(path), jobText);
    // A refused run must not leave a memory either, or the next one would compare against a run
    // that did not happen.
    EXPECT_FALSE(fileExists(memory));

    // Closing the last descriptor releases the lock. The lock file itself stays, so what blocks a
    // run is the lock and not the file's existence.
    held.close();
    const Result free = tandrel({"--run", path});
    EXPECT_EQ(free.status, 0) << free.err;
    EXPECT_EQ(readFile(dir / "nach/a.txt"), "A");
    EXPECT_TRUE(fileExists(memory));
}

// A drive that the last run saw below the target is missing: nothing of the source's files
// there is deleted, the run says so and ends with 1; plugged in again, the pair converges.
TEST_F(CliTest, AMissingDriveBelowTheTargetDeletesNothingAndEndsWithOne) {
    const std::string path = job(1);
    const std::string store = dir / "drive";
    const std::string photos = dir / "nach/photos";
    std::filesystem::create_directories(store);
    std::filesystem::create_directories(photos);
    // The store is a small file system of its own, standing in for the drive. It stays mounted for
    // the whole test, so its files survive while the drive is unplugged from the target.
    if (mount("tandrel-test", store.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting needs root";
    // Whatever fails, nothing stays mounted.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> unmount(
        &photos, [](const std::string* at) { umount2(at->c_str(), MNT_DETACH); });
    const std::unique_ptr<const std::string, void (*)(const std::string*)> unmountStore(
        &store, [](const std::string* at) { umount2(at->c_str(), MNT_DETACH); });
    const auto plug = [&] {
        // A bind mount shows the store's content at nach/photos, which makes it a mount point
        // below the target. Calling this again later brings back the same files, like the same
        // drive plugged in once more.
        return mount(store.c_str(), photos.c_str(), nullptr, MS_BIND, nullptr);
    };
    ASSERT_EQ(plug(), 0);
    std::filesystem::create_directories(dir / "von/photos");
    for (const char* name : {"a.jpg", "b.jpg"}) writeFile(dir / "von/photos/" + name, name);
    writeFile(dir / "von/note.txt", "n");
    const Result first = tandrel({"--run", path});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(fileExists(photos + "/a.jpg"));

    // From here on nach/photos is the empty folder that lay under the mount. By its content alone
    // it looks as if both pictures had been deleted.
    umount2(photos.c_str(), MNT_DETACH);
    const Result missing = tandrel({"--run", path});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err,
                HasSubstr(photos + " war beim letzten Lauf ein eingehängtes Laufwerk"));
    EXPECT_TRUE(fileExists(dir / "von/photos/a.jpg"));
    EXPECT_TRUE(fileExists(dir / "von/photos/b.jpg"));

    // The drive returns with the copies made by the first run, so both sides hold the same
    // pictures again and the refused run in between must not have left a trace that deletes them.
    EXPECT_EQ(plug(), 0);
    const Result back = tandrel({"--run", path});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(fileExists(dir / "von/photos/a.jpg"));
    EXPECT_TRUE(fileExists(dir / "von/photos/b.jpg"));
}

TEST_F(CliTest, ADryRunPrintsThePlanAndChangesNothing) {
    const std::string path = job(1);
    writeFile(dir / "von/a.txt", "A");
    std::filesystem::create_directories(dir / "nach/sub");
    writeFile(dir / "nach/sub/b.txt", "B");
    // An old time as a marker: if the dry run wrote this file anew, it would carry the present
    // time and the comparison below would fail.
    setMtime(dir / "nach/sub/b.txt", 1700000000);
    const std::string jobBefore = readFile(path);
    const Result r = tandrel({"--run", "--dry-run", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("[1] Herkunft -> Ziel: kopieren /a.txt (neu in Herkunft)\n"));
    // The folder is planned before the file inside it, and the file is planned although its folder
    // does not exist in the source yet.
    EXPECT_THAT(r.out, HasSubstr("[1] Ziel -> Herkunft: Verzeichnis anlegen /sub (neu)\n"));
    EXPECT_THAT(r.out, HasSubstr("[1] Ziel -> Herkunft: kopieren /sub/b.txt (neu in Ziel)\n"));
    EXPECT_FALSE(fileExists(dir / "nach/a.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "von/sub"));
    // Starts out zeroed, so if stat fails the time is 0 and the next check fails.
    struct stat st {};
    stat((dir / "nach/sub/b.txt").c_str(), &st);
    EXPECT_EQ(st.st_mtime, 1700000000);
    EXPECT_EQ(readFile(path), jobBefore);
    // No memory of a run may be left, or the next real run would take the plan for something that
    // was done.
    EXPECT_FALSE(std::filesystem::exists(dir / "Laeufe"));
    // The end line counts what the run would do.
    EXPECT_THAT(r.out, HasSubstr("[1] Probelauf beendet: " + dir / "von - " + dir / "nach" +
                                 " (2 kopiert, 0 gelöscht, 0 offen, 0 Fehler)\n"));
}

// Three things happen in one run and each has its place in the end line: a.txt is copied, f
// differs on both sides and stays open without an answer, and d is a folder on one side and a file
// on the other. Either of the last two keeps the run from being complete, but the copy still has
// to be made.
TEST_F(CliTest, ARunWithAFailureAndAnOpenDoubleChangeSaysSo) {
    const std::string path = job(0);
    writeFile(dir / "von/a.txt", "A");
    writeFile(dir / "von/f", "von");
    writeFile(dir / "nach/f", "nach");
    setMtime(dir / "nach/f", 1700000000);
    // A folder facing a file of its name cannot be synced.
    std::filesystem::create_directories(dir / "von/d");
    writeFile(dir / "von/d/x", "x");
    writeFile(dir / "Main.sda", "[Allgemein]\nLLev=3\n");
    writeFile(dir / "nach/d", "file");
    const Result r = tandrel({"--run", path});
    EXPECT_EQ(r.status, 3) << r.err;
    // One copied file means that a.txt arrived and d/x did not: the contents of a folder that
    // cannot be synced are not counted as further errors.
    EXPECT_THAT(r.out, HasSubstr("Vergleich mit Fehlern beendet: " + dir / "von - " + dir / "nach" +
                                 " (1 kopiert, 0 gelöscht, 1 offen, 1 Fehler)"));
    EXPECT_THAT(readFile(dir / "Main.log"), HasSubstr("Liste: Vergleich mit Fehlern beendet: "));
}

}  // namespace
}  // namespace tandrel
