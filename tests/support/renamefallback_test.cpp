/*
 * Runs the renaming, copying and log rotation code as if on file systems that lack a no-replace
 * rename or hard links, and on a server that holds a file for a while after its close. The shim's
 * global switches make the system calls fail: AsOn sets refuseNoReplace and refuseHardLinks for a
 * scope, HeldFileTest sets stillHeld. The code under test then has to reach the same result
 * another way or hand back the errno value.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/filecopy.h"
#include "support/fileio.h"
#include "tests/fakes/logfixture.h"
#include "tests/fakes/renameshim.h"

namespace tandrel {
namespace {

using test::fileExists;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The file systems a no-replace rename meets: one that has it, one that answers EINVAL,
// and one that has neither it nor hard links.
struct FileSystem {
    const char* name;
    bool noReplace;
    bool hardLinks;
};
constexpr FileSystem kFileSystems[] = {
    {"local", true, true}, {"network", false, true}, {"without links", false, false}};

// Switches the shim for as long as the object lives. The destructor clears the switches instead of
// restoring earlier values, so two of these must not be nested.
class AsOn {
public:
    explicit AsOn(const FileSystem& fs) {
        test::refuseNoReplace = !fs.noReplace;
        test::refuseHardLinks = !fs.hardLinks;
    }
    ~AsOn() {
        test::refuseNoReplace = false;
        test::refuseHardLinks = false;
    }
    AsOn(const AsOn&) = delete;
    AsOn& operator=(const AsOn&) = delete;
};

// Backs up the tests below: if the shim let these calls through, they could pass without ever
// taking the fallback.
TEST(RenameFallback, ShimAnswersAsTheFileSystemWould) {
    TempDir dir;
    writeFile(dir / "a", "A");
    AsOn fs(kFileSystems[2]);
    EXPECT_NE(
        renameat2(AT_FDCWD, (dir / "a").c_str(), AT_FDCWD, (dir / "b").c_str(), RENAME_NOREPLACE),
        0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_NE(linkat(AT_FDCWD, (dir / "a").c_str(), AT_FDCWD, (dir / "b").c_str(), 0), 0);
    EXPECT_EQ(errno, EPERM);
    EXPECT_FALSE(fileExists(dir / "b"));
}

TEST(RenameFallback, ATakenNameIsNeverReplaced) {
    for (const FileSystem& f : kFileSystems) {
        SCOPED_TRACE(f.name);
        TempDir dir;
        AsOn fs(f);
        writeFile(dir / "a", "A");
        writeFile(dir / "b", "B");
        // renameFile gives back 0 or an errno value, and EEXIST has to come with both files
        // untouched.
        EXPECT_EQ(renameFile(dir / "a", dir / "b"), EEXIST);
        EXPECT_EQ(readFile(dir / "a"), "A");
        EXPECT_EQ(readFile(dir / "b"), "B");

        EXPECT_EQ(renameFile(dir / "a", dir / "c"), 0);
        EXPECT_FALSE(fileExists(dir / "a"));
        EXPECT_EQ(readFile(dir / "c"), "A");
        EXPECT_EQ(renameFile(dir / "fehlt", dir / "d"), ENOENT);

        // Folders cannot be hard linked, so a way by link and unlink does not serve them. A plain
        // rename of a folder onto a file would answer ENOTDIR; the test wants EEXIST, the same as
        // for files.
        std::filesystem::create_directories(dir / "ordner/innen");
        EXPECT_EQ(renameFile(dir / "ordner", dir / "b"), EEXIST);
        EXPECT_EQ(renameFile(dir / "ordner", dir / "verschoben"), 0);
        EXPECT_TRUE(fileExists(dir / "verschoben/innen"));
    }
}

class RotationFallbackTest : public test::LogFixture {
protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "C");
        log.setFktLogText("Haupt");
    }
};

TEST_F(RotationFallbackTest, ArchivesShiftWithoutANoReplaceRename) {
    for (const FileSystem& f : kFileSystems) {
        SCOPED_TRACE(f.name);
        // The rounds share the fixture's folder, and archives left from the round before would
        // shift the numbers.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        AsOn fs(f);
        writeSettings("LLev=1\nLArt=1\nLAnz=3\n");
        log.Reset(dir.path(), 1);
        // Four lines make four rotations. With LAnz=3 the file begun by Reset is the one dropped,
        // which leaves vier in Main.log, drei in V1, zwei in V2 and eins in V3.
        for (const char* day : {"eins", "zwei", "drei", "vier"}) {
            clock.advanceSeconds(86400 * 1.1);
            log.MainLog(1, day);
        }
        EXPECT_NE(readFile(dir / "Main.log").find(")vier"), std::string::npos);
        EXPECT_NE(readFile(dir / "Main V1.log").find(")drei"), std::string::npos);
        EXPECT_NE(readFile(dir / "Main V2.log").find(")zwei"), std::string::npos);
        EXPECT_NE(readFile(dir / "Main V3.log").find(")eins"), std::string::npos);
        EXPECT_FALSE(fileExists(dir / "Main V4.log"));
        EXPECT_TRUE(dialogs.shown().empty());
    }
}

// An SMB server refuses to remove or rename a file for some milliseconds after its close.
class HeldFileTest : public testing::Test {
protected:
    // stillHeld is global. TearDown runs before dir is destroyed, and after a failed assertion
    // too, so neither the cleanup nor the next test meets a held file.
    void TearDown() override { test::stillHeld = 0; }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        // The iterator promises no order, hence the sort below.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }
    // A copy made the way it is made where a file system has neither unnamed files' links nor
    // a no-replace rename: written under a temporary name, closed, then renamed.
    int copy(const std::string& content, bool onlyNew, int held) {
        AsOn fs(kFileSystems[2]);
        const FileHandle folder(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        CopyTarget to;
        if (const int error = to.create(folder.fd(), "ziel.txt", 0644); error != 0) return error;
        EXPECT_EQ(write(to.fd(), content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        // Set only after the write, so that place() and what follows it are the steps that meet
        // the held file.
        test::stillHeld = held;
        return to.place(onlyNew);
    }

    TempDir dir;
};

TEST_F(HeldFileTest, ACopyTakesItsNameOnceTheServerLetsGo) {
    EXPECT_EQ(copy("neu", true, 3), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"ziel.txt"});
    EXPECT_EQ(readFile(dir / "ziel.txt"), "neu");

    // onlyNew is false here, as ziel.txt is already there and has to be replaced.
    EXPECT_EQ(copy("neuer", false, 3), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"ziel.txt"});
    EXPECT_EQ(readFile(dir / "ziel.txt"), "neuer");
}

TEST_F(HeldFileTest, ALeftoverGoesOnceTheServerLetsGo) {
    writeFile(dir / ".~tandrel-0123456789abcdef.tmp", "halb");
    const FileHandle folder(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    test::stillHeld = 3;
    EXPECT_EQ(removeStaleCopyTemp(folder.fd(), ".~tandrel-0123456789abcdef.tmp"), 0);
    EXPECT_TRUE(names().empty());
}

// A server that never lets go: the work goes on after a while, with the error.
TEST_F(HeldFileTest, AFileHeldForGoodFailsWithoutHarm) {
    writeFile(dir / "ziel.txt", "alt");
    // 1 << 20 stands for a hold without end, far longer than the copy keeps trying. The temporary
    // file cannot be removed either, so it stays beside the old ziel.txt.
    EXPECT_EQ(copy("neu", false, 1 << 20), EBUSY);
    EXPECT_EQ(readFile(dir / "ziel.txt"), "alt");

    // What is left is known for a leftover and goes once the server lets go.
    std::vector<std::string> left = names();
    std::erase(left, "ziel.txt");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(isCopyTempName(left[0]));
    const FileHandle folder(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(removeStaleCopyTemp(folder.fd(), left[0].c_str()), EBUSY);
    test::stillHeld = 0;
    EXPECT_EQ(removeStaleCopyTemp(folder.fd(), left[0].c_str()), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"ziel.txt"});
}

}  // namespace
}  // namespace tandrel
