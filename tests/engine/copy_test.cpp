/*
 * Runs the engine on real temporary folders and checks what its copies leave behind: content,
 * times, rights, attributes, log lines, message boxes and the progress display. A typical test
 * puts files on the source side, starts a one-way run and inspects the target; some watch the copy
 * through context.beforeChange, or make system calls fail with a fault library for which the test
 * starts itself again. The recurring rule is that a destination holds either its old or its
 * complete new content, with no temporary file left over. CopyOrders, CopyTarget and
 * isTransientName are also tested alone.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <random>

#include "engine/copyorders.h"
#include "engine/runmemory.h"
#include "support/filecopy.h"
#include "support/fileio.h"
#include "tests/fakes/enginefixture.h"
#include "tests/fakes/faultchild.h"

namespace tandrel {
namespace {

using namespace test;
using Tree = std::map<std::string, std::string>;

// The size is also the seed, so a size gives the same bytes on each call and a failure can be
// repeated. Two files that must differ need different sizes.
std::string randomBytes(size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Uses lstat, so a symbolic link is described itself and not what it points to. The struct starts
// zeroed, so a path that cannot be read gives zeros and not leftover memory.
struct stat statOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// Copies with a one-way run, which copies every file of the source in its first run.
class CopyTest : public EngineFixture {
protected:
    RunParams oneWay() const {
        RunParams p = params();
        p.art = 2;
        return p;
    }
    // Counts the steps of stepped copies; onStep sees the step's number within its copy.
    void countSteps(std::function<void(int step)> onStep = {}) {
        // Each call resets the total and replaces the hook. The total runs on over all copies of a
        // run, while stepInCopy starts again with each copy and advances only when a callback is
        // given. onStep is captured by value because the hook outlives this call; what a test's
        // callback refers to must still exist during the run.
        steps = 0;
        context.beforeChange = [this, onStep](RunMoment moment, const std::string&) {
            if (moment == RunMoment::Copy) stepInCopy = 0;
            if (moment != RunMoment::CopyStep) return;
            ++steps;
            if (onStep) onStep(++stepInCopy);
        };
    }
    int steps = 0;
    int stepInCopy = 0;
    // The temporary files in the target folder.
    std::vector<std::string> temps() const {
        // An unfinished copy without a name does not show up in a directory listing, so this finds
        // only copies written under a temporary name.
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(nach()))
            if (isCopyTempName(entry.path().filename().string()))
                result.push_back(entry.path().string());
        return result;
    }
};

TEST_F(CopyTest, SmallFilesInOneGoLargeOnesIn99StepsAndARest) {
    struct Case {
        size_t size;
        bool stepped;
    };
    // The limit is 100000 bytes: one byte less is copied directly. 198000 is exactly 99 times 2000
    // and leaves no rest, while 250001 gives 99 steps of 2525 bytes and a rest of 26. The rest is
    // not counted as a step, so the count stays 99.
    const Case cases[] = {{0, false},     {1, false},     {99999, false},
                          {100000, true}, {198000, true}, {250001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::filesystem::remove_all(nach());
        folder(nach());
        // Emptied for each case, so that a log line of an earlier case cannot satisfy this one.
        writeFile(dir / "Main.log", "");
        file(von("f"), randomBytes(c.size));
        countSteps();
        const RunResult r = run(oneWay());
        EXPECT_FALSE(r.Abbrecher);
        EXPECT_EQ(readFile(nach("f")), readFile(von("f")));
        const std::string kind = c.stepped ? "Kopiere mit Status " : "Kopiere direkt ";
        EXPECT_TRUE(logged(lineOf(r, 8, kind + von("f"))));
        EXPECT_EQ(steps, c.stepped ? 99 : 0);
        EXPECT_TRUE(logged(lineOf(r, 9, "Kopie abgeschlossen")));
        const ProgressView view = display.kopie()->view();
        EXPECT_EQ(view.GDateien, 100);
        EXPECT_EQ(view.AnzahlDat, "Anzahl Dateien: 1 kopiert");
    }
}

// The size of the copy being written into the target folder, or -1: the unfinished copy has
// no name there, so it is found among the open files of this process.
int64_t unfinishedCopySize(const std::string& folder) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        // Linux shows the link of an open file without a name as its former path followed by
        // "(deleted)". Both conditions are needed: the folder's prefix leaves out unrelated files,
        // and the suffix leaves out finished files and the open folder itself. A descriptor closed
        // in the meantime gives an empty target and is skipped.
        if (target.rfind(folder, 0) != 0 || target.find("(deleted)") == std::string::npos) continue;
        struct stat st {};
        // stat on the entry under /proc/self/fd reaches the open file itself, which works although
        // no name leads to it.
        if (stat(fd.path().c_str(), &st) == 0) return st.st_size;
    }
    return -1;
}

TEST_F(CopyTest, EachStepCopiesItsShareBeforeTheBarMoves) {
    struct Case {
        int64_t size;
        int64_t step;   // an equal share of the 99
        int64_t align;  // where the steps end: on multiples of this
    };
    const Case cases[] = {
        {100000, 1010, 1},              // 99 steps of 1010 bytes and a rest of 10
        {150 << 20, 1588751, 1 << 20},  // shares of 1.5 MiB end on whole MiB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string name = "f" + std::to_string(c.size);
        std::filesystem::remove_all(von());  // only this case's file is copied
        file(von(name), randomBytes(c.size));
        std::vector<std::pair<int, int64_t>> samples;
        // Takes the bar and the file size together at each step, from inside the copy, so the two
        // belong to the same moment.
        countSteps([&](int) {
            samples.emplace_back(display.kopie()->view().GDateien, unfinishedCopySize(nach()));
        });
        run(oneWay());
        ASSERT_EQ(samples.size(), 99u);
        // Gives the size after a number of steps, rounded down to the alignment. For the large
        // file two steps make 3177502 bytes, which rounds down to 3 MiB, and three make 4766253,
        // which rounds down to 4 MiB.
        const auto endOf = [&](int steps) { return steps * c.step / c.align * c.align; };
        // A bar at n means that n shares are written and at most one more. For 100000 bytes and a
        // bar at 98 the size lies between 98980 and 99990, so the rest of 10 bytes is not there
        // yet.
        for (const auto& [bar, size] : samples) {
            EXPECT_GE(size, endOf(std::min(bar, 99))) << bar;
            EXPECT_LE(size, bar >= 99 ? c.size : endOf(bar + 1)) << bar;
            if (bar < 99) {
                EXPECT_EQ(size % c.align, 0) << bar;
            }
        }
        // The hook runs before the bar moves for its step, so the 99th sample still reads 98.
        EXPECT_EQ(samples.back().first, 98);
        EXPECT_EQ(readFile(nach(name)), readFile(von(name)));
    }
}

TEST_F(CopyTest, TheCopyTakesTheSourcesAccessRights) {
    struct Case {
        mode_t source;
        mode_t copy;
    };
    // Set-user-ID and the like are not carried over: the copy belongs to whoever copies.
    const Case cases[] = {{0640, 0640}, {0444, 0444}, {0755, 0755}, {04755, 0755}, {02770, 0770}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::filesystem::remove_all(nach());
        folder(nach());
        file(von("f"), "inhalt");
        chmod(von("f").c_str(), c.source);
        run(oneWay());
        // The mask 07777 takes in the set-user-ID, set-group-ID and sticky bits, which 0777 would
        // hide. That is how 04755 arriving as 0755 is told from 04755 arriving unchanged.
        EXPECT_EQ(statOf(nach("f")).st_mode & 07777, c.copy);
    }
}

TEST_F(CopyTest, TheCopyKeepsTheSourcesExactTimeAndIsUnchangedAfterwards) {
    struct Case {
        const char* name;
        timespec mtime;
        const char* logged;  // the time read back, as the log shows it
    };
    // The log shows local time, here one hour ahead of UTC: three days and one second before 1970
    // is 28.12.69 23:59:59 in UTC and appears as 29.12.69 00:59:59. The fraction of a second does
    // not appear in the log, so it is checked on the file.
    const Case cases[] = {
        {"odd second and nanoseconds", {kOld + 1, 500000001}, "01.01.20 12:00:01 "},
        {"even second and nanoseconds", {kOld, 999999999}, "01.01.20 12:00:00 "},
        {"odd whole second", {kOld + 3, 0}, "01.01.20 12:00:03 "},
        {"before 1980, odd second", {315532800 - 86400 * 400 - 7, 123}, "27.11.78 00:59:53 "},
        {"before 1970", {-86400 * 3 - 1, 42}, "29.12.69 00:59:59 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        writeFile(dir / "Main.log", "");
        file(von("f"), "inhalt");
        const timespec times[2] = {c.mtime, c.mtime};
        utimensat(AT_FDCWD, von("f").c_str(), times, 0);
        RunParams p = oneWay();
        p.w2 = 2;  // copies whichever side changed since the last run
        const RunResult first = run(p);
        const struct stat st = statOf(nach("f"));
        // Seconds and nanoseconds must both match. An odd second would come out one off if the
        // copy were given the time in its 2-second form.
        EXPECT_EQ(st.st_mtim.tv_sec, c.mtime.tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, c.mtime.tv_nsec);
        EXPECT_TRUE(logged(lineOf(first, 9, std::string("Setzte Datum ") + c.logged)));

        // Both packed to the same 2 seconds, so a two-way run finds nothing to do.
        writeFile(dir / "Main.log", "");
        RunParams twoWay = params();
        twoWay.letzte = lastRunBeforeFiles();
        twoWay.w2 = 1;
        const RunResult second = run(twoWay);
        EXPECT_TRUE(logged(lineOf(second, 6, "             ... Keine Änderung")));
        EXPECT_EQ(second.Ergebnis.kopiert, 0);
    }
}

TEST_F(CopyTest, AFolderNewOnOneSideTakesItsTimeOnceItsContentIsComplete) {
    // Both times lie in the past and differ from each other, so neither the time of the run nor
    // the outer folder's time can pass for the inner one's.
    const timespec folderTime{kOld + 1, 250000000};
    const timespec innerTime{kOld - 3601, 7};
    struct Case {
        const char* name;
        bool fromSource;
    };
    for (const Case& c : {Case{"source to target", true}, Case{"target to source", false}}) {
        SCOPED_TRACE(c.name);
        emptyFolders();
        // side and other swap the two folders, so one body tests both directions of a two-way run.
        const auto side = [&](const std::string& rel) {
            return c.fromSource ? von(rel) : nach(rel);
        };
        const auto other = [&](const std::string& rel) {
            return c.fromSource ? nach(rel) : von(rel);
        };
        file(side("neu/innen/a"), "a");
        file(side("neu/b"), "b");
        // The times are set after the files are in, because creating an entry changes the
        // modification time of its folder. The same holds for the engine: a time set before the
        // content is complete would be lost.
        const timespec inner[2] = {innerTime, innerTime};
        utimensat(AT_FDCWD, side("neu/innen").c_str(), inner, 0);
        const timespec outer[2] = {folderTime, folderTime};
        utimensat(AT_FDCWD, side("neu").c_str(), outer, 0);
        run(params());
        ASSERT_EQ(readFile(other("neu/innen/a")), "a");
        const struct stat neu = statOf(other("neu"));
        EXPECT_EQ(neu.st_mtim.tv_sec, folderTime.tv_sec);
        EXPECT_EQ(neu.st_mtim.tv_nsec, folderTime.tv_nsec);
        const struct stat innen = statOf(other("neu/innen"));
        EXPECT_EQ(innen.st_mtim.tv_sec, innerTime.tv_sec);
        EXPECT_EQ(innen.st_mtim.tv_nsec, innerTime.tv_nsec);
    }
}

TEST_F(CopyTest, AnUnprivilegedUserCopiesNewAndExistingFiles) {
    // Without privileges the finished copy is linked into place another way.
    file(von("neu"), "neu", kFuture);
    file(von("alt"), "neuer Inhalt", kFuture);
    file(nach("alt"), "alter Inhalt");
    giveToNobody(dir.path());
    // The lambda reports only whether the run ended, as a number. The files themselves are
    // examined afterwards from here.
    const int status = runAsNobody([&] {
        RunParams p = oneWay();
        p.letzte = lastRunBeforeFiles();
        return run(p).ended ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(nach("neu")), "neu");
    EXPECT_EQ(readFile(nach("alt")), "neuer Inhalt");
    // 65534 is the usual number of the user nobody. It shows that the new file was made without
    // privileges and belongs to whoever copied.
    EXPECT_EQ(statOf(nach("neu")).st_uid, 65534u);
    EXPECT_TRUE(temps().empty());
}

TEST_F(CopyTest, AReadOnlyDestinationIsReplaced) {
    file(von("f"), "neu");
    file(nach("f"), "alt");
    chmod(nach("f").c_str(), 0444);
    RunParams p = oneWay();
    p.letzte = lastRunBeforeFiles();
    setMtime(von("f"), kFuture);
    run(p);
    EXPECT_EQ(readFile(nach("f")), "neu");
    // The rights come from the source and not from the replaced file, so the 0444 does not
    // survive.
    EXPECT_EQ(statOf(nach("f")).st_mode & 0777, 0644u);
}

// A destination hard-linked to a file outside the pair is replaced by the copy; the file
// outside keeps its content and its rights.
TEST_F(CopyTest, ReplacingAHardLinkedDestinationLeavesItsOtherNameAlone) {
    file(von("f"), "neu");
    file(dir / "aussen", "alt");
    chmod((dir / "aussen").c_str(), 0444);
    // Both names now lead to one file with one set of rights. Writing into the destination, or
    // lifting its write protection, would therefore change the outside file as well; only putting
    // a new file in its place leaves that one alone.
    ASSERT_EQ(link((dir / "aussen").c_str(), nach("f").c_str()), 0);
    RunParams p = oneWay();
    p.letzte = lastRunBeforeFiles();
    setMtime(von("f"), kFuture);
    run(p);
    EXPECT_EQ(readFile(nach("f")), "neu");
    EXPECT_EQ(readFile(dir / "aussen"), "alt");
    EXPECT_EQ(statOf(dir / "aussen").st_mode & 0777, 0444u);
}

TEST_F(CopyTest, ASourceBeingWrittenIsASourceOpenError) {
    file(von("f"), "neu", kFuture);
    file(nach("f"), "alt");
    chmod(nach("f").c_str(), 0444);
    FileHandle writer;  // an exclusive holder, as a writer is
    // The test keeps this handle until its end, so the run cannot get its own hold on the source.
    // The EWOULDBLOCK expected in the log is the answer to a lock that is already taken.
    ASSERT_EQ(openReadExclusive(von("f"), writer), 0);
    RunParams p = oneWay();
    p.letzte = lastRunBeforeFiles();
    const RunResult r = run(p);
    EXPECT_FALSE(r.Abbrecher);
    const auto boxes = dialogs.shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Fehler");
    EXPECT_EQ(boxes[0].text, "Fehler beim Öffnen der Quelldatei\r" + von("f"));
    EXPECT_TRUE(logged(lineOf(r, 1,
                              "Kopierfehler: Quelldatei nicht erzeugt: " + von("f") + " (" +
                                  errorText(EWOULDBLOCK) + ")")));
    EXPECT_EQ(readFile(nach("f")), "alt");
    EXPECT_EQ(statOf(nach("f")).st_mode & 0777, 0444u);  // its write protection is back
    // The display counts the file as dealt with although its copy failed.
    EXPECT_EQ(display.kopie()->view().AnzahlDat, "Anzahl Dateien: 1 kopiert");
    EXPECT_TRUE(temps().empty());
}

TEST_F(CopyTest, TwoRunsReadOneSourceAtOnce) {
    // Both runs copy the one source while a third reader holds it the whole time.
    const std::string big = randomBytes(3000000);
    file(von("gross"), big);
    file(von("klein"), "klein");
    FileHandle reader;
    ASSERT_EQ(openReadShared(von("gross"), reader), 0);
    // The callbacks hold a reference to this counter, so it has to outlive both runs. The waiting
    // loop sees to that, and it also carries out work queued for the main thread while the runs go
    // on.
    std::atomic<int> ended{0};
    for (const char* target : {"eins", "zwei"}) {
        folder(dir / target);
        Vergleiche* r = Vergleiche::Create(context, {von(), dir / target, "", 2, 2, 1, 0, 0});
        r->setOnTerminate([&](Vergleiche&) { ++ended; });
        std::string failure;
        ASSERT_TRUE(r->Start(failure)) << failure;
    }
    while (ended < 2) mainThread.waitAndRun(std::chrono::milliseconds(100));
    EXPECT_TRUE(dialogs.shown().empty());
    for (const char* target : {"eins/", "zwei/"}) {
        EXPECT_EQ(readFile(dir / target + "gross"), big) << target;
        EXPECT_EQ(readFile(dir / target + "klein"), "klein") << target;
    }
}

// Network and user-space file systems report a failed write only when the file is closed, and
// some refuse to link an unnamed file. The fault library plays such a file system.
TEST_F(CopyTest, ALateErrorNeverLetsTheCopyTakeTheDestinationsName) {
    // Without the library the test starts itself again with it and takes over only the result. The
    // cases below run in that second start.
    if (!faultLibraryLoaded()) {
        EXPECT_EQ(rerunWithFaultLibrary(), 0);
        return;
    }
    // The faults pair an environment variable with the error number the call is to fail with. line
    // selects which of the two log texts and message boxes is expected, and error is the number
    // that must be named there.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> faults;
        bool destinationExists;
        const char* line;  // the log line's text before the source
        int error;
    };
    // In the third case the refused link is not itself reported: it leads to the way with a
    // temporary name, and the error named is that of the close which then fails.
    const Case cases[] = {
        {"close", {{"TANDREL_FAIL_CLOSE", EIO}}, true, "copy", EIO},
        {"close of a new file", {{"TANDREL_FAIL_CLOSE", EIO}}, false, "copy", EIO},
        {"close after linking failed",
         {{"TANDREL_FAIL_LINKAT", EINVAL}, {"TANDREL_FAIL_CLOSE", ENOSPC}},
         true,
         "copy",
         ENOSPC},
        {"time", {{"TANDREL_FAIL_FUTIMENS", EIO}}, true, "attribute", EIO},
        {"rights", {{"TANDREL_FAIL_FCHMOD", EPERM}}, true, "attribute", EPERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(nach());
        folder(nach());
        file(von("f"), "neu", kFuture);
        // With the common creation mask 022 a file asked for as 0666 is made as 0644. The rights
        // then have to be set by a separate call, which is the one the last case makes fail.
        chmod(von("f").c_str(), 0666);  // more than the creation mask lets through
        if (c.destinationExists) {
            file(nach("f"), "alt");
            chmod(nach("f").c_str(), 0444);
        }
        // Limits the faults to the target folder, so that other files in use, such as the log, are
        // not hit.
        setenv("TANDREL_FAIL_UNDER", nach().c_str(), 1);
        for (const auto& [variable, error] : c.faults)
            setenv(variable, std::to_string(error).c_str(), 1);
        RunParams p = oneWay();
        p.letzte = lastRunBeforeFiles();
        // The boxes of earlier cases stay in the list, so each case compares with the number
        // before its run.
        const size_t boxesBefore = dialogs.shown().size();
        const RunResult r = run(p);
        // Cleared right after the run, as a fault left set would also strike the next case.
        for (const auto& [variable, error] : c.faults) unsetenv(variable);
        const std::string reason = " (" + errorText(c.error) + ")";
        if (std::string(c.line) == "copy") {
            EXPECT_TRUE(
                logged(lineOf(r, 1, "Kopierfehler: " + von("f") + " nach " + nach("f") + reason)));
            ASSERT_EQ(dialogs.shown().size(), boxesBefore + 1);
            EXPECT_EQ(dialogs.shown().back().text,
                      "Fehler beim Kopieren der Datei\r" + von("f") + "\rnach\r" + nach("f"));
        } else {
            EXPECT_TRUE(logged(lineOf(
                r, 1,
                "Kopierfehler: Nach der Kopie Attribute nicht gesetzt: " + nach("f") + reason)));
            ASSERT_EQ(dialogs.shown().size(), boxesBefore + 1);
            EXPECT_EQ(dialogs.shown().back().text,
                      "Fehler beim Setzen der Attribute\r" + nach("f"));
        }
        // An existing destination keeps its content and its write protection, and a new one does
        // not appear at all, even when only the time or the rights could not be set.
        if (c.destinationExists) {
            EXPECT_EQ(readFile(nach("f")), "alt");
            EXPECT_EQ(statOf(nach("f")).st_mode & 0777, 0444u);
        } else {
            EXPECT_FALSE(test::fileExists(nach("f")));
        }
        EXPECT_TRUE(temps().empty());
    }
    unsetenv("TANDREL_FAIL_UNDER");
}

TEST_F(CopyTest, WhereUnnamedFilesCannotBeLinkedTheCopyIsWrittenUnderATemporaryName) {
    if (!faultLibraryLoaded()) {
        EXPECT_EQ(rerunWithFaultLibrary(), 0);
        return;
    }
    const std::string large = randomBytes(250001);
    for (const int error : {EINVAL, EOPNOTSUPP}) {
        SCOPED_TRACE(error);
        std::filesystem::remove_all(nach());
        folder(nach());
        // 250001 bytes are above the limit of 100000 and 7 bytes below it, so both the stepped and
        // the direct copy take the way with a temporary name.
        file(von("neu"), large, kFuture);
        file(von("alt"), "ersetzt", kFuture);
        chmod(von("alt").c_str(), 0640);
        file(nach("alt"), "alt");
        chmod(nach("alt").c_str(), 0444);
        setenv("TANDREL_FAIL_UNDER", nach().c_str(), 1);
        // A file system may refuse the link with either error number, and both must lead to the
        // other way without a message box.
        setenv("TANDREL_FAIL_LINKAT", std::to_string(error).c_str(), 1);
        RunParams p = oneWay();
        p.letzte = lastRunBeforeFiles();
        run(p);
        unsetenv("TANDREL_FAIL_LINKAT");
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_EQ(readFile(nach("neu")), large);
        EXPECT_EQ(readFile(nach("alt")), "ersetzt");
        EXPECT_EQ(statOf(nach("alt")).st_mode & 0777, 0640u);
        EXPECT_EQ(statOf(nach("neu")).st_mtim.tv_sec, kFuture);
        EXPECT_TRUE(temps().empty());
    }
    unsetenv("TANDREL_FAIL_UNDER");
}

TEST_F(CopyTest, TargetCreateErrors) {
    struct Case {
        const char* name;
        int8_t w2;
        bool targetIsFolder;
        int error;
    };
    // Removing the target folder without making it again gives ENOENT. In the last case, creating
    // f/drin makes a folder of the name the file should get, which gives EISDIR.
    const Case cases[] = {{"missing target folder", 0, false, ENOENT},
                          {"error boxes switched off", 16, false, ENOENT},
                          {"a folder in the file's place", 0, true, EISDIR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(nach());
        if (c.targetIsFolder) file(nach("f/drin"), "bleibt");
        file(von("f"), "neu");
        const size_t before = dialogs.shown().size();
        RunParams p = oneWay();
        p.w2 = c.w2;
        const RunResult r = run(p);
        EXPECT_TRUE(logged(lineOf(r, 1,
                                  "Kopierfehler: Zieldatei nicht erzeugt: " + nach("f") + " (" +
                                      errorText(c.error) + ")")));
        const auto boxes = dialogs.shown();
        // The bit 16 in w2 turns off only the message box; the log line above is expected in every
        // case.
        if (c.w2 & 16) {
            EXPECT_EQ(boxes.size(), before);
        } else {
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back().text, "Fehler beim Erzeugen der Zieldatei\r" + nach("f"));
        }
        if (c.targetIsFolder) {
            EXPECT_EQ(readFile(nach("f/drin")), "bleibt");
        }
    }
}

TEST_F(CopyTest, AFailedCopyLeavesThePreviousDestination) {
    // A file-size limit makes the write fail halfway, as a full disk would.
    file(von("f"), randomBytes(300000), kFuture);
    file(nach("f"), "alt");
    // The limit is set in a child process because it holds for a whole process, and a lowered hard
    // limit cannot be raised again without privileges. The result 2 tells a limit that could not
    // be set from a run that did not end.
    const int status = test::runInChild([&] {
        const rlimit limit{150000, 150000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        RunParams p = oneWay();
        p.letzte = lastRunBeforeFiles();
        return run(p).ended ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    // The RunResult stays behind in the child, so the line is written out here instead of being
    // built with lineOf.
    EXPECT_TRUE(logged("(1)Vergl[1]: Kopierfehler: " + von("f") + " nach " + nach("f") + " (" +
                       errorText(EFBIG) + ")"));
    EXPECT_EQ(readFile(nach("f")), "alt");
    EXPECT_TRUE(temps().empty());
}

TEST_F(CopyTest, CancelInTheMiddleOfALargeCopy) {
    struct Case {
        const char* name;
        bool destinationExists;
    };
    for (const Case c : {Case{"new file", false}, Case{"existing destination", true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(nach());
        folder(nach());
        writeFile(dir / "Main.log", "");
        file(von("gross"), randomBytes(1000000));
        if (c.destinationExists) file(nach("gross"), "alt");
        int highest = 0;
        // The click at step 41 does not cut the copy short: all 99 steps are still counted and the
        // bar still reaches 98. The cancel shows in the result, as the finished bytes are
        // discarded and the destination stays as it was. A reading of 100 is left out of highest.
        countSteps([&](int step) {
            auto kopie = display.kopie();
            const int bar = kopie->view().GDateien;
            if (bar < 100) highest = std::max(highest, bar);
            if (step == 41) kopie->AbbrechenClick();
        });
        const RunResult r = run(oneWay());
        EXPECT_TRUE(r.Abbrecher);
        EXPECT_EQ(steps, 99);
        EXPECT_EQ(highest, 98);
        const ProgressView view = display.kopie()->view();
        EXPECT_EQ(view.GDateien, 100);
        EXPECT_EQ(view.AnzahlDat, "Anzahl Dateien: 1 kopiert");
        EXPECT_TRUE(temps().empty());
        if (c.destinationExists)
            EXPECT_EQ(readFile(nach("gross")), "alt");
        else
            EXPECT_FALSE(test::fileExists(nach("gross")));
    }
}

TEST_F(CopyTest, LargeSparseFilesAreCopiedWholeAndStaySparse) {
    // The size is 3221225479 bytes, beyond what a signed 32-bit number holds. The marks lie at the
    // start, at 2147483648, the first offset past that range, and in the last 4 bytes, so a cut or
    // wrapped offset would lose at least one of them.
    const int64_t size = 3LL * 1024 * 1024 * 1024 + 7;
    {
        const int fd = open(von("gross").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Sets the length without writing data, so everything but the three marks remains a hole
        // where the file system supports it.
        ASSERT_EQ(ftruncate(fd, size), 0);
        for (const int64_t at : {int64_t{0}, int64_t{1} << 31, size - 4})
            ASSERT_EQ(pwrite(fd, "DATA", 4, at), 4);
        close(fd);
    }
    EXPECT_FALSE(run(oneWay()).Abbrecher);
    const struct stat copy = statOf(nach("gross"));
    EXPECT_EQ(copy.st_size, size);
    const int fd = open(nach("gross").c_str(), O_RDONLY);
    for (const int64_t at : {int64_t{0}, int64_t{1} << 31, size - 4}) {
        char data[4] = {};
        EXPECT_EQ(pread(fd, data, 4, at), 4);
        EXPECT_EQ(std::string(data, 4), "DATA") << at;
    }
    // Starts at 1, so that a read that delivers nothing cannot pass for a zero from the hole.
    char zero = 1;
    EXPECT_EQ(pread(fd, &zero, 1, 1 << 20), 1);
    EXPECT_EQ(zero, 0);
    close(fd);
    // The source itself shows whether the file system keeps holes; where it does not, the copy
    // cannot be expected to. st_blocks counts units of 512 bytes, and the limit of 64 MiB is far
    // above the 12 bytes of data and far below 3 GiB.
    if (statOf(von("gross")).st_blocks * 512 < size) {
        EXPECT_LT(copy.st_blocks * 512, int64_t{64} << 20);
    }
    EXPECT_EQ(display.kopie()->view().KB, "Summe: 3,221 GB / Akt.:3,221.225.479 MB");
}

TEST_F(CopyTest, TwoRunsWritingOneFolderNeverMixTheirFiles) {
    // Two pairs share a target; whichever copy ends last wins, but always with a whole file.
    const std::string one = randomBytes(2000000);
    const std::string two = randomBytes(2000001);
    for (int i = 0; i < 4; ++i) {
        file(dir / "eins/f" + std::to_string(i), one);
        file(dir / "zwei/f" + std::to_string(i), two);
    }
    std::atomic<int> ended{0};
    for (const char* source : {"eins", "zwei"}) {
        // The 16 added to w2 turns off the error boxes, as TargetCreateErrors shows. The runs may
        // get in each other's way here, so only whole files and the absence of leftovers are
        // demanded.
        Vergleiche* r = Vergleiche::Create(context, {dir / source, nach(), "", 2, 2 + 16, 1, 0, 0});
        r->setOnTerminate([&](Vergleiche&) { ++ended; });
        std::string failure;
        ASSERT_TRUE(r->Start(failure)) << failure;
    }
    while (ended < 2) mainThread.waitAndRun(std::chrono::milliseconds(100));
    for (int i = 0; i < 4; ++i) {
        const std::string copy = readFile(nach("f" + std::to_string(i)));
        EXPECT_TRUE(copy == one || copy == two) << i << ": " << copy.size() << " bytes";
    }
    EXPECT_TRUE(temps().empty());
}

TEST(CopyOrdersTest, APairIsCopiedOnceAndNeverStraightBack) {
    struct Case {
        const char* von;
        const char* nach;
        bool ordered;
    };
    CopyOrders orders;
    orders.add("/a/x", "/b/x");
    orders.add("/a/y", "/b/y");
    // Many orders, so that the table grows several times: none of them is lost.
    for (int i = 0; i < 100000; ++i) orders.add("/q/" + std::to_string(i), "/z");
    // An order holds for its two paths together. "/a/x" and "/b/y" are both known, but from
    // different orders, and "/z" was never ordered with itself, so neither pair counts.
    const Case cases[] = {
        {"/a/x", "/b/x", true},                             // the same pair
        {"/b/x", "/a/x", true},                             // straight back
        {"/b/y", "/a/y", true},  {"/z", "/q/99999", true},  // one of the many, reversed
        {"/q/0", "/z", true},    {"/a/x", "/b/y", false},   // paths of two different orders
        {"/a/X", "/b/x", false},                            // exact, case included
        {"/a/x", "/c/x", false}, {"/q/100000", "/z", false}, {"/z", "/z", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orders.contains(c.von, c.nach), c.ordered) << c.von << " -> " << c.nach;
    // The 2 orders from the start and the 100000 from the loop; the queries in between must not
    // add any.
    EXPECT_EQ(orders.size(), 100002u);
}

// Keys of 2 bits: nearly every pair shares its key with others.
uint64_t crowdedHash(std::string_view path) {
    return pathHash(path) & 3;
}

TEST(CopyOrdersTest, ACollisionOnlyEverRefusesACopy) {
    struct Case {
        const char* name;
        CopyOrders::PathHash hash;
    };
    // A null hash selects the normal path keys, so the same steps run once with few collisions and
    // once with many.
    for (const Case& c : {Case{"path keys", nullptr}, Case{"crowded keys", crowdedHash}}) {
        SCOPED_TRACE(c.name);
        CopyOrders orders(c.hash);
        std::vector<std::pair<std::string, std::string>> ordered;
        for (int i = 0; i < 5000; ++i) {
            ordered.emplace_back("/von/" + std::to_string(i), "/nach/" + std::to_string(i));
            orders.add(ordered.back().first, ordered.back().second);
        }
        // Every pair ordered, and its way back, stays refused whatever the keys share.
        for (const auto& [von, nach] : ordered) {
            ASSERT_TRUE(orders.contains(von, nach)) << von;
            ASSERT_TRUE(orders.contains(nach, von)) << von;
        }
        // Pairs never ordered: allowed with path keys; crowded keys refuse them as well.
        int refused = 0;
        // The first path is one that was ordered, the second never was, so only a collision can
        // cause a refusal.
        for (int i = 0; i < 1000; ++i)
            refused += orders.contains("/von/" + std::to_string(i), "/anders/" + std::to_string(i));
        // Four keys allow no more than 16 combinations for two paths, which 5000 orders fill
        // easily. Each unknown pair then meets a taken combination, hence 1000 refusals.
        EXPECT_EQ(refused, c.hash ? 1000 : 0);
    }
}

}  // namespace
}  // namespace tandrel

namespace tandrel {
namespace {

// A copy meant for a new destination never replaces a file saved there while it was written.
TEST(CopyTargetTest, APlaceForANewFileLeavesOneThatAppearedMeanwhile) {
    test::TempDir dir;
    for (const bool appeared : {false, true}) {
        SCOPED_TRACE(appeared ? "a file appeared" : "still free");
        const std::string destination = dir / (appeared ? "taken" : "free");
        CopyTarget to;
        // create takes the folder as a descriptor, and O_PATH is enough to name a place without
        // opening the folder for reading.
        const FileHandle folder(open(dir.path().c_str(), O_PATH | O_DIRECTORY));
        ASSERT_EQ(to.create(folder.fd(), destination, 0644), 0);
        ASSERT_EQ(writeAll(to.fd(), "copy", 4), 0);
        // The file appears after the copy is written and before it is placed, the moment in which
        // a check made at the start would already be out of date.
        if (appeared) test::writeFile(destination, "saved meanwhile");
        EXPECT_EQ(to.place(true), appeared ? EEXIST : 0);
        EXPECT_EQ(test::readFile(destination), appeared ? "saved meanwhile" : "copy");
    }
    // Only "free" and "taken" may be left. Each CopyTarget has gone out of scope by now, so a
    // temporary file it failed to remove would be counted as a third entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
}  // namespace tandrel

namespace tandrel {
namespace {

// The last run lies before the files here, so files dated kFuture count as changed since then.
class KeptTest : public test::EngineFixture {
protected:
    RunParams oneWay() const {
        RunParams p = params();
        p.art = 2;
        p.letzte = lastRunBeforeFiles();
        return p;
    }
};

// A new folder takes its origin's rights, also those that would keep the run from writing
// into it, once its files are in; another user cannot look into a copy of a private folder.
TEST_F(KeptTest, FoldersTakeTheRightsOfTheirOrigin) {
    const mode_t modes[] = {0700, 0750, 0555, 0711};
    for (const mode_t mode : modes) {
        // to_string writes the mode in decimal, so 0700 gives "ordner448". The path of the diary
        // further down relies on this.
        const std::string name = "ordner" + std::to_string(mode);
        file(von(name + "/tagebuch.txt"), "geheim", kFuture);
        chmod(von(name).c_str(), mode);
    }
    run(oneWay());
    for (const mode_t mode : modes) {
        const std::string name = "ordner" + std::to_string(mode);
        SCOPED_TRACE(name);
        EXPECT_EQ(statOf(nach(name)).st_mode & 07777, mode);
        EXPECT_EQ(readFile(nach(name + "/tagebuch.txt")), "geheim");
    }
    const std::string diary = nach("ordner448/tagebuch.txt");  // 0700
    const int status = test::runAsNobody([&] {
        const int fd = open(diary.c_str(), O_RDONLY);
        // Only EACCES counts as success. A missing file would also fail to open, but would say
        // nothing about the folder's rights.
        return fd < 0 && errno == EACCES ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// The user's extended attributes and the access lists of files and folders go with the copy.
TEST_F(KeptTest, ExtendedAttributesAndAccessListsAreCopied) {
    file(von("ordner/f.txt"), "f", kFuture);
    if (setxattr(von("ordner/f.txt").c_str(), "user.tandrel.test", "wert", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on the test folder's file system";
    setxattr(von("ordner").c_str(), "user.tandrel.ordner", "o", 1, 0);
    // An access list granting user 1000 reading: owner rw, user 1000 r, group r, mask r.
    const uint32_t acl[] = {2,          0x00060001, 0xFFFFFFFF, 0x00040002, 1000,      0x00040004,
                            0xFFFFFFFF, 0x00040010, 0xFFFFFFFF, 0x00000020, 0xFFFFFFFF};
    // A file system may take user attributes and still refuse access lists. Only the check of the
    // list is then left out.
    const bool acls =
        setxattr(von("ordner/f.txt").c_str(), "system.posix_acl_access", acl, sizeof acl, 0) == 0;
    const RunResult r = run(oneWay());
    // getxattr adds no terminating zero. The buffer starts zeroed, so the 4 bytes of "wert" are
    // followed by one and can be compared as a string.
    char value[16] = {};
    EXPECT_EQ(getxattr(nach("ordner/f.txt").c_str(), "user.tandrel.test", value, sizeof value), 4);
    EXPECT_STREQ(value, "wert");
    EXPECT_EQ(getxattr(nach("ordner").c_str(), "user.tandrel.ordner", value, sizeof value), 1);
    if (acls) {
        // With no buffer and size 0 getxattr returns the length of the value, so the check covers
        // the list's presence and length.
        EXPECT_EQ(getxattr(nach("ordner/f.txt").c_str(), "system.posix_acl_access", nullptr, 0),
                  static_cast<ssize_t>(sizeof acl));
    }
    EXPECT_EQ(r.Ergebnis.fehler, 0);
}

// A destination that keeps no attributes still gets the copies, and the log says so once.
TEST_F(KeptTest, AttributesThatCannotBeKeptAreSaidOnce) {
    if (!test::faultLibraryLoaded()) {
        EXPECT_EQ(test::rerunWithFaultLibrary(), 0);
        return;
    }
    file(von("a.txt"), "a", kFuture);
    file(von("b.txt"), "b", kFuture);
    if (setxattr(von("a.txt").c_str(), "user.tandrel.test", "1", 1, 0) != 0 ||
        setxattr(von("b.txt").c_str(), "user.tandrel.test", "2", 1, 0) != 0)
        GTEST_SKIP() << "no user attributes on the test folder's file system";
    setenv("TANDREL_FAIL_UNDER", nach().c_str(), 1);
    // Each attempt to set an attribute in the target fails, once for a.txt and once for b.txt. The
    // log must still hold a single line about it, and the two files count as copied without an
    // error.
    setenv("TANDREL_FAIL_FSETXATTR", std::to_string(ENOTSUP).c_str(), 1);
    const RunResult r = run(oneWay());
    unsetenv("TANDREL_FAIL_FSETXATTR");
    EXPECT_EQ(readFile(nach("a.txt")), "a");
    EXPECT_EQ(readFile(nach("b.txt")), "b");
    EXPECT_EQ(r.Ergebnis.kopiert, 2);
    EXPECT_EQ(r.Ergebnis.fehler, 0);
    const std::vector<std::string> lines = runLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("Erweiterte Attribute oder Zugriffslisten") !=
                                       std::string::npos;
                            }),
              1);
}

// Two names of one file become two files, which the log says once a run.
TEST_F(KeptTest, HardLinksBecomeSeparateFilesAndAreSaidOnce) {
    file(von("a.txt"), "eins", kFuture);
    ASSERT_EQ(link(von("a.txt").c_str(), von("b.txt").c_str()), 0);
    const RunResult r = run(oneWay());
    EXPECT_EQ(readFile(nach("a.txt")), "eins");
    EXPECT_EQ(readFile(nach("b.txt")), "eins");
    // Different inode numbers show two separate files, so a later change to one does not reach the
    // other.
    EXPECT_NE(statOf(nach("a.txt")).st_ino, statOf(nach("b.txt")).st_ino);
    const std::vector<std::string> lines = runLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("harte Links") != std::string::npos;
                            }),
              1);
}

TEST(TransientNamesTest, TellTheProgramsOwnAndNfsPlaceholdersFromUsersFiles) {
    struct Case {
        const char* name;
        bool transient;
    };
    // An NFS placeholder is ".nfs" followed by exactly 24 lowercase hexadecimal digits and nothing
    // else. Capitals, fewer digits, an ending or a prefix make it a user's file. The program's own
    // names need 16 such digits, so the one ending in "g" is refused.
    const Case cases[] = {
        {".~tandrel-0123456789abcdef.tmp", true},
        {".nfs000000000012345600000001", true},
        {".nfs0000000000abcdef00000002", true},
        {".nfs0000000000ABCDEF00000002", false},
        {".nfsabcdef12", false},
        {".nfs", false},
        {".nfsrc", false},
        {".nfs1234567", false},
        {".nfs000000000012345600000001.txt", false},
        {"x.nfs000000000012345600000001", false},
        {".~tandrel-0123456789abcdeg.tmp", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isTransientName(c.name), c.transient) << c.name;
}

}  // namespace
}  // namespace tandrel
