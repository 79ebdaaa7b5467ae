/*
 * Runs whole comparisons of a source folder (von) and a target folder (nach) through EngineFixture
 * and checks what they leave on disk, in the log, in the progress display and in the dialogs. A
 * test typically takes params(), changes the settings it is about, calls run() and then looks at
 * the RunResult, at tree() and at the logged lines. Runs within one test share folders, log and
 * dialog list, so several loops rebuild their folders or compare with a count or snapshot taken
 * before the run. Time is steered too: letzte is the moment of the last run, clock.set fixes the
 * present, and a clock.eachNow hook lets a test step in during a walk.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/vergleiche.h"
#include "support/inifile.h"
#include "tests/fakes/enginefixture.h"

namespace tandrel {
namespace {

using test::EngineFixture;
using test::RunParams;
using test::RunResult;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using Tree = std::map<std::string, std::string>;

// Adds nothing to EngineFixture and only gives the suite its name. GoogleTest builds a new fixture
// object for each TEST_F, and the log lines expected below rely on the first run of a test having
// number 1.
class RunTest : public EngineFixture {};

TEST_F(RunTest, VersionText) {
    EXPECT_EQ(version2(), "1.1.6.2");
}

// w2 packs three settings: the low three bits are Doppelt, the bit worth 8 turns WarnungZeigen off
// and the bit worth 16 turns FehlerZeigen off. So 8 + 3 = 11 gives Doppelt 3 with only the
// warnings off, and 24 + 7 = 31 gives Doppelt 7 with both off.
TEST_F(RunTest, CreateTakesItsParametersAndNumbersTheRuns) {
    struct Case {
        int8_t w2;
        int8_t doppelt;
        bool warnung;
        bool fehler;
    };
    const Case cases[] = {{0, 0, true, true},
                          {5, 5, true, true},
                          {8 + 3, 3, false, true},
                          {16 + 1, 1, true, false},
                          {24 + 7, 7, false, false}};
    // The counter goes on from run to run within a test, so the five cases expect AktThread 1 to 5
    // in this order.
    int32_t expectedNumber = 1;
    for (const Case& c : cases) {
        RunParams p = params();
        p.w2 = c.w2;
        p.art = 9;  // no folder checks and no walk
        p.loeVerz = "/sicher";
        const RunResult r = run(p);
        EXPECT_EQ(r.AktThread, expectedNumber++);
        // An int8_t is streamed as a character, so the cast is needed to see the number of the
        // failing case.
        EXPECT_EQ(r.Doppelt, c.doppelt) << int(c.w2);
        EXPECT_EQ(r.WarnungZeigen, c.warnung) << int(c.w2);
        EXPECT_EQ(r.FehlerZeigen, c.fehler) << int(c.w2);
        EXPECT_EQ(r.LVerz, "/sicher/");
        EXPECT_EQ(r.VonDir, dir / "von");  // one trailing "/" dropped
        EXPECT_EQ(r.NachDir, dir / "nach");
    }
}

// A slash is added only where one is missing. The empty setting must not gain one, since "/" would
// name the root of the file system instead of no backup folder.
TEST_F(RunTest, BackupFolderSettingKeepsItsSlashAndAnEmptyOneStaysEmpty) {
    RunParams p = params();
    p.art = 9;
    for (const auto& [given, expected] : std::vector<std::pair<std::string, std::string>>{
             {"/bak/", "/bak/"}, {"/bak", "/bak/"}, {"", ""}}) {
        p.loeVerz = given;
        EXPECT_EQ(run(p).LVerz, expected) << given;
    }
}

TEST_F(RunTest, ARunOfEmptyFoldersWritesItsPhasesAndEndsOnTheMainThread) {
    const RunResult r = run(params());
    EXPECT_TRUE(r.onMainThread);
    EXPECT_FALSE(r.Abbrecher);
    EXPECT_EQ(r.FileSumme, 0);
    EXPECT_EQ(display.shown, 1);
    EXPECT_EQ(display.closed, 1);
    const std::string v = "Vergl[1]: ";
    // ElementsAre wants exactly these lines in exactly this order, so a log line that is added,
    // moved or reworded breaks this test. In the entries with a path, "/" binds tighter than "+",
    // so dir / "von" is joined first and then appended to the text.
    EXPECT_THAT(
        runLines(),
        ElementsAre("(6)" + v + "*********** Startet Rekursion: ************",
                    "(6)" + v + "Herkunft: " + dir / "von", "(6)" + v + "Ziel:     " + dir / "nach",
                    "(6)" + v + "Optionen:  Abgleich, kopieren neuerer Dateien",
                    "(6)" + v + "Threating: AUS", "(6)" + v + "Löschen:   Art:1 Verz:",
                    "(9)" + v + "... und show.", "(9)" + v + "... und los.",
                    "(6)" + v + "**** Verzeichnis: ", "(6)" + v + "**** Verzeichnis fertig: /",
                    "(9)" + v + "***********    Beendet    ***********"));
    // The progress object can still be asked after the run has ended and the window was closed; it
    // then holds the last state, here the top level "/".
    const ProgressView view = display.kopie()->view();
    EXPECT_EQ(view.VonDir, dir / "von");
    EXPECT_EQ(view.AktVerz, "/");
    EXPECT_TRUE(view.UV);
}

// Two-way (1) needs both folders to exist, while one-way (2) and archive (3) look only for the
// source. A target must still be an absolute path for those two kinds, and the kind itself is
// judged before the folders are.
TEST_F(RunTest, FolderChecksByKind) {
    struct Case {
        const char* name;
        int8_t art;
        std::string von;
        std::string nach;
        int8_t w2;
        std::string problem;  // empty: the run starts
    };
    const std::string missing = dir / "fehlt";
    const std::string aFile = dir / "datei";
    file(aFile, "x");
    // The order matters. The one-way case with a missing target does run, and the two cases after
    // it use the same path as a source that does not exist, so that run must not create its target
    // while the source is empty.
    const Case cases[] = {
        {"two-way, target missing", 1, von(), missing, 0, missing + " Verzeichnis nicht gefunden"},
        {"two-way, both missing: the source is named", 1, missing + "1", missing + "2", 0,
         missing + "1 Verzeichnis nicht gefunden"},
        {"two-way, no message when warnings are off", 1, von(), missing, 8,
         missing + " Verzeichnis nicht gefunden"},
        {"two-way, a file in place of the target", 1, von(), aFile, 0,
         aFile + " Verzeichnis nicht gefunden"},
        {"one-way, only the source is checked", 2, von(), missing, 0, ""},
        {"one-way, source missing", 2, missing, nach(), 0, missing + " Verzeichnis nicht gefunden"},
        {"archive, source missing", 3, missing, nach(), 0, missing + " Verzeichnis nicht gefunden"},
        {"empty target is refused", 2, von(), "", 0, "Ziel \"\" ist kein absoluter Pfad"},
        {"relative target is refused", 3, von(), "nach", 0,
         "Ziel \"nach\" ist kein absoluter Pfad"},
        {"relative source is refused", 1, "von", nach(), 0,
         "Herkunft \"von\" ist kein absoluter Pfad"},
        {"both empty: the source is named", 1, "", "", 0, "Herkunft \"\" ist kein absoluter Pfad"},
        {"an unknown kind is refused", 7, von(), nach(), 0, "Unbekannte Art 7"},
        {"a missing kind is refused before its folders", 0, "", "", 0, "Unbekannte Art 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog list and the display counter grow over all cases, so each case is measured
        // against the values from just before its run.
        const size_t before = dialogs.shown().size();
        RunParams p = params();
        p.art = c.art;
        p.von = c.von;
        p.nach = c.nach;
        p.w2 = c.w2;
        const int shownBefore = display.shown;
        const RunResult r = run(p);
        const auto boxes = dialogs.shown();
        if (c.problem.empty()) {
            EXPECT_FALSE(r.Abbrecher);
            EXPECT_EQ(display.shown, shownBefore + 1);
            EXPECT_EQ(boxes.size(), before);
            continue;
        }
        EXPECT_TRUE(r.Abbrecher);
        EXPECT_EQ(r.FileSumme, 0);
        EXPECT_EQ(display.shown, shownBefore);  // the window is never shown
        EXPECT_TRUE(logged("(1)Vergl[" + std::to_string(r.AktThread) + "]: " + c.problem));
        // The bit worth 8 silences only the dialog. The log line checked above is expected either
        // way.
        if (c.w2 & 8) {
            EXPECT_EQ(boxes.size(), before);
        } else {
            // The assertion has to stop the test here: back() on an empty list is undefined, and
            // on a list that did not grow it would show the box of an earlier case.
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back().kind, "error");
            EXPECT_EQ(boxes.back().title, "Fehler");
            EXPECT_EQ(boxes.back().text, "Kann Vorgang nicht durchführen,\r" + c.problem);
        }
    }
    // The first case is refused and has number 1, so the line that opens a walk must not be there
    // under that number.
    EXPECT_THAT(runLines(), Not(Contains("(6)Vergl[1]: **** Verzeichnis: ")));
}

// However a root is spelled, the whole file system and the program folder are refused before
// anything is created or written. Runs that would get past the checks are kept harmless: no
// subfolders, and an empty other side, so that the file system's root is only ever read.
TEST_F(RunTest, TheFileSystemRootAndTheProgramFolderAreRefusedInEverySpelling) {
    struct Case {
        const char* name;
        int8_t art;
        std::string von;
        std::string nach;
        std::string problem;
        std::string loeVerz = "";
    };
    file(von("a.txt"), "A");
    folder(dir / "leer");
    symlink("/", (dir / "wurzel").c_str());
    // Leads from inside the program folder back to itself, so the folder can be named by a path
    // whose text differs from dir.path().
    symlink(dir.path().c_str(), (dir / "heim").c_str());
    // From the program folder up to the root, one ".." for each level.
    std::string upToRoot = dir.path();
    // Counts the slashes after the leading one. With "/tmp/x/" the rest "tmp/x/" holds two, which
    // gives "/tmp/x/../../". The path has to end in a slash, or the last level would be missed.
    for (char c : dir.path().substr(1))
        if (c == '/') upToRoot += "../";
    const std::string programDotted = "/." + dir.path();  // "/./tmp/..../"
    const std::string leer = dir / "leer";
    // The expected message quotes the path as it was given, less its trailing slashes and with
    // dots and links kept: "//" is reported as "/", "/./" as "/." and "heim//" as "heim". The
    // refusal itself depends on the folder behind the spelling. Cases that don't give loeVerz get
    // the empty default from the struct.
    const Case cases[] = {
        {"source /", 2, "/", nach(), "Herkunft \"/\" ist das Wurzelverzeichnis"},
        {"source //", 2, "//", nach(), "Herkunft \"/\" ist das Wurzelverzeichnis"},
        {"source ///", 2, "///", nach(), "Herkunft \"/\" ist das Wurzelverzeichnis"},
        {"source /./", 2, "/./", nach(), "Herkunft \"/.\" ist das Wurzelverzeichnis"},
        {"source up to the root", 2, upToRoot, nach(),
         "Herkunft \"" + upToRoot.substr(0, upToRoot.size() - 1) + "\" ist das Wurzelverzeichnis"},
        {"source a link to /, with a trailing slash", 2, dir / "wurzel/", nach(),
         "Herkunft \"" + dir / "wurzel" + "\" ist das Wurzelverzeichnis"},
        {"one-way target //", 2, leer, "//", "Ziel \"/\" ist das Wurzelverzeichnis"},
        {"two-way target /./", 1, leer, "/./", "Ziel \"/.\" ist das Wurzelverzeichnis"},
        {"two-way target up to the root", 1, leer, upToRoot + ".",
         "Ziel \"" + upToRoot + ".\" ist das Wurzelverzeichnis"},
        {"one-way target a link to /", 2, leer, dir / "wurzel",
         "Ziel \"" + dir / "wurzel" + "\" ist das Wurzelverzeichnis"},
        {"source the program folder, /./ and a trailing slash", 2, programDotted, nach(),
         "Herkunft \"" + programDotted.substr(0, programDotted.size() - 1) +
             "\" ist der Programmordner"},
        {"archive target the program folder through ..", 3, von(), dir / "von/..",
         "Ziel \"" + dir / "von/.." + "\" ist der Programmordner"},
        {"two-way target a link to the program folder", 1, leer, dir / "heim//",
         "Ziel \"" + dir / "heim" + "\" ist der Programmordner"},
        {"backup folder //", 1, leer, nach(),
         "Sicherungsverzeichnis \"/\" ist das Wurzelverzeichnis", "//"},
        {"backup folder a link to the program folder", 1, leer, nach(),
         "Sicherungsverzeichnis \"" + dir / "heim" + "\" ist der Programmordner", dir / "heim/"},
    };
    // Each refused run writes its reason to Main.log, so that file has to be left out before two
    // states of the program folder can be compared.
    const auto withoutLog = [&] {
        Tree all = tree(dir.path());
        all.erase("Main.log");
        return all;
    };
    // Taken once, before the first run, so a change made by any case also shows in the cases after
    // it.
    const Tree before = withoutLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunParams p = params();
        p.art = c.art;
        p.von = c.von;
        p.nach = c.nach;
        p.uv = false;
        p.loeArt = 3;
        p.loeVerz = c.loeVerz;
        p.memory = RunParams::Memory::None;
        const int shown = display.shown;
        const RunResult r = run(p);
        EXPECT_TRUE(r.Abbrecher);
        EXPECT_TRUE(logged(lineOf(r, 1, c.problem)));
        EXPECT_FALSE(logged(lineOf(r, 6, "**** Verzeichnis: ")));
        EXPECT_EQ(display.shown, shown);
        EXPECT_EQ(dialogs.shown().back().text, "Kann Vorgang nicht durchführen,\r" + c.problem);
        EXPECT_EQ(withoutLog(), before);
    }
}

// The same folders spelled with doubled slashes, "." and ".." run as the plain ones, on the
// folders the kernel takes them for: "link/.." is the parent of the link's target. A root that
// only holds the program folder is fine.
TEST_F(RunTest, OddlySpelledRootsRunOnTheFoldersTheyName) {
    struct Case {
        const char* name;
        std::string von;
        std::string nach;
        std::string programFolder;
        std::string where;  // the folder that must receive the copy
    };
    file(von("a.txt"), "A");
    folder(dir / "tief/innen");
    // With zeiger pointing to tief/innen, the kernel takes "zeiger/.." for tief. Shortening the
    // text alone would give dir itself, which the last check of this test rules out.
    symlink((dir / "tief/innen").c_str(), (dir / "zeiger").c_str());
    const Case cases[] = {
        {"doubled slashes and dots", "/" + dir.path() + "/von//./", dir / "nach/./", dir.path(),
         dir / "nach"},
        {"a .. below the target", von(), dir / "nach/unter/../", dir.path(), dir / "nach"},
        {"a .. through a link", von(), dir / "zeiger/..", dir.path(),
         std::filesystem::canonical(dir / "tief").string()},
        {"a source holding the program folder", dir / "von", nach(), von("programm/"),
         dir / "nach"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        file(von("a.txt"), "A");
        // A copy left in tief by an earlier case could make the run find nothing to do, and
        // kopiert would not be 1. remove_all accepts a path that does not exist, so the first pass
        // needs no special case.
        std::filesystem::remove_all(dir / "tief/a.txt");
        folder(c.programFolder);
        RunParams p = params();
        p.art = 2;
        p.von = c.von;
        p.nach = c.nach;
        p.programFolder = c.programFolder;
        // The backup folder is tidied as well: "bak//./" must come out as "bak/", with exactly one
        // slash at the end.
        p.loeVerz = dir / "bak//./";
        const RunResult r = run(p);
        EXPECT_FALSE(r.Abbrecher);
        EXPECT_EQ(r.Ergebnis.kopiert, 1);
        EXPECT_EQ(r.NachDir, c.where);
        EXPECT_EQ(r.LVerz, dir / "bak/");
        EXPECT_EQ(test::readFile(c.where + "/a.txt"), "A");
        // find_last_not_of gives the last character that is not a slash, and one more makes it a
        // length. "nach/./" is thus expected in the log as "nach/.", although NachDir is plain
        // "nach".
        EXPECT_TRUE(logged(
            lineOf(r, 6, "Ziel:     " + c.nach.substr(0, c.nach.find_last_not_of('/') + 1))));
    }
    // A file here would mean that "zeiger/.." was resolved as text and the copy went to the
    // program folder.
    EXPECT_FALSE(test::fileExists(dir / "a.txt"));
}

TEST_F(RunTest, KindLabels) {
    struct Case {
        int8_t art;
        int8_t doppelt;
        std::string label;
    };
    // The label depends on the kind together with Doppelt. Pairs without a label of their own,
    // such as 2 with 5 or 3 with 2, fall back to the two-way text. So does kind 0, which is
    // refused as unknown but still has its options logged.
    const Case cases[] = {{1, 4, "Abgleich, kopieren neuerer Dateien"},
                          {2, 0, "Herkunft auf Ziel (neuere Herkunft)"},
                          {2, 1, "Herkunft auf Ziel (neueres Ziel)"},
                          {2, 2, "Herkunft auf Ziel (Herkunft oder Ziel neuer)"},
                          {2, 5, "Abgleich, kopieren neuerer Dateien"},
                          {3, 0, "Archivieren inkrementell"},
                          {3, 1, "Archivieren gesamt"},
                          {3, 2, "Abgleich, kopieren neuerer Dateien"},
                          {0, 0, "Abgleich, kopieren neuerer Dateien"}};
    for (const Case& c : cases) {
        RunParams p = params();
        p.art = c.art;
        p.w2 = c.doppelt;
        const RunResult r = run(p);
        EXPECT_TRUE(logged("(6)Vergl[" + std::to_string(r.AktThread) + "]: Optionen:  " + c.label))
            << int(c.art) << "/" << int(c.doppelt);
    }
}

// NachDir moves to the new subfolder, while the log line still names the target that was set. The
// name is built from the local start time with every part padded: 9:05:33 on 14 July 2003 becomes
// "2003_07_14 09_05_33".
TEST_F(RunTest, ArchiveRunCopiesIntoASubfolderNamedAfterItsStart) {
    clock.set(encodeDateTime(2003, 7, 14, 9, 5, 33));
    file(von("a.txt"), "A");
    RunParams p = params();
    p.art = 3;
    p.w2 = 1;
    const RunResult r = run(p);
    EXPECT_FALSE(r.Abbrecher);
    EXPECT_EQ(r.NachDir, dir / "nach/2003_07_14 09_05_33");
    EXPECT_EQ(tree(nach()),
              (Tree{{"2003_07_14 09_05_33", "<dir>"}, {"2003_07_14 09_05_33/a.txt", "A"}}));
    EXPECT_TRUE(logged("(6)Vergl[1]: Ziel:     " + dir / "nach"));
}

// Two runs in one local second (the hour that comes twice when summer time ends): the second
// archives into a folder of its own and leaves the first one's versions alone.
TEST_F(RunTest, ASecondArchiveRunInTheSameSecondGetsAFolderOfItsOwn) {
    // The clock stands still for both runs, so both ask for the same folder name and the second
    // has to take the suffix " (2)".
    clock.set(encodeDateTime(2026, 10, 25, 2, 30, 0));
    file(von("a.txt"), "first");
    RunParams p = params();
    p.art = 3;
    p.w2 = 1;
    run(p);
    file(von("a.txt"), "second");
    const RunResult r = run(p);
    EXPECT_FALSE(r.Abbrecher);
    EXPECT_EQ(r.NachDir, dir / "nach/2026_10_25 02_30_00 (2)");
    EXPECT_EQ(tree(nach()), (Tree{{"2026_10_25 02_30_00", "<dir>"},
                                  {"2026_10_25 02_30_00/a.txt", "first"},
                                  {"2026_10_25 02_30_00 (2)", "<dir>"},
                                  {"2026_10_25 02_30_00 (2)/a.txt", "second"}}));
}

// An archive target is not looked for beforehand, so the run fails only when it makes its
// subfolder. Only that one level is made: the missing parent must not be created on the way.
TEST_F(RunTest, ArchiveRunWithoutItsSubfolderDoesNotStart) {
    clock.set(encodeDateTime(2003, 7, 14, 9, 5, 33));
    file(von("a.txt"), "A");
    RunParams p = params();
    p.art = 3;
    p.nach = dir / "fehlt";
    const RunResult r = run(p);
    EXPECT_TRUE(r.Abbrecher);
    const std::string problem = dir / "fehlt/2003_07_14 09_05_33 Verzeichnis nicht angelegt";
    EXPECT_TRUE(logged("(1)Vergl[1]: " + problem));
    EXPECT_FALSE(test::fileExists(dir / "fehlt"));
}

// The last run lies after the plain files, so alt.txt is left out and only neu.txt, dated kFuture,
// counts as changed. The subfolder is new in the fresh archive folder, and there the date no
// longer decides: sub/alt.txt is taken although it is just as old as alt.txt.
TEST_F(RunTest, IncrementalArchiveTakesEverythingBelowANewSubfolder) {
    clock.set(encodeDateTime(2003, 7, 14, 9, 5, 33));
    file(von("alt.txt"), "alt");
    file(von("neu.txt"), "neu", kFuture);
    file(von("sub/alt.txt"), "alt unten");
    RunParams p = params();
    p.art = 3;
    p.letzte = lastRunAfterFiles();
    run(p);
    EXPECT_EQ(tree(nach("2003_07_14 09_05_33")),
              (Tree{{"neu.txt", "neu"}, {"sub", "<dir>"}, {"sub/alt.txt", "alt unten"}}));
}

TEST_F(RunTest, CountingRule) {
    // Source a, b, c and sub/s; target b, c, d and sub/t. Counting happens before the copy.
    struct Case {
        int8_t art;
        bool anzArt;
        bool uv;
        int64_t expected;
    };
    const Case cases[] = {
        {1, true, true, 4},    // the source's files: a b c sub/s
        {1, false, true, 4},   // b c of the source, then the target's own d and sub/t
        {2, true, true, 4},    // the source's files
        {2, false, true, 2},   // only b and c exist in the target too
        {1, true, false, 4},   // the subfolder is an entry like a file
        {1, false, false, 3},  // b c (sub is a folder, not a file), then d
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.art) + (c.anzArt ? " source" : " target") +
                     (c.uv ? " walked" : " flat"));
        // The runs may change both sides, so every case starts from freshly built folders. file()
        // therefore has to create missing parent folders, the two roots included.
        std::filesystem::remove_all(von());
        std::filesystem::remove_all(nach());
        for (const char* name : {"a", "b", "c"}) file(von(name), name);
        for (const char* name : {"b", "c", "d"}) file(nach(name), name);
        file(von("sub/s"), "s");
        file(nach("sub/t"), "t");
        RunParams p = params();
        p.art = c.art;
        p.anzArt = c.anzArt;
        p.uv = c.uv;
        p.w2 = 5;  // double changes: no action
        EXPECT_EQ(run(p).FileSumme, c.expected);
    }
}

// anz is the count of the last run and becomes the maximum of the overall bar. The counter itself
// is not cut off, so three files against a maximum of two end at 3 of 2.
TEST_F(RunTest, TheOverallBarRunsToTheCountOfTheLastRun) {
    for (const char* name : {"a", "b", "c"}) file(von(name), name);
    RunParams p = params();
    p.art = 2;
    p.anz = 2;  // fewer than now: the bar stays at its maximum
    const RunResult r = run(p);
    EXPECT_EQ(r.FileSumme, 3);
    const ProgressView view = display.kopie()->view();
    EXPECT_EQ(view.GVerzeichnisseMax, 2);
    EXPECT_EQ(view.GVerzeichnisse, 3);
}

TEST_F(RunTest, FolderOnOneSideOnly) {
    // Before the last run's moment the folders count as new, after it as deleted.
    struct Case {
        const char* name;
        TDateTime letzte;
        Tree von;
        Tree nach;
    };
    // When the folders count as new, both sides end up with neu and weg. When they count as
    // deleted, neu goes from the source and weg from the target, so both sides end empty.
    const Tree both{{"neu", "<dir>"}, {"neu/f", "f"}, {"weg", "<dir>"}, {"weg/g", "g"}};
    const Case cases[] = {
        {"never ran: created and walked on the other side", 0, both, both},
        {"accessed since: created on the other side", lastRunBeforeFiles(), both, both},
        {"untouched since: removed", lastRunAfterFiles(), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(von());
        std::filesystem::remove_all(nach());
        file(von("neu/f"), "f");
        file(nach("weg/g"), "g");
        RunParams p = params();
        p.letzte = c.letzte;
        EXPECT_FALSE(run(p).Abbrecher);
        EXPECT_EQ(tree(von()), c.von);
        EXPECT_EQ(tree(nach()), c.nach);
    }
}

TEST_F(RunTest, AFolderWalkedFromTheTargetPassComparesItsFilesAsSourceAndTarget) {
    // The source folder appears after the source level was listed, so the target's pass
    // walks it: its files must still be taken as the source's.
    file(von("a"), "a");
    file(nach("a"), "a");
    file(nach("neu/f"), "alt");
    bool made = false;
    // Called whenever the engine asks for the time. Once one file is done, here "a", it puts neu/f
    // into the source, at a moment when the source level has been listed but the target's has not
    // been walked. The flag makes sure this happens once.
    clock.eachNow = [&] {
        if (made || !display.kopie() || display.kopie()->fort() != 1) return;
        made = true;
        file(von("neu/f"), "neu", kFuture);
    };
    RunParams p = params();
    p.letzte = lastRunBeforeFiles();
    run(p);
    // The hook holds a reference to the local variable made, so it is taken off before that
    // variable goes out of scope.
    clock.eachNow = nullptr;
    EXPECT_TRUE(made);
    // The source file is dated kFuture and must win. Had the target's pass swapped the two sides,
    // the roles of "neu" and "alt" would have been mixed up.
    EXPECT_EQ(test::readFile(nach("neu/f")), "neu");
}

// The walk goes depth first: a level is reported as finished only after the levels below it. The
// opening line has no slash at the end of a subfolder, the closing line has one.
TEST_F(RunTest, WalkLogsEachLevel) {
    file(von("a/b/f"), "f");
    RunParams p = params();
    p.art = 2;
    run(p);
    const std::vector<std::string> lines = runLines();
    std::vector<std::string> levels;
    for (const std::string& l : lines)
        if (l.find("**** Verzeichnis") != std::string::npos) levels.push_back(l);
    EXPECT_THAT(levels,
                ElementsAre("(6)Vergl[1]: **** Verzeichnis: ", "(6)Vergl[1]: **** Verzeichnis: /a",
                            "(6)Vergl[1]: **** Verzeichnis: /a/b",
                            "(6)Vergl[1]: **** Verzeichnis fertig: /a/b/",
                            "(6)Vergl[1]: **** Verzeichnis fertig: /a/",
                            "(6)Vergl[1]: **** Verzeichnis fertig: /"));
    EXPECT_EQ(tree(nach()), (Tree{{"a", "<dir>"}, {"a/b", "<dir>"}, {"a/b/f", "f"}}));
}

TEST_F(RunTest, CancelSkipsTheFoldersNotYetListed) {
    for (const char* name : {"a/f", "b/f", "c/f"}) file(von(name), "x");
    // Presses cancel as soon as one file has been handled. The progress object may not exist yet
    // when the clock is first read, so it is tested for null.
    clock.eachNow = [this] {
        auto kopie = display.kopie();
        if (kopie && kopie->fort() == 1) kopie->AbbrechenClick();
    };
    RunParams p = params();
    p.art = 2;
    const RunResult r = run(p);
    EXPECT_TRUE(r.Abbrecher);
    // Files are counted level by level as the walk reaches them. One of the three folders was
    // listed before the cancel, so the sum is 1 and not 3.
    EXPECT_EQ(r.FileSumme, 1);
}

TEST_F(RunTest, TerminationStopsTheWalkWhereItIs) {
    for (const char* name : {"a/f", "b/f", "c/f"}) file(von(name), "x");
    // Ends the run from outside through Terminate() instead of the cancel button. Both pointers
    // can be null when the time is asked for outside a run or before the window exists.
    clock.eachNow = [&] {
        auto kopie = display.kopie();
        Vergleiche* running = current;
        if (kopie && kopie->fort() == 1 && running) running->Terminate();
    };
    RunParams p = params();
    p.art = 2;
    EXPECT_EQ(run(p).FileSumme, 1);
    // The folder being walked was created; its file, met after the request, is not copied, and
    // the walk reaches no other folder.
    EXPECT_EQ(tree(nach()).size(), 1u);
}

// Links are copied as links with their target text unchanged, even one that points to itself. The
// sum of 4 is f and the three links: the file behind ordnerlink and the pipe are not counted.
TEST_F(RunTest, NoLinkIsFollowedAndNoOddEntryIsTouched) {
    file(dir / "aussen/geheim", "g");
    file(von("f"), "f");
    symlink((dir / "aussen").c_str(), von("ordnerlink").c_str());
    symlink("f", von("dateilink").c_str());
    symlink("schleife", von("schleife").c_str());
    // Opening a pipe for reading blocks until a writer comes, so a run that treated it as a file
    // would hang here.
    mkfifo(von("rohr").c_str(), 0644);
    RunParams p = params();
    p.art = 2;
    const RunResult r = run(p);
    EXPECT_EQ(tree(nach()), (Tree{{"dateilink", "-> f"},
                                  {"f", "f"},
                                  {"ordnerlink", "-> " + dir / "aussen"},
                                  {"schleife", "-> schleife"}}));
    EXPECT_EQ(r.FileSumme, 4);
    EXPECT_TRUE(logged("(2)Vergl[1]: Übergangen, keine Datei: " + von("rohr")));
    EXPECT_EQ(tree(dir / "aussen"), (Tree{{"geheim", "g"}}));
}

TEST_F(RunTest, OddNamesAreCopiedAsTheyAre) {
    // Names on Linux are plain bytes without "/" and NUL. These would go wrong if they were passed
    // through a shell or a command's options, split at blanks or line ends, or converted to valid
    // UTF-8.
    const std::vector<std::string> names = {"mit blank", "zeilen\numbruch",    "-r",
                                            "--force",   "kein utf8 \xff\xfe", "*"};
    for (const std::string& name : names) file(von(name), name);
    RunParams p = params();
    p.art = 2;
    run(p);
    Tree expected;
    for (const std::string& name : names) expected[name] = name;
    EXPECT_EQ(tree(nach()), expected);
}

// If the walk entered the target, it would copy "ziel" into itself, and the tree would hold more
// than a.txt.
TEST_F(RunTest, TheWalkNeverEntersOneRootFromTheOther) {
    file(von("a.txt"), "A");
    RunParams p = params();
    p.art = 2;
    p.nach = von("ziel");
    folder(p.nach);
    run(p);
    EXPECT_EQ(tree(von("ziel")), (Tree{{"a.txt", "A"}}));
    EXPECT_TRUE(logged("(6)Vergl[1]: Übergangen, Verzeichnis des Paares: " + von("ziel")));
}

// A two-way pair walks the target as well, so the source can be met from the target's side.
// Seen from the outer root, the inner one is missing on the other side: a pair that ran
// before would take it as deleted there and remove it.
TEST_F(RunTest, ATwoWayWalkNeverEntersOneRootFromTheOther) {
    struct Case {
        const char* name;
        // von() and nach() end in a slash, so names are appended to outer directly and the slash
        // is cut off before the run. inner has none and gets one where a name is added.
        std::string outer;
        std::string inner;
        bool sourceInside;
    };
    const Case cases[] = {
        {"target inside the source", von(), von("ziel"), false},
        {"source inside the target", nach(), nach("quelle"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        file(c.outer + "a.txt", "A");
        file(c.inner + "/a.txt", "A");
        const Tree before = tree(c.outer);
        RunParams p = params();
        // This setting gives the test its force: with the last run after the files, a folder
        // missing on the other side counts as deleted. a.txt is the same in both roots, so a
        // correct run copies and deletes nothing.
        p.letzte = lastRunAfterFiles();
        (c.sourceInside ? p.von : p.nach) = c.inner;
        (c.sourceInside ? p.nach : p.von) = c.outer.substr(0, c.outer.size() - 1);
        const RunResult r = run(p);
        EXPECT_FALSE(r.Abbrecher);
        EXPECT_EQ(tree(c.outer), before);
        EXPECT_EQ(r.Ergebnis.kopiert + r.Ergebnis.geloescht, 0);
        EXPECT_TRUE(logged(lineOf(r, 6, "Übergangen, Verzeichnis des Paares: " + c.inner)));
    }
}

// Both runs are full archives, so a.txt is taken each time. If the walk entered "archiv", the
// second archive would contain the first one.
TEST_F(RunTest, AnArchiveInsideTheSourceNeverArchivesEarlierArchives) {
    file(von("a.txt"), "A");
    RunParams p = params();
    p.art = 3;
    p.w2 = 1;
    p.nach = von("archiv");
    folder(p.nach);
    clock.set(encodeDateTime(2003, 7, 14, 9, 5, 33));
    run(p);
    clock.set(encodeDateTime(2003, 7, 15, 9, 5, 33));
    run(p);
    EXPECT_EQ(tree(von("archiv")), (Tree{{"2003_07_14 09_05_33", "<dir>"},
                                         {"2003_07_14 09_05_33/a.txt", "A"},
                                         {"2003_07_15 09_05_33", "<dir>"},
                                         {"2003_07_15 09_05_33/a.txt", "A"}}));
}

// Leftovers of a crashed copy go and are counted in the log; one a running copy holds stays,
// and a user's file that only looks alike is synced like any other.
TEST_F(RunTest, LeftoversOfACrashedCopyGoButLookAlikesAreSynced) {
    // Only names with 16 lowercase hex digits count as leftovers. The one in the source and the
    // one in the target's sub are removed, which makes the 2 in the log. The capital digits and
    // "notizen" don't fit, so those files are copied across.
    file(von("a"), "a");
    file(von(".~tandrel-0123456789abcdef.tmp"), "halb");
    file(nach("sub/.~tandrel-fedcba9876543210.tmp"), "halb");
    file(nach(".~tandrel-00000000000000aa.tmp"), "in Arbeit");
    file(von(".~tandrel-notizen.tmp"), "Notizen");
    file(von(".~tandrel-0123456789ABCDEF.tmp"), "groß");
    // A flock lock belongs to the open file, not to the process, so the run meets it as a foreign
    // lock although the test holds it itself. It must stay until run() has returned, and the
    // locked file is not copied to the source either.
    const int held = open(nach(".~tandrel-00000000000000aa.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const RunResult r = run(params());
    close(held);
    EXPECT_EQ(tree(nach()), (Tree{{".~tandrel-00000000000000aa.tmp", "in Arbeit"},
                                  {".~tandrel-0123456789ABCDEF.tmp", "groß"},
                                  {".~tandrel-notizen.tmp", "Notizen"},
                                  {"a", "a"},
                                  {"sub", "<dir>"}}));
    EXPECT_EQ(tree(von()), (Tree{{".~tandrel-0123456789ABCDEF.tmp", "groß"},
                                 {".~tandrel-notizen.tmp", "Notizen"},
                                 {"a", "a"},
                                 {"sub", "<dir>"}}));
    EXPECT_TRUE(logged(lineOf(r, 2, "Reste abgebrochener Kopien entfernt: 2")));
}

// A user's file that only looks like one of them is synced.
TEST_F(RunTest, LeftoversOfACrashedJobFileWriteAreNeitherSyncedNorCounted) {
    const std::string von1 = ".~tandrelini-job.kvd-4711_12345.tmp";
    const std::string nach1 = ".~tandrelini-Main.sda-4712_678.tmp";
    const std::string alike = ".~tandrelini-Notizen.tmp";
    // If the rule for these names changed, the test would no longer be about temporary files, so
    // it stops here.
    ASSERT_TRUE(isIniTempName(von1) && isIniTempName(nach1));
    file(von("a"), "a");
    file(von(von1), "halb");
    file(nach(nach1), "halb");
    file(von(alike), "Notizen");
    const RunResult r = run(params());
    // Counts a and the look-alike. The two temporary files are left out of the sum, but unlike the
    // leftovers of a copy they are not removed: each stays on its own side.
    EXPECT_EQ(r.FileSumme, 2);
    EXPECT_EQ(tree(nach()), (Tree{{nach1, "halb"}, {alike, "Notizen"}, {"a", "a"}}));
    EXPECT_EQ(tree(von()), (Tree{{von1, "halb"}, {alike, "Notizen"}, {"a", "a"}}));
}

TEST_F(RunTest, AFolderThatCannotBeReadIsPassedOverWithEverythingBelowIt) {
    // Untouched since the last run, the target's files would count as deleted in the source
    // if the unreadable source level were taken as empty. With search permission alone (0111)
    // each file could still be looked at by name, but the level cannot be listed.
    for (const mode_t mode : {0000, 0111}) {
        // The mode is printed in decimal, so 0111 shows up as 73.
        SCOPED_TRACE(mode);
        std::filesystem::remove_all(von());
        std::filesystem::remove_all(nach());
        // Both passes expect the message under run number 1, so without an empty log the line of
        // the first pass would satisfy the second.
        test::writeFile(dir / "Main.log", "");
        file(von("zu/f"), "f");
        file(nach("zu/f"), "f");
        file(nach("zu/g"), "g");
        file(nach("offen"), "o");
        // Permission bits don't stop root, so the folders change owner and the run is made as an
        // unprivileged user. Otherwise "zu" would simply be readable.
        test::giveToNobody(dir.path());
        chmod(von("zu").c_str(), mode);
        const int status = test::runAsNobody([&] {
            RunParams p = params();
            p.letzte = lastRunAfterFiles();
            const RunResult r = run(p);
            return r.ended && !r.Abbrecher ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
        // The missing "offen" shows that this run does delete what is gone from the source. That f
        // and g are still there is therefore due to the unreadable level being passed over.
        EXPECT_EQ(tree(nach()),
                  (Tree{{"zu", "<dir>"}, {"zu/f", "f"}, {"zu/g", "g"}}));  // "offen" is gone
        EXPECT_TRUE(logged("(1)Vergl[1]: Verzeichnis nicht lesbar: " + von("zu/") +
                           " (Permission denied)"));
        // Gives back the usual mode so that the folder can be listed again when it is removed.
        chmod(von("zu").c_str(), 0755);
    }
}

TEST_F(RunTest, AFolderThatCannotBeCreatedIsReportedAndPassedOver) {
    file(von("neu/f"), "f");
    file(von("g"), "g");
    test::giveToNobody(dir.path());
    // Without write permission on the target neither the folder nor the file can be created. Both
    // messages are expected, so one failure must not end the run before the other entry is tried.
    chmod(nach().c_str(), 0555);
    const int status = test::runAsNobody([&] {
        RunParams p = params();
        p.art = 2;
        return run(p).ended ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(
        logged("(1)Vergl[1]: Verzeichnis nicht angelegt: " + nach("neu") + " (Permission denied)"));
    EXPECT_TRUE(logged("(1)Vergl[1]: Kopierfehler: Zieldatei nicht erzeugt: " + nach("g") +
                       " (Permission denied)"));
}

}  // namespace
}  // namespace tandrel
