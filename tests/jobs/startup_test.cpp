/*
 * Checks how the program starts, how job files are opened, shown and removed, and how the list of
 * start files is saved. FormCreate reads Main.sda, loads the job files named there and, in boot
 * mode, queues the boot requests; ten calls of Timer1Timer then end the start phase and start what
 * is queued. Tests of that path write Main.sda first and build a core of their own, so that
 * FormCreate finds the settings of the case. The others work on the core of the fixture.
 */
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/fakes/corefixture.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::ElementsAre;

class StartupTest : public CoreFixture {
protected:
    // Nine o'clock is part of the test data: the time point with Stunde=9 is due at this moment,
    // while one with Stunde=10 stays waiting in the queue.
    StartupTest() { clock.set(encodeDateTime(2026, 12, 14, 9, 0, 0)); }

    // A job file with a boot pair and a pair without triggers, over real folders.
    std::string bootJob(const std::string& name) {
        // The folders carry the name of the job file, so that two jobs made in one test do not
        // share a pair of folders.
        return simpleJob(name,
                         {{dir / (name + "-von1"), dir / (name + "-nach1")},
                          {dir / (name + "-von2"), dir / (name + "-nach2")}},
                         "Art=2\nBooten=1\n");
    }
    // A negative anzahl writes the true number of paths; another value makes the count disagree
    // with the keys, as {a} with 2, which gives Anzahl=2 and a single "Vorgang 1 Datei". The text
    // in more goes in ahead of [Start], so it has to bring its own section heading unless its keys
    // belong to [Allgemein].
    void startFiles(const std::vector<std::string>& paths, int anzahl = -1,
                    const std::string& more = "") {
        std::string text = "[Allgemein]\nLLev=9\n" + more +
                           "[Start]\nAnzahl=" + std::to_string(anzahl < 0 ? paths.size() : anzahl) +
                           "\n";
        for (size_t i = 0; i < paths.size(); ++i)
            text += "Vorgang " + std::to_string(i + 1) + " Datei=" + paths[i] + "\n";
        writeFile(dir / "Main.sda", text);
    }
    // Looks at the core of the fixture. Tests that build a core of their own collect the names
    // themselves.
    std::vector<std::string> loaded() const {
        std::vector<std::string> names;
        for (const TVorgangsliste& f : core.jobFiles())
            names.push_back(std::filesystem::path(f.Datei).filename().string());
        return names;
    }
    void tickStartPhase() {
        for (int i = 0; i < 10; ++i) core.Timer1Timer();
    }
};

// The comparison respects case and looks at the first argument: {"x", "Boot"} is no boot start,
// and an empty list is none either.
TEST_F(StartupTest, BootModeOnlyForTheExactArgument) {
    struct Case {
        std::vector<std::string> arguments;
        bool boot;
    };
    const Case cases[] = {{{"Boot"}, true},
                          {{"boot"}, false},
                          {{"BOOT"}, false},
                          {{}, false},
                          {{"x", "Boot"}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isBootStart(c.arguments), c.boot) << ::testing::PrintToString(c.arguments);
}

// Requests are queued when both the argument and the Boot setting allow it. Just then the main
// window is parked and the window state is 2; in the other two cases the files are loaded all the
// same and the window is left as it is.
TEST_F(StartupTest, FormCreateLoadsTheStartFilesAndQueuesBootPairsOnlyInBootMode) {
    struct Case {
        const char* name;
        bool bootArgument;
        bool bootOK;
        size_t queued;
    };
    const Case cases[] = {{"boot mode", true, true, 2},
                          {"boot runs switched off", true, false, 0},
                          {"no boot argument", false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string job = bootJob("boot.kvd");
        startFiles(
            {job}, -1,
            std::string("[Hauptprogramm]\nBoot=") + (c.bootOK ? "1" : "0") + "\nBootZeit=7\n");
        // Built after Main.sda is written for this case, because FormCreate below reads it.
        TandrelCore fresh(context);
        // Leaves out what was shown before FormCreate, as the calls are compared one by one below.
        display.calls.clear();
        fresh.FormCreate(c.bootArgument);
        EXPECT_TRUE(fresh.inStartPhase());
        ASSERT_EQ(fresh.jobFiles().size(), 1u);
        EXPECT_EQ(fresh.queue().size(), c.queued);
        EXPECT_EQ(running(), 0);  // nothing starts during the start phase
        EXPECT_EQ(fresh.windowState(), c.queued ? 2 : 0);
        EXPECT_EQ(std::count(display.calls.begin(), display.calls.end(), "parkMainWindow"),
                  c.queued ? 1 : 0);
        // BootZeit=7 gives ticks of 700 ms, so the ten ticks of the start phase take 7 seconds.
        EXPECT_EQ(timer1.interval(), 700);
        EXPECT_TRUE(timer1.enabled());
        // Picks the calls for the start screen out of all display calls, by the prefixes "action"
        // and "position".
        std::vector<std::string> screen;
        for (const std::string& call : display.calls)
            if (call.rfind("action", 0) == 0 || call.rfind("position", 0) == 0)
                screen.push_back(call);
        // Without boot requests the step that leads to position 30 is left out and the bar goes
        // from 20 to 40, so both ways reach 50 before the waiting begins.
        if (c.queued) {
            EXPECT_THAT(screen, ElementsAre("action Grundeinstellungen laden", "position 10",
                                            "action Startdateien laden", "position 20",
                                            "action Startvorgänge laden", "position 30",
                                            "action Bootvorgänge vorbereitet", "position 40",
                                            "action Startphase abwarten", "position 50"));
            EXPECT_TRUE(logged("(8)Haupt:  Bootup Aufträge gesetzt"));
        } else {
            EXPECT_THAT(screen,
                        ElementsAre("action Grundeinstellungen laden", "position 10",
                                    "action Startdateien laden", "position 20", "position 40",
                                    "action Startphase abwarten", "position 50"));
        }
        EXPECT_TRUE(logged("(9)Haupt: InI wird geladen"));
        EXPECT_TRUE(logged("(9)Haupt:  FormCreate erledigt"));
        EXPECT_TRUE(logged("(8)Haupt:  StartFiles geladen"));
    }
}

// FormCreate leaves the bar at 50 and each tick adds 5: 55 after the first, 95 after the ninth,
// 100 after the tenth. The tenth also stops the timer, closes the start screen and starts both
// requests. The loop at the end lets the runs finish while the core they belong to still exists.
TEST_F(StartupTest, TheStartPhaseEndsAfterTenTicksAndStartsTheBootPairs) {
    startFiles({bootJob("boot.kvd")}, -1, "[Data]\nAnzSync=5\n");
    TandrelCore fresh(context);
    fresh.FormCreate(true);
    for (int tick = 1; tick < 10; ++tick) {
        fresh.Timer1Timer();
        EXPECT_TRUE(fresh.inStartPhase());
        EXPECT_TRUE(timer1.enabled());
        EXPECT_EQ(display.startPosition, 50 + 5 * tick);
    }
    fresh.Timer1Timer();
    EXPECT_FALSE(fresh.inStartPhase());
    EXPECT_FALSE(timer1.enabled());
    EXPECT_EQ(std::count(display.calls.begin(), display.calls.end(), "closeStartScreen"), 1);
    EXPECT_EQ(fresh.runningCount(), 2);
    EXPECT_TRUE(logged("(8)Haupt:  Bootup Aufträge gestartet"));
    fresh.Timer1Timer();  // a late tick changes nothing
    EXPECT_EQ(display.startPosition, 100);
    while (fresh.runningCount() > 0) mainThread.waitAndRun(std::chrono::milliseconds(50));
}

// The start phase holds back boot requests, but a time point that falls due starts the whole
// queue, not just its own pair. The phase itself goes on, since the ticks of Timer1Timer are what
// end it.
TEST_F(StartupTest, ATimePointDueDuringTheStartPhaseStartsTheBootPairsToo) {
    std::filesystem::create_directories(dir / "v1");
    std::filesystem::create_directories(dir / "v2");
    const std::string job = jobFile(
        "zeit.kvd", "[Allgemein]\nAnzahl=2\nVersion=2\n[Vorgang 1]\nHerkunft=" + dir / "v1" +
                        "\nZiel=" + dir / "n1" + "\nArt=2\nBooten=1\n[Vorgang 2]\nHerkunft=" +
                        dir / "v2" + "\nZiel=" + dir / "n2" +
                        "\nArt=2\nBooten=1\nZeiten=1\n[Zeit V2 Z1]\nTag=127\nStunde=9\n");
    startFiles({job}, -1, "[Data]\nAnzSync=5\n");
    TandrelCore fresh(context);
    fresh.FormCreate(true);
    EXPECT_EQ(fresh.queue().size(), 3u);  // two boot requests and the timed entry
    // The clock stands at 9:00 and the time point is set for hour 9, so this call finds it due and
    // turns it into a request. That makes three requests for two pairs, and the pair named twice
    // can run just once at a time.
    fresh.VorgangsTimerTimer();
    EXPECT_TRUE(logged("(8)Liste:     Da wurde was gefunden."));
    EXPECT_TRUE(fresh.inStartPhase());
    EXPECT_EQ(fresh.runningCount(), 2);  // the pairs run; the time request waits for its pair
    while (fresh.runningCount() > 0) mainThread.waitAndRun(std::chrono::milliseconds(50));
}

TEST_F(StartupTest, StartFilesThatDoNotExistAreSkipped) {
    const std::string a = bootJob("a.kvd");
    const std::string c = bootJob("c.kvd");
    // A folder with the name of a job file passes the test for existence, so it gets into the
    // list, but there are no pairs to read from it.
    std::filesystem::create_directories(dir / "ordner.kvd");
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        int anzahl;
        std::vector<std::string> loaded;
    };
    // Skipped entries do not end the loading: with b.kvd missing, c.kvd behind it is still loaded.
    // The same path listed twice is loaded twice.
    const Case cases[] = {
        {"middle one missing", {a, dir / "b.kvd", c}, -1, {"a.kvd", "c.kvd"}},
        {"count beyond the keys", {a}, 2, {"a.kvd"}},
        {"the same file twice", {a, a}, -1, {"a.kvd", "a.kvd"}},
        {"a folder is listed without pairs", {dir / "ordner.kvd", c}, -1, {"ordner.kvd", "c.kvd"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        startFiles(cs.paths, cs.anzahl);
        TandrelCore fresh(context);
        fresh.FormCreate(false);
        std::vector<std::string> names;
        for (const TVorgangsliste& f : fresh.jobFiles())
            names.push_back(std::filesystem::path(f.Datei).filename().string());
        EXPECT_EQ(names, cs.loaded);
    }
}

TEST_F(StartupTest, OpeningAJobFile) {
    const std::string a = bootJob("a.kvd");
    // The fake dialog hands out these paths in turn; the third call finds none left, which counts
    // as cancelled.
    dialogs.chosenFiles = {a, dir / "fehlt.kvd"};
    core.FileOpen();
    core.FileOpen();  // a path that does not exist is ignored
    core.FileOpen();  // cancelled
    EXPECT_EQ(loaded(), (std::vector<std::string>{"a.kvd"}));
    // One change for three calls: neither the missing path nor the cancelled dialog tells the
    // display anything.
    EXPECT_EQ(std::count(display.calls.begin(), display.calls.end(), "jobFilesChanged"), 1);
    EXPECT_EQ(core.shownJobFile(), &core.jobFiles().front());
    EXPECT_TRUE(dialogs.shown().size() == 3u && dialogs.shown()[0].kind == "open");
}

TEST_F(StartupTest, RemovingAJobFileTakesItsEntriesOutOfTheQueue) {
    const std::string timed = "Art=2\nZeiten=1\n[Zeit V1 Z1]\nTag=127\nStunde=10\n";
    TVorgangsliste& first = load(simpleJob("erste.kvd", {{dir / "v1", dir / "n1"}}, timed));
    load(simpleJob("zweite.kvd", {{dir / "v2", dir / "n2"}, {dir / "v3", dir / "n3"}}, timed));
    keepRequestsQueued();
    core.SyncNowAllClick();
    ASSERT_EQ(core.queue().size(), 5u);
    std::vector<const TVergleichThread*> othersBefore;
    // Collected before the removal, while first still refers to a loaded file. The pointers are
    // compared afterwards, so the entries left must belong to the same pair objects and stand in
    // the same order.
    for (const TAusfuehrliste& e : core.queue())
        if (e.Vergleich->Vorgang != &first) othersBefore.push_back(e.Vergleich);

    // Row 0 is the heading, so row 1 is the first job file.
    core.VorgangLoeschenClick(1);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"zweite.kvd"}));
    std::vector<const TVergleichThread*> othersAfter;
    for (const TAusfuehrliste& e : core.queue()) othersAfter.push_back(e.Vergleich);
    EXPECT_EQ(othersAfter, othersBefore);
    EXPECT_TRUE(logged("(4)Haupt:  Vorgang loeschen"));
    // The last two calls, in this order: the list changes first, then the form is laid out anew.
    EXPECT_THAT(std::vector<std::string>(display.calls.end() - 2, display.calls.end()),
                ElementsAre("jobFilesChanged", "FormResize"));
    EXPECT_EQ(core.shownJobFile(), &core.jobFiles().front());  // the first is shown again

    for (int row : {0, 5}) {  // the heading or an empty row: nothing
        core.VorgangLoeschenClick(row);
        EXPECT_EQ(core.jobFiles().size(), 1u);
    }
}

// Rows count from 1 below the heading. Row 0 and row 3, one past the two files, select nothing,
// and the display is told about that as well. The rows are taken out of order so that each step
// has to change what was shown before.
TEST_F(StartupTest, SelectingAJobFileShowsItsPairs) {
    load(simpleJob("erste.kvd", {{dir / "v1", dir / "n1"}}));
    TVorgangsliste& second = load(simpleJob("zweite.kvd", {{dir / "v2", dir / "n2"}}));
    struct Case {
        int row;
        const TVorgangsliste* shown;
    };
    for (const Case c : {Case{2, &second}, Case{0, nullptr}, Case{1, &core.jobFiles().front()},
                         Case{3, nullptr}}) {
        display.calls.clear();
        core.VorgaengeSelectCell(c.row);
        EXPECT_EQ(core.shownJobFile(), c.shown) << c.row;
        EXPECT_THAT(display.calls, ElementsAre("shownJobFileChanged")) << c.row;
    }
    EXPECT_TRUE(logged("(9)Haupt:  VorgaengeSelect"));
}

// The run outlives the job file it came from. When its end arrives there is no pair left to match
// it, so it is logged as unknown, the running count still drops to 0 and no run record is written.
TEST_F(StartupTest, RemovingAJobFileWhosePairRunsMakesItsEndUnknown) {
    TVorgangsliste& file = load(simpleJob("lauf.kvd", {{dir / "v1", dir / "n1"}}));
    writeFile(dir / "v1/f", "x");
    core.SyncNowAllClick();
    ASSERT_EQ(core.runningCount(), 1);
    // Copied now, because file is a reference into the list and is gone after the removal.
    const std::string path = file.Datei;
    const std::string before = readFile(path);
    core.VorgangLoeschenClick(1);
    finishRuns();
    EXPECT_TRUE(logged("(9)Liste:  Unbekanntes Threadende empfangen"));
    EXPECT_EQ(readFile(path), before);  // nothing written back
    EXPECT_EQ(core.runningCount(), 0);
}

TEST_F(StartupTest, SavingTheStartFiles) {
    EXPECT_TRUE(core.FileSave());
    IniFile none(dir / "Main.sda");
    // With no job file loaded the section holds the count and nothing else.
    EXPECT_EQ(none.keys("Start"), (std::vector<std::string>{"Anzahl"}));
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(none.readInteger("Start", "Anzahl", -1), 0);

    const std::string a = bootJob("a.kvd");
    core.openJobFile(a);
    // Opened twice on purpose: saving keeps both entries under numbers of their own, counted from
    // 1.
    core.openJobFile(a);
    EXPECT_TRUE(core.FileSave());
    const IniFile twice(dir / "Main.sda");
    EXPECT_EQ(twice.readInteger("Start", "Anzahl", 0), 2);
    EXPECT_EQ(twice.readString("Start", "Vorgang 1 Datei", ""), a);
    EXPECT_EQ(twice.readString("Start", "Vorgang 2 Datei", ""), a);
    EXPECT_TRUE(logged("(4)Haupt:  Startvorgänge speichern"));
}

TEST_F(StartupTest, StartFilesThatCannotBeSavedAreReported) {
    core.openJobFile(bootJob("a.kvd"));
    // Write protection makes the save fail after the job file is loaded.
    chmod((dir / "Main.sda").c_str(), 0444);
    const std::string before = readFile(dir / "Main.sda");
    EXPECT_FALSE(core.FileSave());
    // A save that fails must leave the old start list as it was, whole and unchanged.
    EXPECT_EQ(readFile(dir / "Main.sda"), before);
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Fehler");
    // The message has to name the file, so that the user knows which one could not be written.
    EXPECT_NE(shown[0].text.find(dir / "Main.sda"), std::string::npos);
}

}  // namespace
}  // namespace tandrel
