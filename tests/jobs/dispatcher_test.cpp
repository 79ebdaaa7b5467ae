/*
 * Tests how the core queues pairs, starts their runs and handles their ends, by log lines, status
 * texts and the calls the windows receive. A test usually writes settings, loads a job of numbered
 * folder pairs, requests runs with Auftraganhaengen or SyncNowAllClick, and then calls finishRuns
 * to let the runs end and their ends be handled. Between the request and finishRuns a run counts
 * as running, which is when limits and double requests are checked. Tables that loop over cases
 * share one core, log and display, so each round first removes the job files and resets what it
 * will compare.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>

#include "jobs/pairrun.h"
#include "support/sharedflags.h"
#include "tests/fakes/corefixture.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::ElementsAre;

class DispatcherTest : public CoreFixture {
protected:
    // A fixed time makes last-run times and the dates in log lines predictable; it moves on when a
    // test advances it.
    DispatcherTest() { clock.set(encodeDateTime(2026, 12, 14, 16, 36, 33)); }

    // The lines in data must end in a line break, because the next section heading is appended
    // directly. The core uses the new values only after IniLesen.
    void settings(const std::string& data, const std::string& haupt = "") {
        writeSettings("[Data]\n" + data + "[Hauptprogramm]\n" + haupt);
        core.IniLesen();
    }
    // n pairs of empty folders, kind 2.
    TVorgangsliste& pairs(int n, const std::string& keys = "Art=2\n") {
        // Folders are numbered from 1, so the first pair is von1 and nach1, the names the tests
        // spell out.
        std::vector<std::pair<std::string, std::string>> folders;
        for (int i = 1; i <= n; ++i)
            folders.emplace_back(dir / ("von" + std::to_string(i)),
                                 dir / ("nach" + std::to_string(i)));
        return load(simpleJob("paare.kvd", folders, keys));
    }
    // Compares whole lines, so a message written twice can be told from one written once.
    int count(const std::string& line) const {
        const std::vector<std::string> lines = logLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

TEST_F(DispatcherTest, TheLimitCodeBoundsTheRunsStartedAtOnce) {
    struct Case {
        // The value of AnzSync. From 1 to 4 the limit doubles with each step: code 3 allows 4
        // runs, code 4 allows 8.
        int code;
        int started;
    };
    // More pairs than 16, so that "up to 127" is told apart from a smaller limit.
    constexpr int kPairs = 20;
    // A code outside 1-5 reads as the nearest one, as the settings dialog shows it.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{4, 8},
                         Case{5, kPairs}, Case{6, kPairs}, Case{-1, 1}}) {
        SCOPED_TRACE(c.code);
        // Job files of the round before would add their pairs to the 20 counted here, and its log
        // lines would satisfy the check for the limit message.
        removeAllJobFiles();
        writeFile(dir / "Main.log", "");
        settings("AnzSync=" + std::to_string(c.code) + "\n");
        pairs(kPairs);
        core.SyncNowAllClick();
        EXPECT_EQ(running(), c.started);
        EXPECT_EQ(core.runningCount(), c.started);
        // An entry stays in the queue while its run goes on: with code 2 two pairs run and the
        // queue still holds all 20.
        EXPECT_EQ(core.queue().size(), size_t{kPairs});
        // The message belongs to rounds where a pair had to wait. With code 4, 8 is less than 20
        // and it is logged; with code 5 all 20 start and it is not.
        EXPECT_EQ(logged("(9)Liste: Maximale Anzahl Aufträge erreicht"), c.started < kPairs);
        finishRuns();
        // Every end starts what waits.
        EXPECT_TRUE(core.queue().empty());
    }
}

// A run that did not complete leaves the pair as its last complete run left it: the last-run
// time (in the pair and its job file), the count and the memory the next run judges by.
TEST_F(DispatcherTest, ARunThatDidNotCompleteKeepsTheLastRunAndTheMemory) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    // Atomic because the run's thread reads it in levelWalked while the test sets it.
    std::atomic<bool> stop{false};
    const auto put = [&](const std::string& name) {
        std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
        writeFile(dir / name, name);
    };
    // Every pair memory in the program folder, with its bytes; the pairs' locks beside them
    // hold nothing.
    const auto memories = [&] {
        // Keyed by path, so comparing two of these maps finds a memory added, lost or changed.
        std::map<std::string, std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "Laeufe"))
            if (entry.path().extension() == ".lauf") result[entry.path()] = readFile(entry.path());
        return result;
    };
    const Case cases[] = {
        {"stopped in the middle of the walk",
         [&] {
             // Both folders have something new, so the stop at /a/ leaves work undone in /b/.
             put("von1/a/neu");
             put("von1/b/neu");
             stop = true;
         }},
        {"refused: the target is empty",
         [&] {
             // The first run filled this folder; the second finds it there but empty.
             std::filesystem::remove_all(dir / "nach1");
             std::filesystem::create_directories(dir / "nach1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeAllJobFiles();
        // Leaves the first run of each round without a memory, so that exactly one exists after
        // it.
        std::filesystem::remove_all(dir / "Laeufe");
        std::filesystem::remove_all(dir / "von1");
        std::filesystem::remove_all(dir / "nach1");
        stop = false;
        TVorgangsliste& file = pairs(1, "Art=1\n");
        TVergleichThread& pair = file.Paare.front();
        // The pair's run is set before its thread starts and stays until its end arrives.
        levelWalked = [&](const std::string& Unterverz) {
            // The first run of each round passes here with stop false and completes; the second is
            // stopped at this level.
            if (stop && Unterverz == "/a/") pair.Handle->Terminate();
        };
        put("von1/a/x");
        put("von1/b/y");
        core.Auftraganhaengen(&pair, true);
        finishRuns();
        ASSERT_EQ(display.statusText[0], "Vergleich beendet: ");
        // The display records pointers to const pairs, so as_const gives make_pair the matching
        // type.
        EXPECT_EQ(display.endedRuns.back(),
                  std::make_pair(&std::as_const(pair), RunOutcome::Complete));
        const TDateTime lastRun = pair.Letzte;
        // Zero means that the pair never ran, and an unchanged zero later would prove nothing.
        ASSERT_GT(lastRun, 0);
        const std::string jobFile = readFile(file.Datei);
        const std::map<std::string, std::string> memory = memories();
        ASSERT_EQ(memory.size(), 1u);

        // One day later, so a last-run time wrongly taken from the second run would differ by 1.0
        // from the first.
        clock.advanceSeconds(86400);
        c.prepare();
        core.Auftraganhaengen(&pair, true);
        finishRuns();
        EXPECT_EQ(display.statusText[0], "Vergleich abgebrochen: ");
        EXPECT_EQ(display.endedRuns.back(),
                  std::make_pair(&std::as_const(pair), RunOutcome::Cancelled));
        EXPECT_EQ(pair.Letzte, lastRun);
        EXPECT_EQ(readFile(file.Datei), jobFile);
        EXPECT_EQ(memories(), memory);
    }
    // The hook refers to locals of this test and must not be called after they are gone.
    levelWalked = nullptr;
}

// The windows draw from the core: they hear of a run's start and end, of the queue and of
// settings read again, each after the change is made.
TEST_F(DispatcherTest, TheWindowsHearOfEveryChange) {
    TVorgangsliste& file = pairs(1);
    const TVergleichThread& pair = file.Paare.front();
    // Drops what loading the job may have reported, so the list starts with this run.
    display.changedPairs.clear();
    const int queueBefore = display.queueChanges;
    core.Auftraganhaengen(&file.Paare.front(), true);
    ASSERT_THAT(display.changedPairs, ElementsAre(&pair));
    EXPECT_NE(pair.Handle, nullptr);  // running when it was told
    // How often the queue is reported is left open; it must only be more than before.
    EXPECT_GT(display.queueChanges, queueBefore);

    const int queueAtStart = display.queueChanges;
    finishRuns();
    // The list was not cleared in between: the first entry is the start, the second the end.
    EXPECT_THAT(display.changedPairs, ElementsAre(&pair, &pair));
    EXPECT_EQ(pair.Handle, nullptr);
    EXPECT_NE(pair.Letzte, 0);
    EXPECT_GT(display.queueChanges, queueAtStart);
    EXPECT_TRUE(core.queue().empty());

    const int settingsBefore = display.settingsChanges;
    core.IniLesen();
    EXPECT_EQ(display.settingsChanges, settingsBefore + 1);
}

// A run with failures says so to the windows, which may tell a user who does not look.
TEST_F(DispatcherTest, ARunWithFailuresIsToldAsSuch) {
    TVorgangsliste& file = pairs(1);
    writeFile(dir / "von1/x", "x");
    std::filesystem::create_directories(dir / "nach1/x/drin");  // a folder in its way
    core.Auftraganhaengen(&file.Paare.front(), true);
    // The failed file does not stop the run: it ends as WithFailures, not as Cancelled.
    finishRuns();
    EXPECT_EQ(display.statusText[0], "Vergleich mit Fehlern beendet: ");
    EXPECT_THAT(display.endedRuns, ElementsAre(std::make_pair(&std::as_const(file.Paare.front()),
                                                              RunOutcome::WithFailures)));
}

TEST_F(DispatcherTest, OneStartWritesItsLines) {
    TVorgangsliste& file = pairs(1);
    const std::string folders = dir / "von1" + " - " + dir / "nach1";
    core.Auftraganhaengen(&file.Paare.front(), true);
    // ElementsAre fixes the text, order and number of the lines. The last run shows as 12/30/99
    // because a TDateTime of 0 is 30 December 1899, here a pair that never ran.
    EXPECT_THAT(logLines("Liste"),
                ElementsAre("(9)Liste: Auftrag wird eingefügt.", "(9)Liste: Ausführung prüfen",
                            "(6)Liste: Auftrag zum Starten gefunden: " + folders,
                            "(7)Liste:    ... Zeit stimmt.",
                            "(8)Liste:         Letzte Ausführung:12/30/99 00:00:00",
                            "(9)Liste:         Es läuft Nr.1 (Insgesamt 1)"));
    EXPECT_EQ(display.statusText[2], "Vergleiche: 1");
    // Emptied while the run is still going, so the second list holds only what its end writes.
    writeFile(dir / "Main.log", "");
    finishRuns();
    // An end makes the core check the queue again, which is how a waiting pair gets its turn; here
    // nothing waits.
    EXPECT_THAT(
        logLines("Liste"),
        ElementsAre("(9)Liste: Vergleichthread beendete sich",
                    "(1)Liste: Vergleich beendet: " + folders, "(9)Liste: Ausführung prüfen",
                    "(9)Liste: Es gibt keine Aufträge",
                    "(9)Liste: Schutdownstatus nach Threadende: 0", "(8)Liste: Auftrag gelöscht"));
    EXPECT_EQ(display.statusText[2], "Vergleiche: 0");
    EXPECT_EQ(file.Paare.front().Handle, nullptr);
    EXPECT_DOUBLE_EQ(file.Paare.front().Letzte, clock.now());
}

TEST_F(DispatcherTest, WaitTimeBetweenTwoRunsOfAPair) {
    struct Case {
        const char* name;
        int wartezeitMinutes;
        double ranMinutesAgo;  // negative: never ran
        bool forced;
        bool starts;
    };
    // The last run must lie before now minus the wait. With a wait of 2 minutes, a run 1 minute
    // ago is too recent and one 3 minutes ago is not. Equal times do not count as reached: with no
    // wait, a run at this very moment holds the pair back, and 0.001 minutes, or 0.06 seconds, is
    // enough to free it.
    const Case cases[] = {
        {"never ran", 2, -1, false, true},
        {"ran a minute ago", 2, 1, false, false},
        {"ran three minutes ago", 2, 3, false, true},
        {"ran a minute ago, forced", 2, 1, true, true},
        {"no wait, ran this very moment", 0, 0, false, false},
        {"no wait, the clock moved on", 0, 0.001, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeAllJobFiles();
        settings("", "Wartezeit=" + std::to_string(c.wartezeitMinutes) + "\nWartezeitE=0\n");
        TVergleichThread& pair = pairs(1).Paare.front();
        // Times are in days and a day has 1440 minutes, so one minute ago is now minus 1/1440.
        // Zero stands for never.
        pair.Letzte = c.ranMinutesAgo < 0 ? 0 : clock.now() - c.ranMinutesAgo / 1440;
        writeFile(dir / "Main.log", "");
        // The refusal text of an earlier case must not pass for this one's.
        display.statusText[0].clear();
        core.Auftraganhaengen(&pair, c.forced);
        EXPECT_EQ(running(), c.starts ? 1 : 0);
        // A refused request does not wait for its time: it leaves the queue at once.
        if (!c.starts) {
            EXPECT_TRUE(core.queue().empty());
            EXPECT_EQ(display.statusText[0], "Auftrag nicht ausgeführt: Wartezeit nicht erreicht");
            // The divisor must be a double: with whole numbers 2 / 1440 would be 0 and the limit
            // would be now.
            const TDateTime limit = clock.now() - c.wartezeitMinutes / 1440.0;
            EXPECT_THAT(logLines("Liste:  "),
                        ElementsAre("(6)Liste:      Wartezeit für Ausführung nicht erreicht",
                                    "(8)Liste:         Wartezeit wäre erreicht, wenn Ausführung "
                                    "vor: " +
                                        systemDateTime(limit),
                                    "(8)Liste:                                Letzte Ausführung "
                                    "war: " +
                                        systemDateTime(pair.Letzte)));
        }
        finishRuns();
    }
}

TEST_F(DispatcherTest, TwoRequestsForOnePair) {
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced" : "not forced");
        removeAllJobFiles();
        // Code 3 allows four runs, so the limit is not what holds the second request back.
        settings("AnzSync=3\n", "Wartezeit=2\nWartezeitE=0\n");
        TVergleichThread& pair = pairs(1).Paare.front();
        writeFile(dir / "Main.log", "");
        core.Auftraganhaengen(&pair, forced);
        core.Auftraganhaengen(&pair, forced);
        EXPECT_EQ(running(), 1);  // the second is passed over while the first runs
        EXPECT_EQ(core.queue().size(), 2u);
        finishRuns();
        const std::string ended =
            "(1)Liste: Vergleich beendet: " + dir / "von1" + " - " + dir / "nach1";
        // The second request is judged when the first run ends. That run has just become the last
        // one, so the 2 minutes are not over: unforced gives one end and one refusal, forced gives
        // two ends and none.
        EXPECT_EQ(count(ended), forced ? 2 : 1);
        EXPECT_EQ(count("(6)Liste:      Wartezeit für Ausführung nicht erreicht"), forced ? 0 : 1);
        EXPECT_TRUE(core.queue().empty());
    }
}

// A last run dated after now (a clock that was ahead then) says so and holds back nothing;
// the run's own end is the new last run.
TEST_F(DispatcherTest, ALastRunInTheFutureHoldsNothingBack) {
    settings("AnzSync=3\n", "Wartezeit=2\nWartezeitE=2\n");
    // The cast drops the time of day, so this is the coming midnight. AufrufS adds 3600 seconds,
    // which puts the last run at 01:00 tomorrow, over 8 hours after the clock's 16:36:33.
    const int64_t tomorrow = static_cast<int64_t>(clock.now()) + 1;
    TVergleichThread& pair =
        pairs(1, "Art=2\nAufrufT=" + std::to_string(tomorrow) + "\nAufrufS=3600\n").Paare.front();
    // Makes sure that the two keys were read as a future time before anything is concluded from
    // the start.
    ASSERT_GT(pair.Letzte, clock.now());
    core.Auftraganhaengen(&pair, false);
    EXPECT_EQ(running(), 1);
    finishRuns();
    EXPECT_EQ(count("(1)Liste: Letzte Ausführung liegt in der Zukunft (" +
                    systemDateTime(tomorrow + 3600 / 86400.0) +
                    "), Wartezeit gilt als erreicht: " + dir / "von1" + " - " + dir / "nach1"),
              1);
    EXPECT_EQ(count("(6)Liste:      Wartezeit für Ausführung nicht erreicht"), 0);
    EXPECT_LE(pair.Letzte, clock.now());
}

TEST_F(DispatcherTest, RequestsDuringTheStartPhaseWait) {
    settings("AnzSync=2\n");
    // Begins the start phase, in which requests are queued but not started.
    core.FormCreate(false);
    pairs(3);
    ASSERT_TRUE(core.inStartPhase());
    core.SyncNowAllClick();
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(core.queue().size(), 3u);
    // The end of the phase starts the waiting pairs by itself, without a new request, and within
    // the limit: two of the three.
    endStartPhase();
    EXPECT_EQ(running(), 2);
    finishRuns();
    EXPECT_TRUE(core.queue().empty());
}

TEST_F(DispatcherTest, AQueueOfTimedEntriesOnlyStartsNothing) {
    load(jobFile("zeit.kvd",
                 "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nZeiten=1\n[Zeit V1 Z1]\n"));
    core.AuftraegePruefen();
    EXPECT_EQ(running(), 0);
    // The queue is not empty here; an empty one logs "Es gibt keine Aufträge" instead.
    EXPECT_TRUE(logged("(9)Liste: Alle aktuellen Auftäge abgearbeitet (oder laufen gerade)"));
}

TEST_F(DispatcherTest, TheRunGetsThePolicyAndTheMessageSettings) {
    struct Case {
        const char* name;
        std::string data;
        bool sourceMissing;
        // How many message boxes the run may add.
        size_t boxes;
    };
    const Case cases[] = {
        {"missing folder, warnings shown", "", true, 1},
        {"missing folder, warnings suppressed", "Warnungen=1\n", true, 0},
        {"copy error, errors shown", "", false, 1},
        {"copy error, errors suppressed", "Fehler=1\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeAllJobFiles();
        settings(c.data);
        TVorgangsliste& file = pairs(1, "Art=2\nDoppelt=2\n");
        // The source file is there in every case and goes with its folder where the source is to
        // be missing. Without nach1 the copy fails in the cases that keep the source.
        writeFile(dir / "von1/f", "x");
        if (c.sourceMissing) std::filesystem::remove_all(dir / "von1");
        std::filesystem::remove_all(dir / "nach1");
        // Boxes pile up over the cases, so the difference is what counts.
        const size_t before = dialogs.shown().size();
        core.Auftraganhaengen(&file.Paare.front(), true);
        finishRuns();
        EXPECT_EQ(dialogs.shown().size(), before + c.boxes);
        if (!c.sourceMissing) {
            // NrThread still holds the number of the run that just ended, as no other has started
            // since.
            EXPECT_TRUE(logged("(6)Vergl[" + std::to_string(NrThread.load()) +
                               "]: Optionen:  Herkunft auf Ziel (Herkunft oder Ziel neuer)"));
        }
    }
}

// The file's switches suppress; the settings and the run say whether to show; the run's
// bits 8 and 16 suppress again.
TEST_F(DispatcherTest, TheSuppressSwitchesOfTheFileAreTheRunsShowSwitchesTurnedOff) {
    const struct {
        const char* data;
        bool warnungZeigen;
        bool fehlerZeigen;
        int bits;
    } cases[] = {
        {"", true, true, 0},
        {"Warnungen=1\n", false, true, 8},
        {"Fehler=1\n", true, false, 16},
        {"Warnungen=1\nFehler=1\n", false, false, 24},
    };
    // No run is needed: the parameters are worked out directly from this pair and the settings
    // read. Doppelt gives W2 its base of 2, so Warnungen=1 makes it 10, Fehler=1 makes it 18 and
    // both make it 26.
    TVergleichThread pair;
    pair.Doppelt = 2;
    for (const auto& c : cases) {
        settings(c.data);
        EXPECT_EQ(core.settings().WarnungZeigen, c.warnungZeigen) << c.data;
        EXPECT_EQ(core.settings().FehlerZeigen, c.fehlerZeigen) << c.data;
        EXPECT_EQ(pairRunParams(pair, core.settings()).W2, 2 + c.bits) << c.data;
    }
}

TEST_F(DispatcherTest, SettingsThatCannotBeReadRunNoPair) {
    // Policy 2 (never delete) in a file the reader cannot parse must not become policy 1.
    settings("AnzSync=5\n");
    TVorgangsliste& file = pairs(2);
    // A file that only the target has, which is what a run with the wrong policy could delete.
    writeFile(dir / "nach1/weg", "x");
    // FF FE marks UTF-16 with the low byte first, so each of the ASCII characters below is
    // followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[Data]\r\nLoeschen=2\r\n")) utf16 += std::string{c, '\0'};
    writeFile(dir / "Main.sda", utf16);
    core.IniLesen();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, "error");
    EXPECT_EQ(dialogs.shown()[0].title, "Tandrel - Einstellungen");
    EXPECT_NE(dialogs.shown()[0].text.find(dir / "Main.sda"), std::string::npos);
    EXPECT_NE(dialogs.shown()[0].text.find("UTF-16"), std::string::npos);
    EXPECT_EQ(logLines("Haupt: Kann Datei nicht lesen: " + dir / "Main.sda").size(), 1u);

    core.SyncNowAllClick();
    // Forcing a request skips the wait time but not this refusal.
    core.Auftraganhaengen(&file.Paare.front(), true);
    EXPECT_EQ(running(), 0);
    EXPECT_TRUE(core.queue().empty());
    // Two lines for the first pair: one from the request for all pairs, one from its own.
    EXPECT_EQ(count("(1)Liste: Auftrag nicht ausgeführt, Einstellungen nicht lesbar: " +
                    dir / "von1" + " - " + dir / "nach1"),
              2);
    EXPECT_EQ(display.statusText[0], "Auftrag nicht ausgeführt: Einstellungen nicht lesbar");
    EXPECT_TRUE(fileExists(dir / "nach1/weg"));

    // Readable again (here in UTF-8 with CR alone): the pairs run.
    writeFile(dir / "Main.sda", "[Data]\rLoeschen=2\rAnzSync=5\r");
    core.IniLesen();
    // An empty error text means that the settings were read, and this lifts the refusal.
    EXPECT_EQ(core.settingsError(), "");
    core.SyncNowAllClick();
    EXPECT_EQ(running(), 2);
    finishRuns();
}

TEST_F(DispatcherTest, TheSinglePairButtonIsOnlyForAPairThatIsNotRunning) {
    TVorgangsliste& file = pairs(2);
    struct Case {
        int row;
        bool enabled;
    };
    // Rows count from 1. With two pairs, 0 and 3 lie just outside, where there is no pair to
    // start.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}}) {
        // Set to the opposite first, so the check passes only if the call really wrote the value.
        display.syncNowAuftrag = !c.enabled;
        core.AnzeigeSelectCell(c.row);
        EXPECT_EQ(display.syncNowAuftrag, c.enabled) << c.row;
    }
    core.Auftraganhaengen(&file.Paare.front(), true);
    core.AnzeigeSelectCell(1);
    EXPECT_FALSE(display.syncNowAuftrag);
    finishRuns();
    // Judges the row selected before again, without a new selection.
    core.SyncAllow();
    EXPECT_TRUE(display.syncNowAuftrag);
}

// The job file of a running pair is removed: its run is stopped and its end is unknown.
TEST_F(DispatcherTest, AnEndThatMatchesNoEntryIsUnknown) {
    TVorgangsliste& file = pairs(1);
    // Copied now because file refers to what the removal below takes away; nothing may use that
    // reference afterwards.
    const std::string path = file.Datei;
    core.Auftraganhaengen(&file.Paare.front(), true);
    core.VorgangLoeschenClick(1);
    finishRuns();
    EXPECT_TRUE(logged("(9)Liste:  Unbekanntes Threadende empfangen"));
    // An unknown end still gives its place back; otherwise the count would stay at 1 and use up
    // part of the limit.
    EXPECT_EQ(core.runningCount(), 0);
    // The default of 0 comes back if the key or the file is missing, so the stopped run has left
    // no last-run time there.
    EXPECT_EQ(IniFile(path).readInteger("Vorgang 1", "AufrufT", 0), 0);
}

}  // namespace
}  // namespace tandrel
