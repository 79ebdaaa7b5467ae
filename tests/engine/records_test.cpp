#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/fakes/situationfixture.h"

namespace tandrel {
namespace {

using namespace test;
using Tree = std::map<std::string, std::string>;
namespace fs = std::filesystem;

// Both times of a file, to the nanosecond; its change time stays the moment of the call.
void setTimes(const std::string& path, timespec time) {
    const timespec times[2] = {time, time};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The zone of the local clock for one scope.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) was_ = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        setenv("TZ", was_.c_str(), 1);
        tzset();
    }

private:
    std::string was_;
};

// A file system of its own, as a drive is: mounted at a folder, and plugged in (bound) at
// another and pulled out again as often as a test likes, keeping its files meanwhile.
class Drive {
public:
    explicit Drive(const std::string& folder) : store_(folder) {
        fs::create_directories(folder);
        mounted_ = mount("tandrel-test", folder.c_str(), "tmpfs", 0, "size=4m") == 0;
    }
    ~Drive() {
        unplug();
        if (mounted_) umount2(store_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    void plug(const std::string& at) {
        fs::create_directories(at);
        ASSERT_EQ(mount(store_.c_str(), at.c_str(), nullptr, MS_BIND, nullptr), 0);
        at_ = at;
    }
    void unplug() {
        if (!at_.empty()) umount2(at_.c_str(), MNT_DETACH);
        at_.clear();
    }

private:
    std::string store_;
    std::string at_;
    bool mounted_ = false;
};

class RecordTest : public SituationTest {
protected:
    // A two-way pair in step after its first run, holding f.txt with content v1 of `time`,
    // and keep.txt.
    RunResult inStep(const RunParams& p, timespec time = {kOld, 123}) {
        emptyFolders();
        fs::remove_all(dir / "Laeufe");
        file(von("keep.txt"), "k");
        file(von("f.txt"), "v1");
        setTimes(von("f.txt"), time);
        const RunResult r = first(p);
        // Not read: reading the copy would make it used since the run.
        EXPECT_EQ(fs::file_size(nach("f.txt")), 2u);
        return r;
    }
    bool warned(const std::string& part) const {
        for (const auto& shown : dialogs.shown())
            if (shown.kind == "warning" && shown.text.find(part) != std::string::npos) return true;
        return false;
    }
};

// One side changed since the last run goes over, whatever its clock says: older-dated edits
// (a clock behind, a time zone or DST change), versions restored from a backup, edits inside
// one second, and files that grew with their time kept.
TEST_F(RecordTest, TheSideThatChangedGoesOverWhateverItsClockSays) {
    const timespec k2050{2524608000, 0};
    struct Case {
        const char* name;
        timespec firstTime;
        bool inSource;
        std::string content;
        timespec time;
        const char* zone;  // the local time zone of the second run, or none
    };
    const Case cases[] = {
        {"source edited, dated an hour before the last run",
         {kOld, 123},
         true,
         "edited",
         {kOld - 3600, 0},
         nullptr},
        {"target edited, dated an hour before the last run",
         {kOld, 123},
         false,
         "edited",
         {kOld - 3600, 0},
         nullptr},
        {"source restored from a backup with its old time",
         {kOld, 123},
         true,
         "backup",
         {kOld - 86400 * 365, 0},
         nullptr},
        {"target edited in the same second, same size",
         {kOld, 123},
         false,
         "v2",
         {kOld, 500000000},
         nullptr},
        {"source grew with its time kept",
         {kOld, 123},
         true,
         "v1 and then some",
         {kOld, 123},
         nullptr},
        {"source edited, the other copy dated 2050", k2050, true, "edited", {kOld, 0}, nullptr},
        {"source edited in New York after a run in Berlin",
         {kOld, 123},
         true,
         "edited",
         {kOld - 1800, 0},
         "EST5EDT,M3.2.0,M11.1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunParams p = params();
        const RunResult r1 = inStep(p, c.firstTime);
        const std::string changed = c.inSource ? von("f.txt") : nach("f.txt");
        fs::remove(changed);  // a new inode, as an editor that saves by rename makes
        writeFile(changed, c.content);
        setTimes(changed, c.time);
        std::optional<TimeZone> zone;
        if (c.zone) zone.emplace(c.zone);
        const RunResult r2 = next(p, r1);
        EXPECT_EQ(r2.Ergebnis.kopiert, 1);
        EXPECT_EQ(r2.Ergebnis.offen, 0);
        EXPECT_EQ(readFile(von("f.txt")), c.content);
        EXPECT_EQ(readFile(nach("f.txt")), c.content);
        EXPECT_TRUE(
            logged(lineOf(r2, 7,
                          std::string(13, ' ') + "Laut Gedächtnis des letzten Laufs: nur in " +
                              (c.inSource ? "Herkunft" : "Ziel") + " geändert")));
        expectConverged(p, r2);
    }
}

// Both sides changed is a double change, even when one side's time lies before the last run.
TEST_F(RecordTest, BothChangedIsADoubleChangeWhateverTheClocksSay) {
    RunParams p = params();
    const RunResult r1 = inStep(p);
    writeFile(von("f.txt"), "source");
    setTimes(von("f.txt"), {kOld - 7200, 0});
    writeFile(nach("f.txt"), "target!");
    const RunResult r2 = next(p, r1);  // asked, the question closed: left open
    EXPECT_EQ(r2.Ergebnis.offen, 1);
    EXPECT_EQ(r2.Ergebnis.kopiert, 0);
    EXPECT_EQ(readFile(von("f.txt")), "source");
    EXPECT_EQ(readFile(nach("f.txt")), "target!");
    EXPECT_TRUE(
        logged(lineOf(r2, 7,
                      std::string(13, ' ') + "Laut Gedächtnis des letzten Laufs: auf beiden Seiten "
                                             "geändert")));
    // Still open next time; the user then keeps the source's version.
    const RunResult r3 = next(p, r2);
    EXPECT_EQ(r3.Ergebnis.offen, 1);
    p.w2 = 2;
    const RunResult r4 = next(p, r3);
    EXPECT_EQ(readFile(nach("f.txt")), "source");
    expectConverged(p, r4);
}

// A file on one side only: deleted when it is as the last run left it, copied back when it
// changed since, and copied when the last run never had it in step, whatever its times.
TEST_F(RecordTest, AOneSidedFileIsJudgedByItsRecord) {
    struct Case {
        const char* name;
        std::function<void()> change;
        Tree both;  // what each side holds afterwards
    };
    const Case cases[] = {
        {"deleted on the target, untouched in the source",
         [this] { fs::remove(nach("f.txt")); },
         {{"keep.txt", "k"}}},
        {"deleted in the source, read on the target without moving its access time",
         [this] {
             fs::remove(von("f.txt"));
             // As on a relatime or noatime mount: read without moving any time of the file.
             const int fd = open(nach("f.txt").c_str(), O_RDONLY | O_NOATIME);
             char byte = 0;
             EXPECT_EQ(read(fd, &byte, 1), 1);
             close(fd);
         },
         {{"keep.txt", "k"}}},
        {"deleted on the target, edited in the source since",
         [this] {
             fs::remove(nach("f.txt"));
             writeFile(von("f.txt"), "v2");
             setTimes(von("f.txt"), {kOld - 3600, 0});
         },
         {{"f.txt", "v2"}, {"keep.txt", "k"}}},
        {"deleted in the source, replaced on the target by an older version",
         [this] {
             fs::remove(von("f.txt"));
             fs::remove(nach("f.txt"));
             file(nach("f.txt"), "v0", kOld - 86400);
         },
         {{"f.txt", "v0"}, {"keep.txt", "k"}}},
        {"new on the target with old times, as copied onto a stick",
         [this] { file(nach("stick.txt"), "s", kOld - 86400 * 700); },
         {{"f.txt", "v1"}, {"keep.txt", "k"}, {"stick.txt", "s"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunParams p = params();
        const RunResult r1 = inStep(p);
        c.change();
        const RunResult r2 = next(p, r1);
        EXPECT_EQ(tree(von()), c.both);
        EXPECT_EQ(tree(nach()), c.both);
        expectConverged(p, r2);
    }
}

TEST_F(RecordTest, SubfoldersSwitchedOffAndOnKeepAFileNewBelow) {
    RunParams p = params();
    file(von("sub/a.txt"), "a");
    const RunResult r1 = first(p);
    ASSERT_EQ(readFile(nach("sub/a.txt")), "a");
    p.uv = false;
    const RunResult r2 = next(p, r1);
    file(nach("sub/new.txt"), "new");
    p.uv = true;
    const RunResult r3 = next(p, r2);
    EXPECT_EQ(readFile(von("sub/new.txt")), "new");
    EXPECT_EQ(readFile(nach("sub/new.txt")), "new");
    expectConverged(p, r3);
}

// A folder's access time moves whenever it is listed; the records decide without it.
TEST_F(RecordTest, AFolderDeletedOnOneSideGoesUnlessSomethingBelowChanged) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "a file below edited on the other side" : "nothing changed below");
        emptyFolders();
        fs::remove_all(dir / "Laeufe");
        const RunParams p = params();
        file(von("keep.txt"), "k");
        file(von("sub/deep/a.txt"), "a");
        const RunResult r1 = first(p);
        fs::remove_all(von("sub"));
        // Listed since the run, as a file manager or the run itself lists it.
        const timespec now{time(nullptr) + 5, 0};
        const timespec times[2] = {now, {0, UTIME_OMIT}};
        utimensat(AT_FDCWD, nach("sub").c_str(), times, 0);
        utimensat(AT_FDCWD, nach("sub/deep").c_str(), times, 0);
        if (edited) {
            writeFile(nach("sub/deep/a.txt"), "A");
            setTimes(nach("sub/deep/a.txt"), {kOld - 60, 0});
        }
        const RunResult r2 = next(p, r1);
        EXPECT_EQ(fileExists(nach("sub/deep/a.txt")), edited);
        EXPECT_EQ(fileExists(von("sub/deep/a.txt")), edited);
        expectConverged(p, r2);
    }
}

// A copy that failed leaves no record: an edit of the other side afterwards meets the first
// side's edit as a double change instead of overwriting it.
TEST_F(RecordTest, AFailedCopyThenAnEditOnTheOtherSideIsADoubleChange) {
    const RunParams p = params();
    const RunResult r1 = inStep(p);
    writeFile(von("f.txt"), "source edit");
    const RunResult r2 = whileWritten(von("f.txt"), [&] { return next(p, r1); });
    EXPECT_EQ(r2.Ergebnis.fehler, 1);
    writeFile(nach("f.txt"), "target edit");
    setTimes(nach("f.txt"), {kFuture, 0});
    const RunResult r3 = next(p, r2);
    EXPECT_EQ(r3.Ergebnis.offen, 1);
    EXPECT_EQ(readFile(von("f.txt")), "source edit");
    EXPECT_EQ(readFile(nach("f.txt")), "target edit");
}

// The user saves the target's version while the run asks about it: the answer's copy does
// not overwrite that save, and the next run asks again.
TEST_F(RecordTest, AVersionSavedWhileTheRunAsksIsNotOverwritten) {
    const RunParams p = params();
    const RunResult r1 = inStep(p);
    writeFile(von("f.txt"), "source");
    writeFile(nach("f.txt"), "target");
    dialogs.doubleChangeAnswers = {DoubleChangeAnswer::Ja};
    dialogs.onDoubleChange = [this] { writeFile(nach("f.txt"), "saved meanwhile"); };
    const RunResult r2 = next(p, r1);
    dialogs.onDoubleChange = nullptr;
    EXPECT_EQ(readFile(nach("f.txt")), "saved meanwhile");
    EXPECT_EQ(readFile(von("f.txt")), "source");
    EXPECT_EQ(r2.Ergebnis.kopiert, 0);
    EXPECT_TRUE(
        logged(lineOf(r2, 2, "Nicht kopiert, Ziel seit der Prüfung verändert: " + nach("f.txt"))));
    const RunResult r3 = next(p, r2);
    EXPECT_EQ(r3.Ergebnis.offen, 1);
    EXPECT_EQ(readFile(nach("f.txt")), "saved meanwhile");
}

// One-way and archive pairs copy what the last run failed to copy and what a new target lacks,
// however old it is.
TEST_F(RecordTest, OneWayAndArchivePairsCatchUp) {
    for (const int8_t art : {int8_t{2}, int8_t{3}}) {
        SCOPED_TRACE(art == 2 ? "one-way" : "archive");
        emptyFolders();
        fs::remove_all(dir / "Laeufe");
        RunParams p = params();
        p.art = art;
        file(von("a.txt"), "a");
        file(von("b.txt"), "b");
        const RunResult r1 = whileWritten(von("b.txt"), [&] { return first(p); });
        EXPECT_EQ(r1.Ergebnis.fehler, 1);
        const RunResult r2 = next(p, r1);
        EXPECT_EQ(r2.Ergebnis.fehler, 0);
        EXPECT_EQ(r2.Ergebnis.kopiert, 1);
        const std::string copied = art == 2 ? nach("b.txt") : r2.NachDir + "/b.txt";
        EXPECT_EQ(readFile(copied), "b");
        // Nothing changed: nothing copied.
        EXPECT_EQ(next(p, r2).Ergebnis.kopiert, 0);
    }
    // A one-way pair pointed at a new, empty target.
    emptyFolders();
    RunParams p = params();
    p.art = 2;
    p.letzte = lastRunAfterFiles();
    p.memory = RunParams::Memory::None;
    file(von("old.txt"), "old");
    run(p);
    EXPECT_EQ(readFile(nach("old.txt")), "old");
}

// A drive below a root that is unplugged leaves an empty folder: nothing below it is deleted
// on either side, and once it is back the pair converges with nothing lost. Another drive in
// its place never had its files: they are copied onto it, not deleted from the source.
TEST_F(RecordTest, AMountPointNoLongerMountedDeletesNothing) {
    const RunParams p = params();
    file(von("photos/a.jpg"), "a");
    file(von("photos/b.jpg"), "b");
    file(von("note.txt"), "n");
    Drive drive(dir / "drive");
    if (!drive.mounted()) GTEST_SKIP() << "mounting needs root";
    drive.plug(nach("photos"));
    const RunResult r1 = first(p);
    ASSERT_EQ(readFile(nach("photos/a.jpg")), "a");

    drive.unplug();  // the drive's files are gone, its folder stays
    const RunResult r2 = next(p, r1);
    EXPECT_GT(r2.Ergebnis.verweigert, 0);
    EXPECT_EQ(r2.Ergebnis.geloescht, 0);
    EXPECT_EQ(readFile(von("photos/a.jpg")), "a");
    EXPECT_EQ(readFile(von("photos/b.jpg")), "b");
    EXPECT_FALSE(fileExists(nach("photos/a.jpg")));  // nothing copied onto the bare folder
    EXPECT_TRUE(warned(nach("photos") + " war beim letzten Lauf ein eingehängtes Laufwerk"));

    // Still missing at the next run: still refused.
    const RunResult r3 = next(p, r2);
    EXPECT_GT(r3.Ergebnis.verweigert, 0);
    EXPECT_EQ(readFile(von("photos/b.jpg")), "b");

    // Plugged in again, one photo deleted from it meanwhile.
    drive.plug(nach("photos"));
    fs::remove(nach("photos/b.jpg"));
    const RunResult r4 = next(p, r3);
    EXPECT_EQ(r4.Ergebnis.verweigert, 0);
    EXPECT_EQ(readFile(von("photos/a.jpg")), "a");
    EXPECT_EQ(readFile(nach("photos/b.jpg")), "b");  // copied, not deleted
    const RunResult r4b = expectConverged(p, r4);

    // Another drive in its place, holding none of the photos.
    Drive other(dir / "other");
    drive.unplug();
    other.plug(nach("photos"));
    file(nach("photos/c.jpg"), "c");
    RunResult r5 = next(p, r4b);
    EXPECT_GT(r5.Ergebnis.verweigert, 0);
    EXPECT_TRUE(warned(nach("photos") + " ist ein anderes Laufwerk als beim letzten Lauf"));
    r5 = next(p, r5);
    EXPECT_EQ(r5.Ergebnis.geloescht, 0);
    EXPECT_EQ(tree(von("photos")), (Tree{{"a.jpg", "a"}, {"b.jpg", "b"}, {"c.jpg", "c"}}));
    expectConverged(p, r5);
    other.unplug();
}

// The same drive, mounted but empty (its files lost, or a blank drive cloned from it): not
// believed, nothing of the other side is deleted.
TEST_F(RecordTest, AnEmptyDriveAtAMountPointDeletesNothing) {
    const RunParams p = params();
    file(von("photos/a.jpg"), "a");
    file(von("note.txt"), "n");
    Drive drive(dir / "drive");
    if (!drive.mounted()) GTEST_SKIP() << "mounting needs root";
    drive.plug(nach("photos"));
    const RunResult r1 = first(p);
    ASSERT_EQ(fs::file_size(nach("photos/a.jpg")), 1u);

    fs::remove(nach("photos/a.jpg"));
    const RunResult r2 = next(p, r1);
    EXPECT_GT(r2.Ergebnis.verweigert, 0);
    EXPECT_EQ(r2.Ergebnis.geloescht, 0);
    EXPECT_EQ(readFile(von("photos/a.jpg")), "a");
    EXPECT_TRUE(warned(nach("photos") + " war beim letzten Lauf ein eingehängtes Laufwerk"));
    drive.unplug();
}

// Two drives used in turn at the target's place: the second never had the first one's files,
// so none of them counts as deleted; the run fills the drive and says so.
TEST_F(RecordTest, ARootOnAnotherDriveDeletesNothing) {
    const RunParams p = params();
    auto drive = std::make_unique<Drive>(nach());
    if (!drive->mounted()) GTEST_SKIP() << "mounting needs root";
    file(von("a.txt"), "a");
    file(von("b.txt"), "b");
    const RunResult r1 = first(p);
    ASSERT_EQ(readFile(nach("b.txt")), "b");

    drive.reset();
    drive = std::make_unique<Drive>(nach());  // another drive, holding one of the files
    file(nach("a.txt"), "a");
    const RunResult r2 = next(p, r1);
    EXPECT_GT(r2.Ergebnis.verweigert, 0);
    EXPECT_EQ(r2.Ergebnis.geloescht, 0);
    EXPECT_EQ(readFile(von("b.txt")), "b");
    EXPECT_EQ(readFile(nach("b.txt")), "b");
    EXPECT_TRUE(warned(dir / "nach" + " liegt auf einem anderen Laufwerk als beim letzten Lauf"));
    expectConverged(p, r2);
}

// A side that holds only what the desktop makes on a drive by itself is empty.
TEST_F(RecordTest, ARootHoldingOnlyTheDesktopsFoldersCountsAsEmptied) {
    const RunParams p = params();
    for (int i = 0; i < 3; ++i) file(von("f" + std::to_string(i)), "x");
    const RunResult r1 = first(p);
    for (const auto& entry : fs::directory_iterator(nach())) fs::remove_all(entry.path());
    folder(nach(".Trash-1000/files"));
    folder(nach("lost+found"));
    const RunResult r2 = next(p, r1);
    EXPECT_TRUE(r2.Abbrecher);
    EXPECT_EQ(tree(von()).size(), 3u);
}

// A memory written before records: the pair runs once by the clock rules (no copy storm, an
// untouched one-sided file deleted) and then records.
TEST_F(RecordTest, AMemoryWithoutRecordsRunsOnceByTheClockThenRecords) {
    RunParams p = params();
    p.letzte = lastRunAfterFiles();
    file(von("same.txt"), "s");
    file(nach("same.txt"), "s");
    file(von("gone.txt"), "g");
    const RunResult r1 = run(p);  // the fixture's memory holds no records
    EXPECT_EQ(r1.Ergebnis.kopiert, 0);
    EXPECT_FALSE(fileExists(von("gone.txt")));
    RunMemory memory;
    int error = 0;
    ASSERT_EQ(loadRunMemory(memoryFile(p), memoryKey(p), memory, error), MemoryLoad::Loaded);
    EXPECT_TRUE(memory.recorded);
    EXPECT_TRUE(memory.walked(pathHash("")));
}

}  // namespace
}  // namespace tandrel
