#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/filecopy.h"
#include "tests/fakes/mountedtarget.h"
#include "tests/fakes/situationfixture.h"

namespace tandrel {
namespace {

using namespace test;
using Tree = std::map<std::string, std::string>;
namespace fs = std::filesystem;

// What a kind of target can hold.
struct Target {
    const char* kind;
    bool windowsNames;          // FAT, exFAT and SMB: no ":" "?" "*" and the like, case folded
    bool posix;                 // modes, links and pipes
    bool vanishes;              // a server or FUSE daemon that can go away while mounted
    bool cachesWrites = false;  // takes writes while its server is away, sends them once back
};

std::string nameOf(const testing::TestParamInfo<Target>& info) {
    std::string name = info.param.kind;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

bool isCopyTemp(const std::string& relative) {
    return isCopyTempName(fs::path(relative).filename().string());
}

// Every entry of part stands in whole, with the same content.
void expectWithin(const Tree& part, const Tree& whole) {
    for (const auto& [name, content] : part) {
        const auto there = whole.find(name);
        EXPECT_TRUE(there != whole.end() && there->second == content) << name;
    }
}

int64_t actions(const RunResult& r) {
    return r.Ergebnis.kopiert + r.Ergebnis.geloescht + r.Ergebnis.offen + r.Ergebnis.fehler +
           r.Ergebnis.verweigert;
}

// A pair whose target is a real mount of one kind, the source on the test's own disk.
class TargetTest : public SituationTest, public testing::WithParamInterface<Target> {
protected:
    void SetUp() override {
        mount = std::make_unique<MountedTarget>(GetParam().kind, nach());
        ASSERT_TRUE(mount->mounted()) << mount->failure();
        // A new ext4 holds lost+found, which is no file of the pair's.
        fs::remove(nach("lost+found"));
        for (const auto& [name, content] : tree(nach()))
            ADD_FAILURE() << "on a new mount: " << name;
    }
    void TearDown() override { mount.reset(); }
    void settle(const std::string& path) const override {
        if (path.rfind(nach(), 0) == 0) EXPECT_TRUE(mount->settle()) << path;
    }

    // Files with odd seconds and parts of seconds, as users' files have.
    void someFiles() {
        file(von("a.txt"), "a", kOld + 1);
        file(von("sub/b.txt"), "bb", kOld + 3);
        file(von("sub/deep/c.txt"), "ccc", kOld + 7);
        struct timespec times[2] = {{kOld + 11, 123456789}, {kOld + 11, 987654321}};
        file(von("nanos.txt"), "n");
        utimensat(AT_FDCWD, von("nanos.txt").c_str(), times, 0);
        file(nach("vom-ziel.txt"), "z", kOld + 5);
    }
    // Names and sizes, read without opening a file: reading one is using it, and a file used
    // since the last run is not deleted by the next.
    static std::map<std::string, int64_t> shape(const std::string& root) {
        std::map<std::string, int64_t> result;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            result[entry.path().lexically_relative(root)] =
                entry.is_directory() ? -1 : static_cast<int64_t>(entry.file_size());
        return result;
    }
    RunResult converged(const RunParams& p) {
        someFiles();
        const RunResult r = first(p);
        EXPECT_EQ(r.Ergebnis.fehler, 0);
        EXPECT_EQ(shape(nach()), shape(von()));
        return r;
    }

    // The next run finds nothing to do.
    RunResult expectQuiet(const RunParams& p, const RunResult& previous) {
        EXPECT_EQ(tree(von()), tree(nach()));
        const RunResult again = next(p, previous);
        EXPECT_FALSE(again.Abbrecher);
        EXPECT_EQ(actions(again), 0) << told();
        return again;
    }
    // What the runs so far logged of their actions, for a failure's message.
    std::string told() const {
        std::string lines;
        for (const std::string& line : runLines())
            if (line.rfind("(1)", 0) == 0 || line.rfind("(2)", 0) == 0) lines += line + "\n";
        return lines;
    }

    std::unique_ptr<MountedTarget> mount;
};

TEST_P(TargetTest, ConvergesAndCopiesNothingTheSecondTimeNorAfterAReplug) {
    const RunParams p = params();
    const RunResult r1 = converged(p);
    EXPECT_EQ(r1.Ergebnis.kopiert, 5);
    const RunResult r2 = expectQuiet(p, r1);

    ASSERT_TRUE(mount->detach());
    ASSERT_TRUE(mount->remount()) << mount->failure();
    const RunResult r3 = next(p, r2);
    EXPECT_EQ(actions(r3), 0) << told();
    EXPECT_EQ(tree(nach()), tree(von()));
}

TEST_P(TargetTest, ChangesAndDeletionsOnBothSidesCarryOverAndADoubleChangeStaysOpen) {
    RunParams p = params();
    p.w2 = 5;  // double changes left for the user
    file(von("beide.txt"), "alt", kOld);
    const RunResult r1 = converged(p);

    file(von("a.txt"), "a neu", kFuture);
    fs::remove(von("sub/b.txt"));
    file(von("neu-herkunft.txt"), "h", kOld);
    file(nach("sub/deep/c.txt"), "c neu", kFuture);
    fs::remove(nach("vom-ziel.txt"));
    file(nach("neu-ziel.txt"), "z", kOld);
    file(von("beide.txt"), "Herkunft", kFuture);
    file(nach("beide.txt"), "Ziel!", kFuture + 60);
    const RunResult r2 = next(p, r1);
    EXPECT_EQ(r2.Ergebnis.fehler, 0);
    EXPECT_EQ(r2.Ergebnis.offen, 1);
    Tree expected = {{"a.txt", "a neu"},    {"sub", "<dir>"},
                     {"sub/deep", "<dir>"}, {"sub/deep/c.txt", "c neu"},
                     {"nanos.txt", "n"},    {"neu-herkunft.txt", "h"},
                     {"neu-ziel.txt", "z"}, {"beide.txt", "Herkunft"}};
    EXPECT_EQ(tree(von()), expected) << told();
    expected["beide.txt"] = "Ziel!";
    EXPECT_EQ(tree(nach()), expected);

    const RunResult r3 = next(p, r2);
    EXPECT_EQ(r3.Ergebnis.offen, 1);
    EXPECT_EQ(r3.Ergebnis.kopiert + r3.Ergebnis.geloescht + r3.Ergebnis.fehler, 0);
    EXPECT_EQ(readFile(nach("beide.txt")), "Ziel!");
}

// A folder removed on one side goes from the other with all it holds, in either direction.
// A user-space mount may number its entries anew between the walk and the removal, so the
// removal does not tell them by their numbers there.
TEST_P(TargetTest, AFolderRemovedOnOneSideGoesFromTheOther) {
    const RunParams p = params();
    const RunResult r1 = converged(p);
    fs::remove_all(von("sub"));
    const RunResult r2 = next(p, r1);
    EXPECT_EQ(r2.Ergebnis.fehler, 0) << told();
    EXPECT_FALSE(fileExists(nach("sub"))) << told();

    file(nach("weg/x.txt"), "x", kOld + 9);
    const RunResult r3 = next(p, r2);
    ASSERT_EQ(shape(von("weg")), shape(nach("weg")));
    fs::remove_all(nach("weg"));
    const RunResult r4 = next(p, r3);
    EXPECT_EQ(r4.Ergebnis.fehler, 0) << told();
    EXPECT_FALSE(fileExists(von("weg"))) << told();
    EXPECT_EQ(shape(nach()), shape(von()));
}

TEST_P(TargetTest, AFailedCopyIsRetriedAndNeverDeleted) {
    const RunParams p = params();
    someFiles();
    file(von("gesperrt.txt"), "g");
    const RunResult r1 = whileWritten(von("gesperrt.txt"), [&] { return first(p); });
    EXPECT_EQ(r1.Ergebnis.fehler, 1);
    EXPECT_FALSE(fileExists(nach("gesperrt.txt")));

    const RunResult r2 = next(p, r1);
    EXPECT_EQ(readFile(von("gesperrt.txt")), "g");
    EXPECT_EQ(readFile(nach("gesperrt.txt")), "g");
    expectQuiet(p, r2);
}

TEST_P(TargetTest, AnEmptiedTargetIsRefusedAndConvergesOnceBack) {
    const RunParams p = params();
    const RunResult r1 = converged(p);
    const Tree before = tree(von());

    ASSERT_TRUE(mount->detach());  // the bare mount point is left
    const RunResult r2 = next(p, r1);
    EXPECT_TRUE(r2.Abbrecher);
    EXPECT_EQ(tree(von()), before);
    EXPECT_TRUE(tree(nach()).empty());

    ASSERT_TRUE(mount->remount()) << mount->failure();
    const RunResult r3 = next(p, r1);
    EXPECT_EQ(actions(r3), 0) << told();
    EXPECT_EQ(tree(nach()), before);
}

TEST_P(TargetTest, AfterARunKilledWhileCopyingNoFileIsTornAndTheNextRunConverges) {
    const RunParams p = params();
    someFiles();
    file(von("gross.bin"), std::string(3 << 20, 'g'));
    Tree original = tree(von());
    original.merge(tree(nach()));
    context.beforeChange = [&](RunMoment m, const std::string& path) {
        if (m == RunMoment::Place && path == nach("gross.bin")) raise(SIGKILL);
    };
    EXPECT_EQ(runInChild([&] { return first(p).ended ? 0 : 1; }), -1);  // killed
    context.beforeChange = nullptr;
    Tree placed = tree(nach());
    std::erase_if(placed, [](const auto& entry) { return isCopyTemp(entry.first); });
    expectWithin(placed, original);

    const RunResult r = first(p);
    EXPECT_EQ(r.Ergebnis.fehler, 0);
    for (const auto& [name, content] : tree(nach())) EXPECT_FALSE(isCopyTemp(name)) << name;
    EXPECT_EQ(tree(nach()), tree(von()));
    expectQuiet(p, r);
}

// Names a Windows file system cannot hold, and two names it takes for one: each such file
// fails on its own and is counted; no file takes another's place and nothing is deleted.
TEST_P(TargetTest, NamesTheTargetCannotHoldFailOneByOneAndDeleteNothing) {
    const RunParams p = params();
    const Tree source = {{"a:b.txt", "1"},           {"frage?.txt", "2"},     {"stern*.txt", "3"},
                         {"zitat\".txt", "4"},       {"pfeil<>.txt", "5"},    {"rohr|.txt", "6"},
                         {"rueck\\strich.txt", "7"}, {"punkt.", "8"},         {"leer ", "9"},
                         {"gleich.txt", "klein"},    {"GLEICH.txt", "GROSS"}, {"Ordner", "<dir>"},
                         {"Ordner/x.txt", "x"},      {"ORDNER", "<dir>"},     {"ORDNER/y.txt", "y"},
                         {"normal.txt", "n"}};
    for (const auto& [name, content] : source)
        content == "<dir>" ? folder(von(name)) : file(von(name), content);

    const RunResult r1 = first(p);
    const RunResult r2 = next(p, r1);
    for (const RunResult& r : {r1, r2}) {
        EXPECT_EQ(tree(von()), source);
        const Tree target = tree(nach());
        int64_t missing = 0;
        for (const auto& [name, content] : source) {
            const auto there = target.find(name);
            if (there == target.end()) {
                missing += content == "<dir>" ? 0 : 1;
                continue;
            }
            EXPECT_EQ(there->second, content) << name;
        }
        for (const auto& [name, content] : target) EXPECT_TRUE(source.count(name)) << name;
        EXPECT_EQ(r.Ergebnis.geloescht, 0);
        EXPECT_GE(r.Ergebnis.fehler, missing) << told();
        if (GetParam().windowsNames) {
            EXPECT_GE(missing, 3);
        }
        EXPECT_EQ(readFile(nach("normal.txt")), "n");
    }
}

// Modes, links and pipes: a copy to a target without them succeeds without them and is not
// made again; a link it cannot hold is a failure of its own, a pipe is passed over.
TEST_P(TargetTest, ModesLinksAndPipesNeverMakeACopyRepeat) {
    const RunParams p = params();
    file(von("privat.txt"), "p");
    chmod(von("privat.txt").c_str(), 0600);
    file(von("programm.sh"), "#!/bin/sh\n");
    chmod(von("programm.sh").c_str(), 0755);
    symlink("privat.txt", von("verweis").c_str());
    mkfifo(von("rohr").c_str(), 0644);

    const RunResult r1 = first(p);
    EXPECT_EQ(readFile(nach("privat.txt")), "p");
    EXPECT_EQ(readFile(nach("programm.sh")), "#!/bin/sh\n");
    EXPECT_FALSE(fileExists(nach("rohr")));
    struct stat link {};
    const bool linkCopied = lstat(nach("verweis").c_str(), &link) == 0;
    if (GetParam().posix) {
        EXPECT_TRUE(linkCopied);
    }
    if (linkCopied) {
        EXPECT_TRUE(S_ISLNK(link.st_mode));
    }
    EXPECT_EQ(r1.Ergebnis.fehler, linkCopied ? 0 : 1);

    const RunResult r2 = next(p, r1);
    EXPECT_EQ(r2.Ergebnis.kopiert + r2.Ergebnis.geloescht, 0) << told();
    EXPECT_EQ(r2.Ergebnis.fehler, r1.Ergebnis.fehler);
    EXPECT_TRUE(fileExists(von("privat.txt")));
    EXPECT_EQ(lstat(von("verweis").c_str(), &link), 0);
}

// A file put on the target since the last run with its old times kept (cp -p, a file
// manager's move) shows no sign of that on a side without access times: it is new all the
// same, copied and never deleted.
TEST_P(TargetTest, AFileBroughtInWithOldTimesIsNewOnEverySide) {
    const RunParams p = params();
    const RunResult r1 = converged(p);
    file(nach("mitgebracht.txt"), "m", kOld - 86400);
    struct timespec times[2] = {{kOld - 86400, 0}, {kOld - 86400, 0}};
    utimensat(AT_FDCWD, nach("mitgebracht.txt").c_str(), times, 0);

    const RunResult r2 = next(p, r1);
    EXPECT_EQ(r2.Ergebnis.geloescht, 0);
    EXPECT_EQ(readFile(von("mitgebracht.txt")), "m");
    EXPECT_EQ(readFile(nach("mitgebracht.txt")), "m");
    expectQuiet(p, r2);
}

// A target that goes away while the run copies to it: the run ends with failures, deletes
// nothing on the source, and the next run once it is back converges.
TEST_P(TargetTest, ATargetLostDuringTheRunDeletesNothingAndConvergesOnceBack) {
    const RunParams p = params();
    const RunResult r1 = converged(p);
    for (int i = 0; i < 8; ++i) file(von("neu/f" + std::to_string(i) + ".txt"), "f");
    fs::remove(von("a.txt"));  // a deletion the run would carry over
    const Tree source = tree(von());
    bool lost = false;
    context.beforeChange = [&](RunMoment m, const std::string& path) {
        if (lost || m != RunMoment::Copy || path != nach("neu/f3.txt")) return;
        lost = true;
        GetParam().vanishes ? mount->stopServer() : mount->detach();
    };
    const RunResult r2 = next(p, r1);
    context.beforeChange = nullptr;
    ASSERT_TRUE(lost);
    // A kernel file system detached lazily goes on serving what the run holds open, and a
    // write cache what the run writes.
    if (GetParam().vanishes && !GetParam().cachesWrites) {
        EXPECT_TRUE(r2.Abbrecher || r2.Ergebnis.failed());
    }
    EXPECT_EQ(tree(von()), source);

    // Once back, nothing of the source is lost; a deletion the lost run could not carry over
    // is undone rather than guessed (the file comes back), and the sides agree.
    ASSERT_TRUE(mount->remount()) << mount->failure();
    const RunResult r3 = next(p, r2);
    EXPECT_EQ(r3.Ergebnis.fehler, 0) << told();
    const Tree after = tree(von());
    expectWithin(source, after);
    EXPECT_EQ(tree(nach()), after);
    expectQuiet(p, r3);
}

INSTANTIATE_TEST_SUITE_P(
    RealMounts, TargetTest,
    testing::Values(Target{"fat32", true, false, true}, Target{"exfat", true, false, true},
                    Target{"smb", true, false, true}, Target{"sshfs", false, true, true},
                    Target{"rclone", false, false, true},
                    Target{"rclone-cache", false, false, true, true},
                    Target{"ext4-noatime", false, true, false},
                    Target{"ext4-strictatime", false, true, false},
                    Target{"xfs", false, true, false}, Target{"btrfs", false, true, false}),
    nameOf);

}  // namespace
}  // namespace tandrel
