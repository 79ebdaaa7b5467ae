/*
 * Checks what a run does to a pair of folders, von as the source and nach as the target, under
 * two-way, one-way and archive settings. A test lays out files with chosen contents and
 * modification times, sets the time of the last run in RunParams, runs, and compares the folder
 * trees and the log with what it expects. The one-letter contents S and T tell which side's
 * version survived. Tests with a table loop over it on one fixture, so folders, log, dialogs and
 * hooks carry over from case to case unless the test resets them.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tests/fakes/enginefixture.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::Contains;
using ::testing::Not;
using Tree = std::map<std::string, std::string>;

// Goes through the engine's own date type, so expected texts such as 01.06.25 10:00:00 hold in
// whatever zone the machine runs; a fixed Unix number would match them in one zone alone.
time_t localSeconds(int year, int month, int day, int hour, int minute, int second) {
    int64_t seconds = 0;
    toUnixTime(encodeDateTime(year, month, day, hour, minute, second), seconds);
    return static_cast<time_t>(seconds);
}

// Between the two last runs of the fixture: changed after one, before the other.
const time_t k2025 = localSeconds(2025, 6, 1, 10, 0, 0);
// Day, month, hour, minute and second all differ, so the expected text 02/03/26 04:05:06 proves
// the order of the fields; with two of them equal, a swap could go unnoticed.
const time_t k2026 = localSeconds(2026, 2, 3, 4, 5, 6);

// One side of a case before the run; {} is a side without the file. Because empty content means
// absence, a case cannot describe a file of zero bytes.
struct Side {
    std::string content;  // empty: the file is missing
    time_t mtime = 0;
};

class RulesTest : public EngineFixture {
protected:
    // One file "f.txt" on either side, a run, and what each side holds afterwards.
    RunResult runOne(const RunParams& p, const Side& source, const Side& target) {
        // Clears what the case before left. Without it a file copied there would turn a one-sided
        // case into a two-sided one.
        emptyFolders();
        // The log starts empty as well, so that a line written for an earlier case of the same
        // loop cannot satisfy this one's check.
        writeFile(dir / "Main.log", "");
        if (!source.content.empty()) file(von("f.txt"), source.content, source.mtime);
        if (!target.content.empty()) file(nach("f.txt"), target.content, target.mtime);
        return run(p);
    }
    // A letzte of 0 means that the pair never ran. With doppelt left at 0 a double change opens a
    // question, so a case that wants none must pass one of the policies 1 to 5.
    RunParams twoWay(TDateTime letzte, int8_t doppelt = 0) const {
        RunParams p = params();
        p.letzte = letzte;
        p.w2 = doppelt;
        return p;
    }
};

// Where one side lacks the file, its last access decides: the same file dated kOld is copied in
// case 3 and deleted in case 4, and the two differ in the last run alone. Where both sides hold
// it, the modification times decide, as in case 5: k2025 lies after the last run of 2024 and kOld
// before it, so the source alone changed and goes over.
TEST_F(RulesTest, TwoWayRules) {
    const std::string V = dir / "von";
    const std::string N = dir / "nach";
    struct Case {
        const char* name;
        TDateTime letzte;
        Side source;
        Side target;
        Tree von;
        Tree nach;
        std::vector<std::string> lines;  // level and text after "Vergl[n]"
    };
    const TDateTime before = lastRunBeforeFiles();
    const TDateTime after = lastRunAfterFiles();
    // In the first case the contents differ while time and size agree. Both sides keep their own,
    // which shows that the contents are not compared.
    const Case cases[] = {
        {"1: same age, whatever the last run",
         after,
         {"S", kOld},
         {"T", kOld},
         {{"f.txt", "S"}},
         {{"f.txt", "T"}},
         {"(6)]:              ... Keine Änderung"}},
        {"3: target missing, source accessed since: copied",
         before,
         {"S", kOld},
         {},
         {{"f.txt", "S"}},
         {{"f.txt", "S"}},
         {"(2)]: Kopiert: f.txt aus Verzeichnis " + V,
          "(7)]:                Zugriff nach letztem Sync, trotz gelöscht unter " + N}},
        {"4: target missing, source untouched: deleted",
         after,
         {"S", kOld},
         {},
         {},
         {},
         {"(2)]: Gelöscht: f.txt aus Verzeichnis " + V,
          "(7)]:                weil nicht in " + N + " gefunden"}},
        {"5: source newer: copied over",
         before,
         {"S", k2025},
         {"T", kOld},
         {{"f.txt", "S"}},
         {{"f.txt", "S"}},
         {"(2)]: Kopiert: f.txt aus Verzeichnis " + V,
          "(7)]:              Andere Version vor letztem Sync geändert"}},
        {"6: source missing, target accessed since: copied back",
         before,
         {},
         {"T", kOld},
         {{"f.txt", "T"}},
         {{"f.txt", "T"}},
         {"(2)]: Kopiert: f.txt aus Verzeichnis " + N,
          "(7)]:                Zugriff nach letztem Sync, trotz gelöscht unter " + V}},
        {"7: source missing, target untouched: deleted",
         after,
         {},
         {"T", kOld},
         {},
         {},
         {"(2)]: Gelöscht: f.txt aus Verzeichnis " + N,
          "(7)]:                weil nicht in " + V + " gefunden"}},
        {"8: target newer: copied back",
         before,
         {"S", kOld},
         {"T", k2025},
         {{"f.txt", "T"}},
         {{"f.txt", "T"}},
         {"(2)]: Kopiert: f.txt aus Verzeichnis " + N,
          "(7)]:                Andere Version nach letztem Sync geändert"}},
        {"never ran: one side only is copied",
         0,
         {"S", kOld},
         {},
         {{"f.txt", "S"}},
         {{"f.txt", "S"}},
         {"(2)]: Kopiert: f.txt aus Verzeichnis " + V,
          "(7)]:                Zugriff nach letztem Sync, trotz gelöscht unter " + N}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = runOne(twoWay(c.letzte), c.source, c.target);
        EXPECT_EQ(tree(von()), c.von);
        EXPECT_EQ(tree(nach()), c.nach);
        for (const std::string& line : c.lines) {
            // The thread number is known only after the run, so it is put in here: "(2)]: Kopiert"
            // with thread 1 gives "(2)Vergl[1]: Kopiert". Index 1 is the level digit, and index 3
            // is where the closing bracket starts, so the level must stay a single digit.
            const std::string full =
                "(" + line.substr(1, 1) + ")Vergl[" + std::to_string(r.AktThread) + line.substr(3);
            EXPECT_TRUE(logged(full)) << full;
        }
    }
}

TEST_F(RulesTest, TheCheckLogsTheAgesItCompares) {
    // The file is dated 10:00:01 but the log shows 10:00:00: an odd second is brought down to the
    // even one below it. The side without the file is logged as unbekannt.
    const RunResult r =
        runOne(twoWay(lastRunBeforeFiles()), {"S", localSeconds(2025, 6, 1, 10, 0, 1)}, {});
    EXPECT_TRUE(logged(lineOf(r, 6, "Prüfe Datei: f.txt")));
    EXPECT_TRUE(logged(lineOf(r, 7,
                              "Herkunftsfile: 01.06.25 10:00:00  Zielfile: unbekannt "
                              "Vergleichsdatum: 01.01.24 12:00:00 ")));
}

// The last run lies after both files, so a side that took x for absent on the other would delete
// its own, as in cases 4 and 7 of the two-way rules. Both surviving shows that the clash of kinds
// is noticed before that rule applies.
TEST_F(RulesTest, AFileFacingAFolderOfTheSameNameIsLeftAlone) {
    file(von("x"), "datei");
    file(nach("x/drin"), "ordner");
    const RunResult r = run(twoWay(lastRunAfterFiles()));
    EXPECT_EQ(readFile(von("x")), "datei");
    EXPECT_EQ(readFile(nach("x/drin")), "ordner");
    EXPECT_TRUE(logged(lineOf(
        r, 1,
        "Übergangen, Datei und Verzeichnis gleichen Namens: " + nach("x") + " und " + von("x"))));
}

// Both versions are dated after the last run of 2024, which makes every case a double change.
// Values 1 to 5 settle it without a question, and 0 asks. The target always has k2026, so a source
// of k2025 is the older one and a source 300 days past k2026 the newer.
TEST_F(RulesTest, DoubleChangePolicies) {
    struct Case {
        const char* name;
        int8_t doppelt;
        std::optional<DoubleChangeAnswer> answer;
        time_t sourceTime;
        Tree von;
        Tree nach;
        std::string outcome;  // empty: no outcome line
    };
    // The contents of either side once both versions are kept: each side renames its own file, and
    // the renamed files are then exchanged.
    const Tree bothV{{"f V1.txt", "S"}, {"f V2.txt", "T"}};
    const Case cases[] = {
        {"1, target newer", 1, {}, k2025, {{"f.txt", "T"}}, {{"f.txt", "T"}}, "-> Neueren kopiert"},
        {"1, source newer",
         1,
         {},
         k2026 + 3600 * 24 * 300,
         {{"f.txt", "S"}},
         {{"f.txt", "S"}},
         "-> Neueren kopiert"},
        {"2", 2, {}, k2025, {{"f.txt", "S"}}, {{"f.txt", "S"}}, "-> Herkunft behalten"},
        {"3", 3, {}, k2025, {{"f.txt", "T"}}, {{"f.txt", "T"}}, "-> Ziel behalten"},
        {"4", 4, {}, k2025, bothV, bothV, "-> Herkunft als V1, Ziel als V2 behalten"},
        {"5", 5, {}, k2025, {{"f.txt", "S"}}, {{"f.txt", "T"}}, "-> Keine Aktion"},
        {"asked, Ja",
         0,
         DoubleChangeAnswer::Ja,
         k2025,
         {{"f.txt", "S"}},
         {{"f.txt", "S"}},
         "-> Herkunft behalten"},
        {"asked, Nein",
         0,
         DoubleChangeAnswer::Nein,
         k2025,
         {{"f.txt", "T"}},
         {{"f.txt", "T"}},
         "-> Ziel behalten"},
        {"asked, Alles", 0, DoubleChangeAnswer::Alles, k2025, bothV, bothV,
         "-> Herkunft als V1, Ziel als V2 behalten"},
        {"asked, Ignorieren",
         0,
         DoubleChangeAnswer::Ignorieren,
         k2025,
         {{"f.txt", "S"}},
         {{"f.txt", "T"}},
         "-> Keine Aktion"},
        {"asked, closed",
         0,
         DoubleChangeAnswer::Closed,
         k2025,
         {{"f.txt", "S"}},
         {{"f.txt", "T"}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One answer is queued for the one question of the case. A surplus answer could be given
        // to a later case and shift the results after it.
        if (c.answer) dialogs.doubleChangeAnswers.push_back(*c.answer);
        // The list of shown dialogs grows over the whole loop, so the check below counts from here
        // instead of from zero.
        const size_t asked = dialogs.shown().size();
        const RunResult r =
            runOne(twoWay(lastRunBeforeFiles(), c.doppelt), {"S", c.sourceTime}, {"T", k2026});
        EXPECT_EQ(tree(von()), c.von);
        EXPECT_EQ(tree(nach()), c.nach);
        EXPECT_TRUE(
            logged(lineOf(r, 1, "Doppelt geändert: " + nach("f.txt") + " und " + von("f.txt"))));
        EXPECT_EQ(dialogs.shown().size(), asked + (c.doppelt == 0 ? 1 : 0));
        // The note about the user's choice depends on the policy alone: it is logged for a
        // question that was closed without an answer too.
        EXPECT_EQ(logged(lineOf(r, 2, "(Auswahl durch Benutzer)")), c.doppelt == 0);
        const std::vector<std::string> lines = runLines();
        const auto outcome = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("]: -> ") != std::string::npos;
        });
        // Closing the question and answering Ignorieren leave the same files, and the log tells
        // them apart: Ignorieren writes "-> Keine Aktion", closing writes no outcome.
        if (c.outcome.empty()) {
            EXPECT_EQ(outcome, lines.end());
        } else {
            // Has to stop the test here, since the next line dereferences the iterator.
            ASSERT_NE(outcome, lines.end());
            EXPECT_EQ(*outcome, lineOf(r, c.outcome.find("Umbenennen") != std::string::npos ? 1 : 2,
                                       c.outcome));
        }
    }
}

// The path in the text is relative to the roots and starts with a slash, 1 is the source's root
// and 2 the target's. Lines are parted by \r, and dates put the month first: 1 June 2025 reads
// 06/01/25 here, but 01.06.25 in the log.
TEST_F(RulesTest, TheQuestionNamesTheFileAndBothRoots) {
    file(von("sub/f.txt"), "S", k2025);
    file(nach("sub/f.txt"), "T", k2026);
    dialogs.doubleChangeAnswers = {DoubleChangeAnswer::Ignorieren};
    run(twoWay(lastRunBeforeFiles()));
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "doublechange");
    EXPECT_EQ(shown[0].title, "Warnung");
    EXPECT_EQ(shown[0].text,
              "Die Datei /sub/f.txt\rwurde sowohl im Verzeichnis\r1: " + dir / "von" +
                  "\r   (geändert 06/01/25 10:00:00)\rals auch im Verzeichnis\r2: " + dir / "nach" +
                  "\r   (geändert 02/03/26 04:05:06)\rgeändert.\r\r Soll die Datei im "
                  "Verzeichnis 1 erhalten bleiben?\r\rJa: 1 auf 2 kopieren, Nein: 2 auf 1 "
                  "kopieren,\rAlle: beide bleiben erhalten (als V1 und V2),\rIgnorieren: keine "
                  "Aktion durchführen");
}

// An answer holds for one file and is not remembered for the rest of the run, so three double
// changes raise three questions.
TEST_F(RulesTest, EveryDoubleChangeIsAskedAgain) {
    for (const char* name : {"a", "b", "c"}) {
        file(von(name), "S", k2025);
        file(nach(name), "T", k2026);
    }
    dialogs.doubleChangeAnswers = {DoubleChangeAnswer::Ja, DoubleChangeAnswer::Nein,
                                   DoubleChangeAnswer::Ignorieren};
    run(twoWay(lastRunBeforeFiles()));
    EXPECT_EQ(dialogs.shown().size(), 3u);
}

// Policy 4 puts V1 or V2 before the last dot, or at the end of a name without one. The target's
// file is renamed to V2 first and the source's to V1 second. If V2 is taken, nothing is renamed;
// if V1 is taken, the target's rename has already happened and stays, so "f V2.txt" ends up on
// both sides while f.txt remains in the source alone.
TEST_F(RulesTest, KeepingBothVersions) {
    struct Case {
        const char* name;
        std::string file;
        Tree extraVon;  // on one side only before the run, so copied to the other
        Tree extraNach;
        Tree von;
        Tree nach;
        bool renamed;
    };
    const Case cases[] = {
        {"no extension: suffix at the end",
         "Bericht",
         {},
         {},
         {{"Bericht V1", "S"}, {"Bericht V2", "T"}},
         {{"Bericht V1", "S"}, {"Bericht V2", "T"}},
         true},
        {"last dot counts",
         "a.b.doc",
         {},
         {},
         {{"a.b V1.doc", "S"}, {"a.b V2.doc", "T"}},
         {{"a.b V1.doc", "S"}, {"a.b V2.doc", "T"}},
         true},
        {"target name taken: nothing renamed",
         "f.txt",
         {},
         {{"f V2.txt", "alt"}},
         {{"f.txt", "S"}, {"f V2.txt", "alt"}},
         {{"f.txt", "T"}, {"f V2.txt", "alt"}},
         false},
        {"source name taken: the first rename stays",
         "f.txt",
         {{"f V1.txt", "alt"}},
         {},
         {{"f.txt", "S"}, {"f V1.txt", "alt"}, {"f V2.txt", "T"}},
         {{"f V1.txt", "alt"}, {"f V2.txt", "T"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra files must go too: an "f V2.txt" left from one case would block the rename in
        // the next.
        std::filesystem::remove_all(von());
        std::filesystem::remove_all(nach());
        file(von(c.file), "S", k2025);
        file(nach(c.file), "T", k2026);
        for (const auto& [name, content] : c.extraVon) file(von(name), content, k2026);
        for (const auto& [name, content] : c.extraNach) file(nach(name), content, k2026);
        const RunResult r = run(twoWay(lastRunBeforeFiles(), 4));
        EXPECT_EQ(tree(von()), c.von);
        EXPECT_EQ(tree(nach()), c.nach);
        EXPECT_EQ(logged(lineOf(r, 1, "-> Umbenennen zu V1,V2 nicht möglich")), !c.renamed);
        EXPECT_EQ(logged(lineOf(r, 2, "-> Herkunft als V1, Ziel als V2 behalten")), c.renamed);
    }
}

// For a one-way pair w2 chooses whose change causes a copy: with 0 the source's, with 1 the
// target's, with 2 either one's. A target changed since the last run is therefore overwritten
// under 1 and 2 and left alone under 0. On a first run with an empty target, 0 and 2 copy and 1
// does nothing.
TEST_F(RulesTest, OneWayRules) {
    struct Case {
        const char* name;
        int8_t doppelt;
        TDateTime letzte;
        Side source;
        Side target;
        std::string nach;  // content of the target afterwards, "" for missing
        std::string line;
    };
    const TDateTime before = lastRunBeforeFiles();
    const Case cases[] = {
        {"0, first run: copied", 0, 0, {"S", kOld}, {}, "S", "(2)]: Herkunft kopiere f.txt aus /"},
        {"1, first run: nothing",
         1,
         0,
         {"S", kOld},
         {},
         "",
         "(6)]:              ... Keine Änderung"},
        {"2, first run: copied", 2, 0, {"S", kOld}, {}, "S", "(2)]: Herkunft kopiere f.txt aus /"},
        {"0, source changed",
         0,
         before,
         {"S", k2025},
         {"T", kOld},
         "S",
         "(2)]: Herkunft kopiere f.txt aus /"},
        {"0, only the target changed",
         0,
         before,
         {"S", kOld},
         {"T", k2025},
         "T",
         "(6)]:              ... Keine Änderung"},
        {"1, target changed",
         1,
         before,
         {"S", kOld},
         {"T", k2025},
         "S",
         "(2)]: Wegen Ziel kopiere f.txt aus /"},
        {"1, only the source changed",
         1,
         before,
         {"S", k2025},
         {"T", kOld},
         "T",
         "(6)]:              ... Keine Änderung"},
        {"2, target changed",
         2,
         before,
         {"S", kOld},
         {"T", k2025},
         "S",
         "(2)]: Wegen Ziel kopiere f.txt aus /"},
        {"2, neither changed",
         2,
         before,
         {"S", kOld},
         {"T", kOld},
         "T",
         "(6)]:              ... Keine Änderung"},
        {"target only: never deleted", 0, lastRunAfterFiles(), {}, {"T", kOld}, "T", ""},
    };
    // The last case uses a last run after the file, the setting under which a two-way pair would
    // delete it. Here it has to stay.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunParams p = params();
        p.art = 2;
        p.w2 = c.doppelt;
        p.letzte = c.letzte;
        const RunResult r = runOne(p, c.source, c.target);
        // An absent file is read as "", the value the table uses for it.
        EXPECT_EQ(fileExists(nach("f.txt")) ? readFile(nach("f.txt")) : "", c.nach);
        // Whatever happens to the target, the source must come out unchanged.
        if (!c.source.content.empty()) {
            EXPECT_EQ(readFile(von("f.txt")), c.source.content);
        }
        if (!c.line.empty()) {
            // Built as in the two-way rules. The expected texts end at the first slash of the
            // path, so logged has to accept a part of a line.
            const std::string full = "(" + c.line.substr(1, 1) + ")Vergl[" +
                                     std::to_string(r.AktThread) + c.line.substr(3);
            EXPECT_TRUE(logged(full)) << full;
        }
    }
}

// An archive pair copies into a folder below the target named after the moment of the run. With w2
// at 0 it takes files changed since the last run; the values 1 and 7 both take unchanged files as
// well, so 7 is handled like 1.
TEST_F(RulesTest, ArchiveRules) {
    struct Case {
        const char* name;
        int8_t doppelt;
        time_t sourceTime;
        bool copied;
    };
    const Case cases[] = {{"incremental, changed", 0, k2025, true},
                          {"incremental, unchanged", 0, kOld, false},
                          {"complete, unchanged", 1, kOld, true},
                          {"complete, other value", 7, kOld, true}};
    // Fixes the folder's name: 14 July 2003, 09:05:33 becomes "2003_07_14 09_05_33". Cases share
    // that name, so they depend on runOne emptying the folders in between.
    clock.set(encodeDateTime(2003, 7, 14, 9, 5, 33));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunParams p = params();
        p.art = 3;
        p.w2 = c.doppelt;
        p.letzte = lastRunBeforeFiles();
        const RunResult r = runOne(p, {"S", c.sourceTime}, {});
        EXPECT_EQ(fileExists(nach("2003_07_14 09_05_33/f.txt")), c.copied);
        EXPECT_TRUE(logged(c.copied ? lineOf(r, 2, "Archiv kopiere f.txt aus /")
                                    : lineOf(r, 6, "             ... Keine Änderung")));
    }
}

// The source is newer, so a run that fell back to one of the known kinds would replace the T. The
// absent "Prüfe Datei" line shows that the run stopped before it looked at the file.
TEST_F(RulesTest, OtherKindsAreRefusedBeforeTheWalk) {
    RunParams p = params();
    p.art = 5;
    const RunResult r = runOne(p, {"S", k2025}, {"T", kOld});
    EXPECT_TRUE(r.Abbrecher);
    EXPECT_EQ(readFile(nach("f.txt")), "T");
    EXPECT_TRUE(logged(lineOf(r, 1, "Unbekannte Art 5")));
    EXPECT_THAT(runLines(), Not(Contains(lineOf(r, 6, "Prüfe Datei: f.txt"))));
}

TEST_F(RulesTest, AnAgeThatCannotBeToldIsNeverTakenForAMissingFile) {
    // Untouched since the last run: a missing target would delete the source's file.
    file(von("sub/f"), "f");
    file(nach("sub/g"), "g");
    // The run takes place under another user, who must own the folders and the log to work in
    // them. That user is needed because root ignores the permission bits set below.
    giveToNobody(dir.path());
    chmod(nach("sub").c_str(), 0600);  // listed, but its entries cannot be looked at
    // The lambda hands back a plain status instead of the RunResult, which is why the log lines
    // below spell out thread 1 and do not use lineOf.
    const int status = runAsNobody([&] { return run(twoWay(lastRunAfterFiles())).ended ? 0 : 1; });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(von("sub/f")), "f");
    // The reverse direction: g can be listed but not examined, so it is not copied to the source
    // either.
    EXPECT_FALSE(fileExists(von("sub/g")));
    EXPECT_TRUE(logged("(1)Vergl[1]: Übergangen, Zustand unbekannt: " + nach("sub/f") +
                       " (Permission denied)"));
    EXPECT_TRUE(logged("(1)Vergl[1]: Übergangen, Zustand unbekannt: " + nach("sub/g") +
                       " (Permission denied)"));
}

TEST_F(RulesTest, AFileThatVanishesAfterItsListingIsMissingWhenItIsActedOn) {
    // The walk has listed both sides; the source's file goes before the copy opens it.
    struct Case {
        const char* name;
        Side target;
        std::string targetAfter;  // "" when there is none
    };
    const Case cases[] = {
        {"newer than the target's", {"T", kOld}, "T"},
        {"new in the source", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool vanished = false;
        // The display still holds the window of the previous case. Without this comparison the
        // hook could take it for the current one and delete the file before the walk has listed
        // it.
        const auto earlier = display.kopie();  // the window of the case before
        // The hook runs whenever the engine reads the clock, which gives the test a way into the
        // middle of a run. It waits for a new copy window whose fort() is 1 and deletes the
        // source's file once; vanished keeps it from trying again.
        clock.eachNow = [&] {
            auto kopie = display.kopie();
            if (kopie && kopie != earlier && kopie->fort() == 1 && !vanished)
                vanished = unlink(von("f.txt").c_str()) == 0;
        };
        const RunResult r = runOne(twoWay(lastRunBeforeFiles()), {"S", k2025}, c.target);
        // The hook refers to vanished and earlier, which end with this pass of the loop, so it
        // must not stay installed.
        clock.eachNow = nullptr;
        // If the hook never struck, the checks below would be judging an ordinary copy.
        ASSERT_TRUE(vanished);
        EXPECT_FALSE(fileExists(von("f.txt")));
        EXPECT_EQ(fileExists(nach("f.txt")) ? readFile(nach("f.txt")) : "", c.targetAfter);
        EXPECT_TRUE(logged(lineOf(r, 2, "Nicht kopiert, nicht mehr vorhanden: " + von("f.txt"))));
        EXPECT_EQ(r.Ergebnis.kopiert, 0);
        EXPECT_EQ(r.Ergebnis.fehler, 0);  // nothing failed: the file is simply gone
        EXPECT_TRUE(dialogs.shown().empty());
    }
}

// The pair never ran, so what exists on one side is copied to the other. Were the names matched
// without regard to case, a and b would end up together in one folder.
TEST_F(RulesTest, FoldersWhoseNamesDifferInCaseAreTwoFolders) {
    file(von("Ordner/a"), "a");
    file(nach("ordner/b"), "b");
    run(twoWay(0));
    const Tree both{{"Ordner", "<dir>"}, {"Ordner/a", "a"}, {"ordner", "<dir>"}, {"ordner/b", "b"}};
    EXPECT_EQ(tree(von()), both);
    EXPECT_EQ(tree(nach()), both);
}

// The first run settles a mix of one-sided, two-sided and nested files; the second must then find
// nothing to do. The two-way case uses policy 1 so that file a, which differs on both sides, is
// settled by its date and not by a question.
TEST_F(RulesTest, ARunRightAfterTheFirstCopiesAndDeletesNothing) {
    struct Case {
        const char* name;
        int8_t art;
        int8_t doppelt;
    };
    for (const Case& c : {Case{"two-way", 1, 1}, Case{"one-way", 2, 0}, Case{"one-way", 2, 2}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.doppelt));
        std::filesystem::remove_all(von());
        std::filesystem::remove_all(nach());
        file(von("a"), "a von", kOld);
        file(nach("a"), "a nach", k2026);
        file(von("nur von"), "v", k2025);
        file(nach("nur nach"), "n", kOld);
        file(von("sub/b"), "b", k2025 + 1);
        file(nach("sub/c"), "c", k2026 + 1);
        RunParams p = params();
        p.art = c.art;
        p.w2 = c.doppelt;
        run(p);
        const Tree von1 = tree(von());
        const Tree nach1 = tree(nach());
        // The loop over the log below is meant for the second run; the first one's copies would
        // fail it.
        writeFile(dir / "Main.log", "");
        // Two seconds ahead of now, so the last run lies after the accesses that the first run and
        // tree() have just made. Otherwise one-sided files could count as used since.
        p.letzte = fromUnixTime(time(nullptr) + 2);
        run(p);
        EXPECT_EQ(tree(von()), von1);
        EXPECT_EQ(tree(nach()), nach1);
        // Copying a file over an identical one leaves the trees equal, so the log is searched as
        // well.
        for (const std::string& line : runLines()) {
            EXPECT_EQ(line.find("Darf kopieren"), std::string::npos) << line;
            EXPECT_EQ(line.find("Gelöscht"), std::string::npos) << line;
            EXPECT_EQ(line.find("Verzeichnis löschen"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace tandrel

namespace tandrel {
namespace {

TEST_F(RulesTest, AOneSidedFileLastAccessedAtTheLastRunCountsAsDeleted) {
    // L = D: the file was not accessed after the last run, so the other side deleted it.
    struct Case {
        const char* name;
        bool inSource;
        // With 0 the last run and the last access fall on the same second, and the file is
        // deleted. With 2 the access lies after the run, and the file is kept and copied.
        time_t lastRunEarlier;  // seconds the last run lies before the file's last access
        bool kept;
    };
    const Case cases[] = {{"source, at the last run", true, 0, false},
                          {"target, at the last run", false, 0, false},
                          {"source, one step after", true, 2, true},
                          {"target, one step after", false, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(von());
        std::filesystem::remove_all(nach());
        // One of the sides gets no file in this test, so its root has to be made explicitly after
        // the removal.
        folder(von());
        folder(nach());
        const std::string path = c.inSource ? von("f.txt") : nach("f.txt");
        file(path, "x", kOld);
        FileInfo info;
        // The access time is the real moment of writing, which the test cannot choose, so it is
        // read back and the last run is placed relative to it.
        ASSERT_EQ(statPath(path, info), PathState::Exists);
        // Taking tv_sec drops the fraction: an access at 12:00:00.7 gives a last run of 12:00:00
        // and must still count as not later than it.
        run(twoWay(fromUnixTime(info.lastAccess.tv_sec - c.lastRunEarlier)));
        EXPECT_EQ(fileExists(von("f.txt")), c.kept);
        EXPECT_EQ(fileExists(nach("f.txt")), c.kept);
    }
}

// The DOS format covers 1980 to 2099 as these cases use it. If times outside were pulled to its
// ends, 1970 and 1975 would become equal, as would two times in 2101, and each side would keep its
// own version as in the first two-way rule. The expected trees need the newer one on both sides.
TEST_F(RulesTest, TimesOutsideTheDosRangeStillCompare) {
    const time_t k1970 = 10;                                 // 01.01.1970 00:00:10 UTC
    const time_t k1975 = localSeconds(1975, 5, 5, 5, 5, 5);  // before 1980 as well
    const time_t k1990 = localSeconds(1990, 1, 1, 0, 0, 0);
    const time_t k2101 = localSeconds(2101, 1, 1, 0, 0, 0);
    struct Case {
        const char* name;
        RunParams params;
        Side source;
        Side target;
        Tree both;  // what either side holds afterwards
    };
    RunParams oneWay = params();
    oneWay.art = 2;
    // The cases after 2099 use policy 1, so if both versions count as changed since the last run,
    // the newer wins without a question.
    const Case cases[] = {
        {"first one-way run copies a file of 1970", oneWay, {"S", k1970}, {}, {{"f.txt", "S"}}},
        {"two files before 1980: the newer wins",
         twoWay(lastRunBeforeFiles()),
         {"S", k1970},
         {"T", k1975},
         {{"f.txt", "T"}}},
        {"before 1980 against after it",
         twoWay(lastRunBeforeFiles()),
         {"S", k1990},
         {"T", k1975},
         {{"f.txt", "S"}}},
        {"after 2099 against before it",
         twoWay(lastRunAfterFiles(), 1),
         {"S", k2101},
         {"T", kFuture},
         {{"f.txt", "S"}}},
        {"after 2099, two seconds apart",
         twoWay(lastRunAfterFiles(), 1),
         {"S", k2101},
         {"T", k2101 + 2},
         {{"f.txt", "T"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runOne(c.params, c.source, c.target);
        EXPECT_EQ(tree(von()), c.both);
        EXPECT_EQ(tree(nach()), c.both);
    }
    // A file system that keeps exact times orders two versions one second apart; the same
    // time and size is one version.
    runOne(twoWay(lastRunBeforeFiles()), {"S", k1970}, {"T", k1970 + 1});
    EXPECT_EQ(readFile(von("f.txt")), "T");
    EXPECT_EQ(readFile(nach("f.txt")), "T");
    // S and T are one byte each, so time and size agree although the contents differ; each side
    // keeps its own and no change is logged.
    const RunResult r = runOne(twoWay(lastRunBeforeFiles()), {"S", k1970}, {"T", k1970});
    EXPECT_EQ(readFile(von("f.txt")), "S");
    EXPECT_EQ(readFile(nach("f.txt")), "T");
    EXPECT_TRUE(logged(lineOf(r, 6, std::string(13, ' ') + "... Keine Änderung")));
}

}  // namespace
}  // namespace tandrel
