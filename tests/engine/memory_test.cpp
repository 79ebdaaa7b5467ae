/*
 * Checks what a run remembers about its pair of folders, first as a file and then in whole runs.
 * The file tests write with RunMemoryWriter, or byte by byte for the older layout, and read back
 * with loadRunMemory, which accepts a file only if it is intact and carries the expected key. The
 * run tests put a memory in place before the run and check that a wrong or absent one leads to
 * copying instead of deleting, and that a cancelled run leaves it unchanged. Deletion therefore
 * depends on both the key and the moment of the last run matching.
 */
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/runmemory.h"
#include "tests/fakes/enginefixture.h"

namespace tandrel {
namespace {

using namespace test;
using Tree = std::map<std::string, std::string>;
namespace fs = std::filesystem;

TEST(RunMemoryFile, KeepsWhatARunLeftAndKnowsItsPair) {
    TempDir dir;
    // The key is formed from the job file, both folders and the kind of run. The file name follows
    // from it, so another target folder gives another file.
    const std::string key = runMemoryKey("/jobs/a.kvd", "/von", "/nach", 1);
    const std::string path = runMemoryFile(dir.path(), key);
    EXPECT_EQ(path.rfind(dir / "Laeufe/", 0), 0u);
    EXPECT_NE(path, runMemoryFile(dir.path(), runMemoryKey("/jobs/a.kvd", "/von", "/anders", 1)));

    RunMemory m;
    m.key = key;
    m.letzte = 46000.5;
    // The numbers differ from field to field, so two fields swapped in writing or reading would be
    // noticed.
    m.start = {1700000000, 123456789};
    m.end = {1700000060, 5};
    m.sourceFiles = 7;
    m.targetFiles = 8;
    // The same hash twice on purpose: one entry is left when the file is read back.
    m.failed = {pathHash("/x"), pathHash("/x")};
    m.open = {pathHash("/y")};
    m.recorded = true;
    m.sourceFs = 11;
    m.targetFs = 12;
    m.targetMounts = {{pathHash("/photos"), 77}};
    m.seal();
    // A run of 100,000 files in 100 folders, written folder by folder as a walk leaves them.
    RunMemoryWriter writer;
    ASSERT_EQ(writer.open(path), 0);
    for (int folder = 0; folder < 100; ++folder) {
        const std::string below = "/folder" + std::to_string(folder);
        std::vector<FileRecord> records;
        // File i belongs to folder i % 100, so folder 42 holds f42, f142 and so on to f99942, 1000
        // records in all.
        for (int i = folder; i < 100000; i += 100) {
            // The two values beside the file's hash are made up as hash + 1 and hash + 2, so the
            // check after loading can work them out again without keeping a list.
            const uint64_t file = pathHash(below + "/f" + std::to_string(i));
            records.push_back({file, file + 1, file + 2});
        }
        writer.addFolder(pathHash(below), records);
    }
    std::vector<FileRecord> none;
    // The root was walked but holds no files. It is written all the same, because an empty folder
    // and one never walked must stay distinguishable.
    writer.addFolder(pathHash(""), none);
    ASSERT_EQ(writer.finish(m), 0);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // About 24 bytes a file: a million files stay far below 32 MB on disk.
    EXPECT_LT(fs::file_size(path), 100000u * 25);

    RunMemory read;
    int error = 0;
    ASSERT_EQ(loadRunMemory(path, key, read, error), MemoryLoad::Loaded);
    EXPECT_EQ(read.letzte, m.letzte);
    EXPECT_EQ(read.start.tv_nsec, 123456789);
    EXPECT_EQ(read.end.tv_sec, 1700000060);
    EXPECT_EQ(read.sourceFiles, 7);
    EXPECT_EQ(read.targetFiles, 8);
    EXPECT_TRUE(read.failedAt(pathHash("/x")));
    EXPECT_EQ(read.failed.size(), 1u);
    EXPECT_TRUE(read.leftOpen(pathHash("/y")));
    EXPECT_FALSE(read.leftOpen(pathHash("/x")));
    EXPECT_TRUE(read.recorded);
    EXPECT_EQ(read.sourceFs, 11u);
    EXPECT_EQ(read.targetFs, 12u);
    // The first argument picks the side: false asks for the target, where the mount was entered,
    // true for the source, which has none and answers 0.
    EXPECT_EQ(read.mountedAt(false, pathHash("/photos")), 77u);
    EXPECT_EQ(read.mountedAt(true, pathHash("/photos")), 0u);

    // Each folder's records, read when asked for.
    EXPECT_TRUE(read.walked(pathHash("")));
    EXPECT_TRUE(read.walked(pathHash("/folder42")));
    // The folders run from 0 to 99, so this one was never written.
    EXPECT_FALSE(read.walked(pathHash("/folder100")));
    FolderRecords records;
    ASSERT_TRUE(read.recordsOf(pathHash("/folder42"), records));
    const uint64_t known = pathHash("/folder42/f99942");
    ASSERT_NE(records.find(known), nullptr);
    EXPECT_EQ(records.find(known)->source, known + 1);
    EXPECT_EQ(records.find(known)->target, known + 2);
    // A lookup sees the records of the requested folder alone, though the file in folder 43 is in
    // the same memory.
    EXPECT_EQ(records.find(pathHash("/folder43/f99943")), nullptr);
    // The same object is filled again, so the 1000 records of the earlier folder must be gone from
    // it.
    EXPECT_TRUE(read.recordsOf(pathHash(""), records));
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(read.recordsOf(pathHash("/folder100"), records));

    // The file is intact and lies where it was asked for; the key stored inside it is what gives
    // it away.
    EXPECT_EQ(loadRunMemory(path, runMemoryKey("/jobs/b.kvd", "/von", "/nach", 1), read, error),
              MemoryLoad::OtherPair);
    EXPECT_EQ(loadRunMemory(dir / "Laeufe/none.lauf", key, read, error), MemoryLoad::Missing);
}

// The memories written before records: the pair runs once by the clock rules, then records.
TEST(RunMemoryFile, AMemoryWithoutRecordsStillLoads) {
    TempDir dir;
    std::string body("TDLAUF01", 8);
    // Appends the raw bytes of a value, so its type decides the width in the file. This is why the
    // key length is cast to 32 bits and the other numbers are spelled out as 64-bit ones.
    const auto put = [&](const auto& value) {
        body.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    const std::string key = "k";
    put(static_cast<uint32_t>(key.size()));
    body += key;
    put(46000.5);
    // Start and end as seconds and nanoseconds, then the file counts of source and target; the
    // final 4 is what targetFiles must return.
    for (int64_t v :
         {int64_t{1700000000}, int64_t{1}, int64_t{1700000060}, int64_t{2}, int64_t{3}, int64_t{4}})
        put(v);
    const uint64_t written = pathHash("/w");
    const uint64_t failed = pathHash("/f");
    // Two lists of one entry, each led by its count: first the files written, then those that
    // failed. A third list follows with count 0.
    for (uint64_t hash : {written, failed}) {
        put(uint64_t{1});
        put(hash);
    }
    put(uint64_t{0});
    // The checksum covers everything before it: the argument is computed before put() appends to
    // body, so it has to be the last value.
    put(pathHash(body));
    writeFile(dir / "m.lauf", body);

    RunMemory read;
    int error = 0;
    ASSERT_EQ(loadRunMemory(dir / "m.lauf", key, read, error), MemoryLoad::Loaded);
    EXPECT_FALSE(read.recorded);
    EXPECT_EQ(read.letzte, 46000.5);
    EXPECT_EQ(read.targetFiles, 4);
    EXPECT_TRUE(read.wrote(written));
    EXPECT_TRUE(read.failedAt(failed));
    // Without records not even the root counts as walked, so absence from such a memory is no
    // evidence about a file.
    EXPECT_FALSE(read.walked(pathHash("")));
}

TEST(RunMemoryFile, AFileCutShortOrChangedIsNoMemory) {
    TempDir dir;
    const std::string path = dir / "m.lauf";
    RunMemory m;
    m.key = "k";
    m.failed = {1, 2, 3};
    RunMemoryWriter writer;
    ASSERT_EQ(writer.open(path), 0);
    std::vector<FileRecord> records = {{1, 2, 3}, {4, 5, 6}};
    writer.addFolder(pathHash(""), records);
    ASSERT_EQ(writer.finish(m), 0);
    const std::string bytes = readFile(path);
    // The last byte missing, a cut within the first fields, an empty file, and one byte replaced
    // at offset 20. The last keeps the length, so a check of the size alone would not find it.
    for (const std::string& damaged :
         {bytes.substr(0, bytes.size() - 1), bytes.substr(0, 10), std::string(),
          bytes.substr(0, 20) + "X" + bytes.substr(21)}) {
        writeFile(path, damaged);
        RunMemory read;
        int error = 0;
        // A damaged file is reported differently from a missing one, so the log can name the
        // reason.
        EXPECT_EQ(loadRunMemory(path, "k", read, error), MemoryLoad::Unreadable);
    }
}

class MemoryStateTest : public EngineFixture {};

// The pair ran before, but what it remembers cannot be trusted: the one-sided file is copied,
// not deleted, and the log says why.
TEST_F(MemoryStateTest, WithoutAFittingMemoryNothingIsDeleted) {
    struct Case {
        const char* name;
        std::function<void(const RunParams&)> prepare;
        std::string why;
    };
    const Case cases[] = {
        {"missing", [&](const RunParams& p) { fs::remove(memoryFile(p)); }, "keines vorhanden"},
        {"damaged", [&](const RunParams& p) { writeFile(memoryFile(p), "Unsinn"); },
         "nicht lesbar: "},
        {"a folder in its place",
         [&](const RunParams& p) {
             // The file has to go first, since a folder cannot be made under a name that is taken.
             fs::remove(memoryFile(p));
             fs::create_directories(memoryFile(p));
         },
         "nicht lesbar: "},
        {"of another pair",
         [&](const RunParams& p) {
             // Saved under this pair's file name but with a key that differs in the job file, so
             // the path fits and the content does not.
             RunMemory other;
             other.key = runMemoryKey("/anders.kvd", p.von, p.nach, p.art);
             other.letzte = p.letzte;
             saveRunMemory(memoryFile(p), other);
         },
         "gehört zu einem anderen Paar"},
        {"of another last run",
         [&](const RunParams& p) {
             // The right pair, but one run behind: the memory describes a state older than the
             // last run named in p.
             RunMemory older;
             older.key = memoryKey(p);
             older.letzte = p.letzte - 1;
             saveRunMemory(memoryFile(p), older);
         },
         "passt nicht zum letzten Lauf der Vorgangsdatei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        file(von("old.txt"), "untouched since the last run");
        RunParams p = params();
        // By this moment alone old.txt would count as deleted on the right and be removed on the
        // left. Only the unusable memory prevents that.
        p.letzte = lastRunAfterFiles();
        p.memory = RunParams::Memory::Kept;
        // A completed run writes a new memory, so the one from the previous case has to go before
        // the next is prepared.
        fs::remove_all(dir / "Laeufe");
        fs::create_directories(dir / "Laeufe");
        c.prepare(p);
        const RunResult r = run(p);
        EXPECT_EQ(readFile(nach("old.txt")), "untouched since the last run");
        EXPECT_TRUE(fileExists(von("old.txt")));
        // The line is checked in two parts, its beginning and its consequence, because an
        // unreadable file adds a system-dependent reason in between.
        bool said = false;
        for (const std::string& line : runLines())
            said = said || (line.find("(1)Vergl[" + std::to_string(r.AktThread) +
                                      "]: Gedächtnis des letzten Laufs " + c.why) == 0 &&
                            line.find("in diesem Lauf wird nichts gelöscht") != std::string::npos);
        EXPECT_TRUE(said);
    }
}

TEST_F(MemoryStateTest, ARunThatDidNotCompleteLeavesTheMemoryAsItWas) {
    for (int i = 0; i < 5; ++i) file(von("f" + std::to_string(i)), "x");
    RunParams p = params();
    // A last run before the files were made turns them into new ones, so there is a copy to
    // cancel.
    p.letzte = lastRunBeforeFiles();
    // Writes the memory and keeps its bytes, so the comparison at the end covers the whole file
    // and not just selected fields.
    const std::string before = [&] {
        RunMemory m;
        m.key = memoryKey(p);
        m.letzte = p.letzte;
        saveRunMemory(memoryFile(p), m);
        return readFile(memoryFile(p));
    }();
    p.memory = RunParams::Memory::Kept;
    // Cancelled during its first copy.
    clock.eachNow = [&] {
        if (auto kopie = display.kopie()) kopie->AbbrechenClick();
    };
    const RunResult r = run(p);
    clock.eachNow = nullptr;
    EXPECT_TRUE(r.Abbrecher);
    // No end time is given, so the job has no new last run that the old memory would fail to
    // match.
    EXPECT_EQ(r.Ende, 0);
    EXPECT_EQ(readFile(memoryFile(p)), before);
}

TEST_F(MemoryStateTest, AMemoryThatCannotBeWrittenIsReported) {
    file(von("a.txt"), "a");
    RunParams p = params();
    p.memory = RunParams::Memory::None;
    // A file where the folder of memories belongs.
    fs::remove_all(dir / "Laeufe");
    // A regular file under this name keeps the folder from being created, so saving fails whatever
    // the user's rights.
    writeFile(dir / "Laeufe", "");
    const RunResult r = run(p);
    EXPECT_FALSE(r.Abbrecher);
    // The run itself went through, but counts an error: without its memory the next run could not
    // delete anything.
    EXPECT_EQ(r.Ergebnis.fehler, 1);
    EXPECT_TRUE(r.Ergebnis.failed());
    // back() on an empty list is undefined, so the test stops here if no message was shown.
    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(dialogs.shown().back().kind, "error");
    EXPECT_THAT(dialogs.shown().back().text,
                ::testing::HasSubstr("Gedächtnis des Laufs nicht geschrieben: " + memoryFile(p)));
}

// A run killed while it wrote its memory left the unfinished file; the pair's next run
// removes it, and nothing of another pair's.
TEST_F(MemoryStateTest, AnUnfinishedMemoryOfAKilledRunIsRemovedByTheNextRun) {
    file(von("a.txt"), "a");
    RunParams p = params();
    p.memory = RunParams::Memory::None;
    RunParams other = p;
    // The kind of run is part of the key, so the same two folders get a second memory with its own
    // file name.
    other.art = 2;
    const std::string stale = memoryFile(p) + ".0123456789abcdef.tmp";
    const std::string others = memoryFile(other) + ".fedcba9876543210.tmp";
    // Begins and ends like a leftover of this pair, but the middle part is not 16 hexadecimal
    // digits. The clean-up has to match the full pattern, or it would remove a file it did not
    // make.
    const std::string unlike = memoryFile(p) + ".kein-rest.tmp";
    for (const std::string& path : {stale, others, unlike}) {
        fs::create_directories(fs::path(path).parent_path());
        writeFile(path, "halb");
    }
    const RunResult r = run(p);
    EXPECT_FALSE(r.Abbrecher);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(others));
    EXPECT_TRUE(fs::exists(unlike));
    EXPECT_TRUE(fs::exists(memoryFile(p)));
}

// A memory written before records were kept leaves the access rule; a file made after that
// run had started, which the run did not write, was never seen by it and is not deleted.
TEST_F(MemoryStateTest, AFileMadeWhileTheLastRunWentOnIsNotDeletedByAMemoryWithoutRecords) {
    RunParams p = params();
    p.letzte = lastRunAfterFiles();
    p.memory = RunParams::Memory::Kept;
    RunMemory memory;
    memory.key = memoryKey(p);
    memory.letzte = p.letzte;
    // The system sets a file's change time itself and it cannot be set back, so the start is taken
    // from the real clock and not from the test's own.
    clock_gettime(CLOCK_REALTIME, &memory.start);
    memory.start.tv_sec -= 60;  // the last run started a minute ago
    memory.end = memory.start;
    ASSERT_EQ(saveRunMemory(memoryFile(p), memory), 0);
    file(von("alt.txt"), "a");  // its change time is now: made after that start
    file(von("keep.txt"), "k");
    file(nach("keep.txt"), "k");
    const RunResult r = run(p);
    // letzte alone would make alt.txt a deletion; its change time, about a minute after the
    // remembered start, overrules that, and the file is copied instead.
    EXPECT_EQ(r.Ergebnis.geloescht, 0);
    EXPECT_EQ(readFile(nach("alt.txt")), "a");
    EXPECT_TRUE(logged(lineOf(r, 7,
                              "               Nicht gelöscht, nach Beginn des letzten Laufs "
                              "angelegt")));
}

}  // namespace
}  // namespace tandrel
