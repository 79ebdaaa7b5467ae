#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "tests/fakes/faultchild.h"
#include "tests/fakes/situationfixture.h"

namespace tandrel {
namespace {

using namespace test;
using Tree = std::map<std::string, std::string>;
namespace fs = std::filesystem;

// Runs of pairs whose settings leave parts of the folders alone: without subfolders, one-way
// sub-modes, the deletion policy "never".
class PairSettingsTest : public SituationTest {
protected:
    static std::set<std::string> namesBelow(const std::string& root) {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root))
            names.insert(fs::relative(e.path(), root).string());
        return names;
    }
    int64_t undone(const RunResult& r) const {
        return r.Ergebnis.fehler + r.Ergebnis.offen + r.Ergebnis.verweigert;
    }
    // The memory of the pair's last run as a clock that ran ahead by seconds timed it, its
    // records kept.
    void shiftMemory(const RunParams& p, time_t seconds) {
        RunMemory memory;
        int error = 0;
        ASSERT_EQ(loadRunMemory(memoryFile(p), memoryKey(p), memory, error), MemoryLoad::Loaded);
        ASSERT_TRUE(memory.recorded);
        memory.start.tv_sec += seconds;
        memory.end.tv_sec += seconds;
        RunMemoryWriter writer;
        ASSERT_EQ(writer.open(memoryFile(p) + ".neu"), 0);
        for (const RunMemory::Folder& folder : memory.folders) {
            FolderRecords records;
            ASSERT_TRUE(memory.recordsOf(folder.hash, records));
            std::vector<FileRecord> all = records.all();
            writer.addFolder(folder.hash, all);
        }
        ASSERT_EQ(writer.finish(memory), 0);
        fs::rename(memoryFile(p) + ".neu", memoryFile(p));
    }
};

// A folder of a pair without subfolders is no entry of it: neither copied, created, deleted
// nor a failure, on any run, in every kind of pair.
TEST_F(PairSettingsTest, WithoutSubfoldersAFolderIsNoEntry) {
    struct Case {
        const char* name;
        int8_t art;
        int8_t w2;
        bool targetFolder;
    };
    const Case cases[] = {
        {"two-way, folder in the source", 1, 0, false},
        {"two-way, folder in the target", 1, 0, true},
        {"one-way", 2, 0, false},
        {"archive, incremental", 3, 0, false},
        {"archive, complete", 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        fs::remove_all(dir / "Laeufe");
        file(von("a.txt"), "a");
        file((c.targetFolder ? nach("sub/f") : von("sub/f")), "f");
        RunParams p = params();
        p.art = c.art;
        p.w2 = c.w2;
        p.uv = false;
        const RunResult r1 = first(p);
        const RunResult r2 = next(p, r1);
        for (const RunResult* r : {&r1, &r2}) {
            EXPECT_FALSE(r->Abbrecher);
            EXPECT_EQ(undone(*r), 0);
            EXPECT_EQ(r->Ergebnis.geloescht, 0);
        }
        EXPECT_EQ(fileExists(von("sub/f")), !c.targetFolder);
        EXPECT_EQ(fileExists(nach("sub/f")), c.targetFolder);
        if (c.art == 3) continue;
        EXPECT_EQ(fileExists(c.targetFolder ? von("sub") : nach("sub")), false);
        EXPECT_EQ(readFile(nach("a.txt")), "a");
    }
}

// Sub-mode 1 carries over only what changed in the target: a source edit waits until the
// target changes, with the records and without them.
TEST_F(PairSettingsTest, OneWayModeOneCopiesOnlyForATargetChange) {
    RunParams p = params();
    p.art = 2;
    p.w2 = 1;
    file(von("f.txt"), "v1");
    file(nach("f.txt"), "v1");
    const RunResult r1 = first(p);
    EXPECT_EQ(r1.Ergebnis.kopiert, 0);

    file(von("f.txt"), "source edit", kOld + 100);
    const RunResult r2 = next(p, r1);
    EXPECT_EQ(r2.Ergebnis.kopiert, 0);
    EXPECT_EQ(readFile(nach("f.txt")), "v1");

    file(nach("f.txt"), "target edit", kOld + 200);
    const RunResult r3 = next(p, r2);
    EXPECT_EQ(r3.Ergebnis.kopiert, 1);
    EXPECT_EQ(readFile(nach("f.txt")), "source edit");
    EXPECT_EQ(readFile(von("f.txt")), "source edit");

    // A memory that fits but records no files: the clocks decide, and the target is older
    // than the last run.
    file(von("g.txt"), "source edit", kFuture + 100);
    file(nach("g.txt"), "v1", kOld);
    p.letzte = lastRunAfterFiles();
    const RunResult legacy = run(p);
    EXPECT_EQ(legacy.Ergebnis.kopiert, 0);
    EXPECT_EQ(readFile(nach("g.txt")), "v1");
}

// "Never delete" removes nothing, folders included, and what it leaves on one side is not
// copied back into the side the user removed it from.
TEST_F(PairSettingsTest, NeverDeleteKeepsFoldersAndCopiesNothingBack) {
    RunParams p = params();
    p.loeArt = 2;
    for (const auto& root : {von(), nach()}) {
        file(root + "bleibt.txt", "b");
        file(root + "keep.txt", "k");
        file(root + "X/f.txt", "f");
        file(root + "X/sub/g.txt", "g");
        folder(root + "X/leer");
        folder(root + "E");
    }
    RunResult previous = first(p);
    ASSERT_EQ(previous.Ergebnis.kopiert, 0);

    fs::remove_all(von("X"));
    fs::remove_all(von("E"));
    fs::remove(von("keep.txt"));
    // Names and sizes only: reading a file would make it used since the run.
    const std::set<std::string> kept = namesBelow(nach());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const RunResult r = next(p, previous);
        EXPECT_FALSE(r.Abbrecher);
        EXPECT_EQ(r.Ergebnis.geloescht, 0);
        EXPECT_EQ(r.Ergebnis.kopiert, 0);
        EXPECT_EQ(undone(r), 0);
        EXPECT_EQ(namesBelow(nach()), kept);
        EXPECT_EQ(namesBelow(von()), std::set<std::string>{"bleibt.txt"});
        previous = r;
    }
}

// A drive's clock put back an hour between runs: the records still tell which side changed,
// so the target's edit goes over and is no double change that "source wins" would settle.
TEST_F(PairSettingsTest, RecordsDecideAfterTheClockWasPutBack) {
    const struct {
        const char* name;
        time_t ahead;  // how far the clock that timed the last run was ahead
        int8_t w2;
        bool editTarget;
    } cases[] = {
        {"an hour, the target edited, the source's version wins double changes", 3600, 2, true},
        {"to 2050, the source edited, the newer version wins double changes", 2524608000 - kOld, 1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        fs::remove_all(dir / "Laeufe");
        RunParams p = params();
        p.w2 = c.w2;
        file(von("f.txt"), "v1");
        file(von("keep.txt"), "k");
        const RunResult r1 = first(p);
        shiftMemory(p, c.ahead);

        file(c.editTarget ? nach("f.txt") : von("f.txt"), "edit", kOld - 3600);
        const RunResult r2 = runAfter(p, r1);
        EXPECT_EQ(r2.Ergebnis.offen + r2.Ergebnis.entschieden, 0);
        EXPECT_EQ(r2.Ergebnis.geloescht, 0);
        EXPECT_EQ(readFile(von("f.txt")), "edit");
        EXPECT_EQ(readFile(nach("f.txt")), "edit");
        EXPECT_EQ(readFile(nach("keep.txt")), "k");
    }
}

// A copy dated far ahead stays unchanged by its record: every edit of the source goes over,
// and none becomes a double change that the dated version wins.
TEST_F(PairSettingsTest, AVersionDatedAheadDoesNotBeatLaterEdits) {
    const time_t k2050 = 2524608000;
    RunParams p = params();
    p.w2 = 1;  // keep the newer file
    file(von("f.txt"), "v1", k2050);
    const RunResult r1 = first(p);
    ASSERT_EQ(readFile(nach("f.txt")), "v1");
    RunResult previous = r1;
    time_t when = kOld;
    for (const char* edit : {"edit 1", "edit 2"}) {
        SCOPED_TRACE(edit);
        file(von("f.txt"), edit, when += 100);
        const RunResult r = next(p, previous);
        EXPECT_EQ(r.Ergebnis.offen + r.Ergebnis.entschieden, 0);
        EXPECT_EQ(readFile(nach("f.txt")), edit);
        previous = r;
    }
}

// A folder to be removed whose entries cannot be listed is not removed: a failure, and the
// next run tries again rather than copying the folder back.
TEST_F(PairSettingsTest, AFolderThatCannotBeListedForItsRemovalIsAFailure) {
    if (!faultLibraryLoaded()) {
        EXPECT_EQ(rerunWithFaultLibrary(), 0);
        return;
    }
    const RunParams p = params();
    file(von("keep.txt"), "k");
    file(von("X/f.txt"), "f");
    const RunResult r1 = first(p);
    // Not read: reading would make the file used since the run, and kept.
    ASSERT_EQ(fs::file_size(nach("X/f.txt")), 1u);
    fs::remove_all(von("X"));

    setenv("TANDREL_FAIL_UNDER", nach("X").c_str(), 1);
    context.levelWalked = [](const std::string& Unterverz) {
        if (Unterverz == "/") setenv("TANDREL_FAIL_LISTING", std::to_string(EIO).c_str(), 1);
    };
    const RunResult r2 = next(p, r1);
    context.levelWalked = nullptr;
    unsetenv("TANDREL_FAIL_LISTING");
    EXPECT_EQ(r2.Ergebnis.fehler, 1);
    EXPECT_EQ(fs::file_size(nach("X/f.txt")), 1u);
    EXPECT_FALSE(fileExists(von("X")));

    const RunResult r3 = next(p, r2);
    unsetenv("TANDREL_FAIL_UNDER");
    EXPECT_EQ(r3.Ergebnis.fehler, 0);
    EXPECT_EQ(r3.Ergebnis.geloescht, 1);
    EXPECT_FALSE(fileExists(nach("X")));
    EXPECT_FALSE(fileExists(von("X")));
}

}  // namespace
}  // namespace tandrel
