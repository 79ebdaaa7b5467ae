#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/fakes/situationfixture.h"

namespace tandrel {
namespace {

using namespace test;
using Tree = std::map<std::string, std::string>;
namespace fs = std::filesystem;

TEST_F(SituationTest, AFileWhoseCopyFailedIsCopiedNextTimeNotDeleted) {
    const RunParams p = params();
    file(von("a.txt"), "a");
    file(von("b.txt"), "b");
    const RunResult r1 = whileWritten(von("b.txt"), [&] { return first(p); });
    ASSERT_FALSE(r1.Abbrecher);
    EXPECT_EQ(r1.Ergebnis.fehler, 1);
    EXPECT_EQ(tree(nach()), (Tree{{"a.txt", "a"}}));

    const RunResult r2 = next(p, r1);
    EXPECT_EQ(tree(von()), (Tree{{"a.txt", "a"}, {"b.txt", "b"}}));
    EXPECT_EQ(tree(nach()), (Tree{{"a.txt", "a"}, {"b.txt", "b"}}));
    expectConverged(p, r2);
}

TEST_F(SituationTest, ACopyIntoAReadOnlyFolderIsRetriedNotDeleted) {
    const RunParams p = params();
    file(von("sub/a.txt"), "a");
    folder(nach("sub"));
    giveToNobody(dir.path());
    chmod(nach("sub").c_str(), 0555);
    // The run as the user nobody, for whom the folder really is read-only.
    const int failures = runAsNobody([&] {
        const RunResult r = first(p);
        return r.Abbrecher ? 100 : static_cast<int>(r.Ergebnis.fehler);
    });
    ASSERT_EQ(failures, 1);
    RunResult r1;
    r1.Ende = clock.now();
    ASSERT_FALSE(fileExists(nach("sub/a.txt")));

    chmod(nach("sub").c_str(), 0755);
    const RunResult r2 = next(p, r1);
    EXPECT_EQ(tree(von()), (Tree{{"sub", "<dir>"}, {"sub/a.txt", "a"}}));
    EXPECT_EQ(tree(nach()), tree(von()));
    expectConverged(p, r2);
}

// Each way a double change stays undecided; the next run must ask again instead of letting
// the newer version win.
TEST_F(SituationTest, ADoubleChangeLeftOpenStaysOneUntilDecided) {
    struct Case {
        const char* name;
        int8_t policy;
        std::deque<DoubleChangeAnswer> answers;
        std::string fileName;
    };
    const std::string longName = std::string(250, 'x') + ".txt";  // no room for " V2"
    const Case cases[] = {
        {"policy 5", 5, {}, "f.txt"},
        {"question closed", 0, {DoubleChangeAnswer::Closed}, "f.txt"},
        {"question answered Ignorieren", 0, {DoubleChangeAnswer::Ignorieren}, "f.txt"},
        {"keep both, but the rename fails", 4, {}, longName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(von());
        fs::remove_all(nach());
        fs::remove_all(dir / "Laeufe");
        RunParams p = params();
        p.w2 = c.policy;
        // Both changed since the last run, the target's version the newer.
        p.letzte = lastRunBeforeFiles();
        file(von(c.fileName), "source", EngineFixture::kOld + 5 * 365 * 86400);
        file(nach(c.fileName), "target", EngineFixture::kOld + 6 * 365 * 86400);
        dialogs.doubleChangeAnswers = c.answers;
        const RunResult r1 = run(p);
        EXPECT_EQ(r1.Ergebnis.offen, 1);

        // Both versions are now older than the last run: newer-wins would take the target's.
        dialogs.doubleChangeAnswers = c.answers;
        const RunResult r2 = next(p, r1);
        EXPECT_EQ(r2.Ergebnis.offen, 1);
        EXPECT_EQ(readFile(von(c.fileName)), "source");
        EXPECT_EQ(readFile(nach(c.fileName)), "target");

        // The user decides: the source's version.
        p.w2 = 2;
        const RunResult r3 = next(p, r2);
        EXPECT_EQ(r3.Ergebnis.entschieden, 1);
        EXPECT_EQ(readFile(nach(c.fileName)), "source");
        expectConverged(p, r3);
    }
}

TEST_F(SituationTest, AFileSavedAfterTheWalkPassedItsFolderIsCopiedNextTime) {
    const RunParams p = params();
    file(von("sub/a.txt"), "a");
    bool saved = false;
    context.levelWalked = [&](const std::string& Unterverz) {
        if (Unterverz != "/sub/" || saved) return;
        saved = true;
        writeFile(von("sub/late.txt"), "late");
    };
    const RunResult r1 = first(p);
    context.levelWalked = nullptr;
    ASSERT_TRUE(saved);
    EXPECT_FALSE(fileExists(nach("sub/late.txt")));

    const RunResult r2 = next(p, r1);
    EXPECT_EQ(readFile(von("sub/late.txt")), "late");
    EXPECT_EQ(readFile(nach("sub/late.txt")), "late");
    expectConverged(p, r2);
}

// A folder removed on one side is removed from the other only when nothing below it was
// saved or used since the last run: its own times say nothing of a file two levels down.
TEST_F(SituationTest, AFolderRemovedOnOneSideKeepsAFileSavedDeepInsideItOnTheOther) {
    struct Case {
        const char* name;
        bool late;  // saved after the walk planned the folder's removal
    };
    for (const Case c : {Case{"saved before the run", false}, Case{"saved during the run", true}}) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        fs::remove_all(dir / "Laeufe");
        const RunParams p = params();
        file(von("keep.txt"), "k");
        file(von("old/deep/o.txt"), "o");
        file(von("gone/g.txt"), "g");
        const RunResult r1 = first(p);
        ASSERT_EQ(tree(nach()), tree(von()));

        fs::remove_all(nach("old"));
        fs::remove_all(nach("gone"));
        if (!c.late) file(von("old/deep/new.txt"), "new", kFuture);
        context.levelWalked = [&](const std::string& Unterverz) {
            if (c.late && Unterverz == "/") file(von("old/deep/new.txt"), "new", kFuture);
        };
        const RunResult r2 = next(p, r1);
        context.levelWalked = nullptr;
        EXPECT_EQ(readFile(von("old/deep/new.txt")), "new");
        EXPECT_EQ(readFile(von("old/deep/o.txt")), "o");
        EXPECT_FALSE(fileExists(von("gone")));
        if (!c.late) {
            EXPECT_EQ(tree(nach()), tree(von()));
        }
        const RunResult r3 = next(p, r2);
        EXPECT_EQ(tree(nach()), tree(von()));
        expectConverged(p, r3);
    }
}

// A run timed by a clock that ran a year ahead leaves a last-run time after everything saved
// since the clock was put right: nothing may then look untouched or merely newer.
TEST_F(SituationTest, ARunTimedByAClockSincePutBackDeletesAndDecidesNothing) {
    const RunParams p = params();
    file(von("keep.txt"), "k");
    file(von("both.txt"), "same");
    const RunResult r1 = first(p);
    ASSERT_EQ(tree(nach()), tree(von()));
    RunMemory memory;
    int error = 0;
    ASSERT_EQ(loadRunMemory(memoryFile(p), memoryKey(p), memory, error), MemoryLoad::Loaded);
    memory.start.tv_sec += 365 * 86400;
    memory.end.tv_sec += 365 * 86400;
    ASSERT_EQ(saveRunMemory(memoryFile(p), memory), 0);

    clock.set(r1.Ende - 365);

    file(nach("new.txt"), "new");
    file(von("both.txt"), "source", kOld + 10);
    file(nach("both.txt"), "target", kOld + 20);
    const RunResult r2 = runAfter(p, r1);
    EXPECT_EQ(r2.Ergebnis.geloescht, 0);
    EXPECT_EQ(r2.Ergebnis.offen, 1);
    EXPECT_EQ(readFile(von("new.txt")), "new");
    EXPECT_EQ(readFile(nach("new.txt")), "new");
    EXPECT_EQ(readFile(von("both.txt")), "source");
    EXPECT_EQ(readFile(nach("both.txt")), "target");
    EXPECT_TRUE(logged(lineOf(r2, 1,
                              "Gedächtnis des letzten Laufs liegt in der Zukunft (ist die Uhr "
                              "zurückgestellt worden?), in diesem Lauf wird nichts gelöscht: " +
                                  memoryFile(p))));
}

// Every run lists the folders of both sides, which moves their access times on (at least
// once a day); that must not make a folder removed on one side look new on the other.
TEST_F(SituationTest, AFolderRemovedAfterARunListedItIsRemovedFromTheOtherSide) {
    const RunParams p = params();
    file(von("keep.txt"), "k");
    file(von("X/f.txt"), "f");
    file(nach("keep.txt"), "k");
    file(nach("X/f.txt"), "f");
    // Reading the files (tree()) would count as using them: they are compared afterwards.
    const RunResult r1 = first(p);
    ASSERT_EQ(r1.Ergebnis.kopiert, 0);

    fs::remove_all(von("X"));
    const RunResult r2 = next(p, r1);
    EXPECT_EQ(r2.Ergebnis.geloescht, 1);
    EXPECT_EQ(tree(nach()), (Tree{{"keep.txt", "k"}}));
    expectConverged(p, r2);
}

TEST_F(SituationTest, AnEmptiedSideIsRefusedUntilTheUserAllowsIt) {
    struct Case {
        const char* name;
        bool sourceEmptied;
    };
    // Names only: reading a copy would count as using it, and a used file is not deleted.
    const auto names = [](const std::string& root) {
        std::set<std::string> result;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            result.insert(entry.path().lexically_relative(root).string());
        return result;
    };
    const std::set<std::string> all = {"a.txt", "sub", "sub/b.txt"};
    for (const Case c : {Case{"target", false}, Case{"source", true}}) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        fs::remove_all(dir / "Laeufe");
        const RunParams p = params();
        const std::string emptied = c.sourceEmptied ? von() : nach();
        const std::string kept = c.sourceEmptied ? nach() : von();
        file(von("a.txt"), "a");
        file(von("sub/b.txt"), "b");
        const RunResult r1 = first(p);
        ASSERT_EQ(names(nach()), all);

        // The drive is not mounted: its mount point is an empty folder.
        fs::remove_all(emptied);
        folder(emptied);
        dialogs.goAheadAnswers = {false};
        const size_t shownBefore = dialogs.shown().size();
        const RunResult refused = next(p, r1);
        EXPECT_TRUE(refused.Abbrecher);
        EXPECT_EQ(names(kept), all);
        EXPECT_TRUE(names(emptied).empty());
        ASSERT_EQ(dialogs.shown().size(), shownBefore + 1);
        EXPECT_EQ(dialogs.shown().back().kind, "goahead");
        EXPECT_THAT(
            dialogs.shown().back().text,
            ::testing::HasSubstr(emptied.substr(0, emptied.size() - 1) + " Verzeichnis ist leer"));
        EXPECT_TRUE(logged(lineOf(refused, 1, "Trotzdem abgleichen: Nein")));

        // The user emptied it on purpose, and says so.
        dialogs.goAheadAnswers = {true};
        const RunResult allowed = runAfter(p, r1);
        EXPECT_FALSE(allowed.Abbrecher);
        EXPECT_TRUE(names(kept).empty());
        EXPECT_EQ(allowed.Ergebnis.geloescht, 2);
    }
}

// A newly formatted drive mounted in the old one's place holds an empty "lost+found".
TEST_F(SituationTest, ANewDrivesLostAndFoundCountsAsEmpty) {
    {
        const char* emptyFolder = "lost+found";
        emptyFolders();
        fs::remove_all(dir / "Laeufe");
        const RunParams p = params();
        file(von("a.txt"), "a");
        file(von("sub/b.txt"), "b");
        const RunResult r1 = first(p);
        ASSERT_EQ(tree(nach()), tree(von()));

        fs::remove_all(nach());
        folder(nach(emptyFolder));
        dialogs.goAheadAnswers = {false};
        const RunResult refused = next(p, r1);
        EXPECT_TRUE(refused.Abbrecher);
        EXPECT_EQ(readFile(von("a.txt")), "a");
        EXPECT_EQ(readFile(von("sub/b.txt")), "b");
        EXPECT_TRUE(logged(lineOf(refused, 1, "Trotzdem abgleichen: Nein")));
    }
}

TEST_F(SituationTest, APairPointedAtANewTargetDeletesNothing) {
    RunParams p = params();
    file(von("a.txt"), "a");
    file(von("b.txt"), "b");
    const RunResult r1 = first(p);

    // The user edits the target; the job file's last run stays.
    p.nach = dir / "neu";
    folder(p.nach);
    const RunResult r2 = next(p, r1);
    EXPECT_EQ(tree(von()), (Tree{{"a.txt", "a"}, {"b.txt", "b"}}));
    EXPECT_EQ(tree(p.nach), tree(von()));
    EXPECT_EQ(r2.Ergebnis.geloescht, 0);
    EXPECT_TRUE(logged(lineOf(r2, 1,
                              "Gedächtnis des letzten Laufs keines vorhanden, in diesem Lauf "
                              "wird nichts gelöscht: " +
                                  memoryFile(p))));
    expectConverged(p, r2);
}

// A one-way run and an incremental archive copy a file; the user saves it again while the
// run is still busy elsewhere. The next run must carry that change over.
TEST_F(SituationTest, AChangeMadeDuringAOneWayOrArchiveRunIsCarriedOverNextTime) {
    struct Case {
        const char* name;
        int8_t art;
        std::string target;  // where the next run's copy lands, below nach
    };
    for (const Case& c : {Case{"one-way", 2, ""}, Case{"incremental archive", 3, "archive"}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(von());
        fs::remove_all(nach());
        folder(nach());
        RunParams p = params();
        p.art = c.art;
        file(von("f.txt"), "first");
        file(von("later/g.txt"), "g");
        bool changed = false;
        context.levelWalked = [&](const std::string& Unterverz) {
            if (Unterverz != "/later/" || changed) return;
            changed = true;
            // Saved a moment later than the run began, by more than the 2 seconds that
            // file times are compared to.
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
            writeFile(von("f.txt"), "second");
        };
        const RunResult r1 = first(p);
        context.levelWalked = nullptr;
        ASSERT_TRUE(changed);

        // Where the copies of a run land: the target, or the run's archive folder.
        const auto landed = [&]() -> std::string {
            if (c.art == 2) return nach();
            std::vector<std::string> archives;
            for (const auto& entry : fs::directory_iterator(nach()))
                archives.push_back(entry.path());
            std::sort(archives.begin(), archives.end());
            return archives.back() + "/";
        };
        const RunResult r2 = next(p, r1);
        EXPECT_EQ(readFile(landed() + "f.txt"), "second");

        // Nothing changed since: f.txt is not copied again (a subfolder of an archive is new
        // in each archive, so its files are).
        const RunResult r3 = next(p, r2);
        EXPECT_EQ(c.art == 2 ? tree(nach()) : tree(landed()),
                  c.art == 2 ? (Tree{{"f.txt", "second"}, {"later", "<dir>"}, {"later/g.txt", "g"}})
                             : (Tree{{"later", "<dir>"}, {"later/g.txt", "g"}}));
        EXPECT_EQ(r3.Ergebnis.kopiert, c.art == 2 ? 0 : 1);
    }
}

// What an NFS client keeps of a removed file that a program still has open is no one's data:
// never copied, never deleted, and the folder holding it goes only once it has gone.
TEST_F(SituationTest, NfsPlaceholdersAreNeitherCopiedNorDeleted) {
    const RunParams p = params();
    file(von("a.txt"), "a");
    file(von("sub/x.txt"), "x");
    const RunResult r1 = expectConverged(p, first(p));

    const std::string mine = ".nfs000000000012345600000001";
    const std::string theirs = ".nfs0000000000abcdef00000002";
    file(von(mine), "offen");
    file(nach("sub/" + theirs), "offen");
    fs::remove_all(von("sub"));
    const RunResult r2 = next(p, r1);
    EXPECT_FALSE(r2.Abbrecher);
    EXPECT_EQ(tree(von()), (Tree{{"a.txt", "a"}, {mine, "offen"}}));
    EXPECT_EQ(tree(nach()), (Tree{{"a.txt", "a"}, {"sub", "<dir>"}, {"sub/" + theirs, "offen"}}));

    fs::remove(von(mine));
    fs::remove(nach("sub/" + theirs));
    const RunResult r3 = next(p, r2);
    EXPECT_EQ(r3.Ergebnis.fehler, 0);
    EXPECT_FALSE(fs::exists(von("sub")));  // deleted by the user, not brought back
    EXPECT_EQ(tree(von()), tree(nach()));
    EXPECT_EQ(readFile(nach("a.txt")), "a");
    expectConverged(p, r3);
}

}  // namespace
}  // namespace tandrel
