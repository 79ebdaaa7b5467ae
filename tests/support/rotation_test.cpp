/*
 * Checks how the log writer rotates its file: when a rotation is due by age, month or size, how
 * the archives V1, V2 and so on shift, which header the new file gets, and what happens if a step
 * fails. A test writes the settings LLev (level), LArt (rotation mode) and LAnz (archives kept),
 * calls Reset to take them up, moves the fake clock and writes with MainLog, which looks for a due
 * rotation before it writes its line. The settings must be on disk before Reset, or they have no
 * effect on it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <thread>

#include "support/logwriter.h"
#include "tests/fakes/logfixture.h"

namespace tandrel {
namespace {

using test::fileExists;
using test::LogFixture;
using test::readFile;
using test::writeFile;
using ::testing::ElementsAre;

// The result is midnight of its day, and the day is capped at 30, in February at 28. So 31 July
// gives 30 August although August has 31 days, and 31 December runs over into 30 January of the
// next year.
TEST(MonthRule, NextMonthSameDayCapped) {
    const struct {
        TDateTime from;
        TDateTime expected;
    } cases[] = {
        {encodeDateTime(2026, 1, 31, 13, 5), encodeDateTime(2026, 2, 28)},
        {encodeDateTime(2028, 1, 31), encodeDateTime(2028, 2, 28)},  // leap year too
        {encodeDateTime(2026, 1, 29), encodeDateTime(2026, 2, 28)},
        {encodeDateTime(2026, 3, 31), encodeDateTime(2026, 4, 30)},
        {encodeDateTime(2026, 7, 31), encodeDateTime(2026, 8, 30)},
        {encodeDateTime(2026, 12, 15, 23, 59), encodeDateTime(2027, 1, 15)},
        {encodeDateTime(2026, 12, 31), encodeDateTime(2027, 1, 30)},
        {encodeDateTime(2026, 4, 30), encodeDateTime(2026, 5, 30)},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(monthRule(c.from), c.expected) << c.from;
}

// Stem and extension joined give the path again. A dot in a folder name does not count, and a lone
// dot at the end is the extension.
TEST(SplitExtension, FromTheLastDotOfTheFileName) {
    const struct {
        const char* path;
        const char* stem;
        const char* extension;
    } cases[] = {
        {"/a/Main.log", "/a/Main", ".log"},
        {"/a/Main.x.log", "/a/Main.x", ".log"},
        {"/a.b/Main", "/a.b/Main", ""},
        {"/a/Main.", "/a/Main", "."},
        {"Main", "Main", ""},
    };
    for (const auto& c : cases) {
        std::string stem, extension;
        splitExtension(c.path, stem, extension);
        EXPECT_EQ(stem, c.stem);
        EXPECT_EQ(extension, c.extension);
    }
}

class RotationTest : public LogFixture {
protected:
    void SetUp() override {
        // The expected start line is written for this locale: 12/14/26 is the C locale's form of
        // the date.
        std::setlocale(LC_ALL, "C");
        log.setFktLogText("Haupt");
    }
    // Daily rotation; each line is written a day and a bit after the one before it.
    void logDays(int count) {
        for (int i = 1; i <= count; ++i) {
            // 1.1 days are 95040 seconds, past the daily limit, so each line rotates before it is
            // written. After logDays(5) Main.log holds Tag 5, V1 holds Tag 4 and, if enough is
            // kept, V5 the start header.
            clock.advanceSeconds(86400 * 1.1);
            log.MainLog(1, "Tag " + std::to_string(i));
        }
    }
    // The four lines at the top of a file begun by a rotation, with the name given to
    // setFktLogText. The start header from Reset is a different one: it begins with a line holding
    // a single blank.
    static std::vector<std::string> rotationHeader(int level, int mode, int keep) {
        return {"*******************************", "Tandrel Haupt Dateirotation",
                "Loglevel: " + std::to_string(level),
                "Rotationsart: " + std::to_string(mode) + ", Aufheben: " + std::to_string(keep)};
    }
};

// One archive is planted at V7 with a gap below it. Keeping 10 lets it move to V8, V9 and V10 and
// drops it at the fourth rotation; the largest int lets it move at all five, 7 + 5 = 12. With a
// limit below 7 it is not touched. Keeping 0 works like 1.
TEST_F(RotationTest, ArchivesAreShiftedAndTheOldestDropped) {
    const struct {
        int keep;
        std::vector<std::string> archives;  // newest first
        const char* oldArchive;             // where the archive left at V7 ends up; none: dropped
    } cases[] = {
        {0, {"Tag 4"}, "Main V7.log"},
        {1, {"Tag 4"}, "Main V7.log"},
        {3, {"Tag 4", "Tag 3", "Tag 2"}, "Main V7.log"},
        {10, {"Tag 4", "Tag 3", "Tag 2", "Tag 1", "startet"}, nullptr},
        // More than the dialog offers: every archive is kept and shifted.
        {2147483647, {"Tag 4", "Tag 3", "Tag 2", "Tag 1", "startet"}, "Main V12.log"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        writeFile(dir / "Main V7.log", "alt");
        writeSettings("LLev=1\nLArt=1\nLAnz=" + std::to_string(c.keep) + "\n");
        log.Reset(dir.path(), 1);
        logDays(5);
        EXPECT_NE(readFile(dir / "Main.log").find("Tag 5"), std::string::npos);
        // Declared outside the loop because it is used after it: it is then one past the last
        // expected archive, a number that must be free.
        size_t n = 1;
        for (; n <= c.archives.size(); ++n) {
            const std::string text = readFile(dir / ("Main V" + std::to_string(n) + ".log"));
            EXPECT_NE(text.find(c.archives[n - 1]), std::string::npos)
                << "keep " << c.keep << " V" << n;
        }
        EXPECT_FALSE(fileExists(dir / ("Main V" + std::to_string(n) + ".log")))
            << "keep " << c.keep << " V" << n;
        if (c.oldArchive) {
            EXPECT_EQ(readFile(dir / c.oldArchive), "alt");  // above the limit it stays put
        } else {
            // 12 is where five shifts without a limit would put the planted archive; 6 is the
            // first number after startet in V5.
            for (int above = 6; above <= 12; ++above)
                EXPECT_FALSE(fileExists(dir / ("Main V" + std::to_string(above) + ".log")))
                    << "keep " << c.keep << " V" << above;
        }
    }
}

TEST_F(RotationTest, RotatedFileStartsWithItsHeader) {
    writeSettings("LLev=3\nLArt=1\nLAnz=2\n");
    log.Reset(dir.path(), 1);
    logDays(1);
    std::vector<std::string> expected = rotationHeader(3, 1, 2);
    // 14 December 16:36:33 plus 26 hours and 24 minutes is 15 December 19:00:33.
    expected.push_back("15.12.26 19:00:33 Haupt/(1)Tag 1");
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(lines("Main V1.log")[2], "TandrelHaupt startet am 12/14/26 16:36:33");
}

TEST_F(RotationTest, DateRotationComparesStrictly) {
    writeSettings("LLev=3\nLArt=2\n");
    log.Reset(dir.path(), 1);  // new file: reference moment is now, next rotation in 7 days
    clock.advanceSeconds(7 * 86400);
    log.MainLog(1, "genau");
    EXPECT_FALSE(fileExists(dir / "Main V1.log"));
    clock.advanceSeconds(1);
    log.MainLog(1, "danach");
    EXPECT_TRUE(fileExists(dir / "Main V1.log"));
    EXPECT_EQ(lines().back(), "21.12.26 16:36:34 Haupt/(1)danach");
}

TEST_F(RotationTest, OldLogRotatesBeforeTheStartHeader) {
    writeFile(dir / "Main.log", "gestern\r\n");
    // The file's modification time counts as its reference moment, so two days make it due within
    // Reset. TDateTime counts in days, hence the - 2. The time has to be set after writeFile, as
    // writing stamps the file with the real time.
    int64_t twoDaysAgo = 0;
    ASSERT_TRUE(toUnixTime(clock.now() - 2, twoDaysAgo));
    test::setMtime(dir / "Main.log", twoDaysAgo);
    writeSettings("LLev=3\nLArt=1\n");
    log.Reset(dir.path(), 1);
    EXPECT_EQ(readFile(dir / "Main V1.log"), "gestern\r\n");
    std::vector<std::string> expected = rotationHeader(3, 1, 0);
    for (const char* l :
         {" ", "*******************************", "TandrelHaupt startet am 12/14/26 16:36:33",
          "Loglevel: 3 in Rotationsart: 1"})
        expected.push_back(l);
    EXPECT_EQ(lines(), expected);
}

TEST_F(RotationTest, MonthlyRotationFollowsTheMonthRule) {
    // The due time from here is midnight of 28 February: the day is capped and the 10:00 drops
    // out. Midnight itself does not rotate yet, one second later does.
    clock.set(encodeDateTime(2026, 1, 31, 10, 0));
    writeSettings("LLev=3\nLArt=3\n");
    log.Reset(dir.path(), 1);
    clock.set(encodeDateTime(2026, 2, 28, 0, 0));
    log.MainLog(1, "am Stichtag");
    EXPECT_FALSE(fileExists(dir / "Main V1.log"));
    clock.set(encodeDateTime(2026, 2, 28, 0, 0, 1));
    log.MainLog(1, "danach");
    EXPECT_TRUE(fileExists(dir / "Main V1.log"));
    // The next one is due after 28 March 00:00.
    clock.set(encodeDateTime(2026, 3, 28, 0, 0));
    log.MainLog(1, "noch nicht");
    EXPECT_FALSE(fileExists(dir / "Main V2.log"));
}

TEST_F(RotationTest, SizeRotationComparesStrictlyWithTheRealSize) {
    // 10238 x and the two bytes of the line end make exactly 10240, the limit of mode 4.
    writeFile(dir / "Main.log", std::string(10240 - 2, 'x') + "\r\n");
    writeSettings("LLev=3\nLArt=4\n");
    LogWriter writer(clock, dialogs, "Internetversion");
    writer.setFktLogText("Haupt");
    // Exactly at the limit nothing rotates. The header then pushes the file past it, but
    // only the running estimate decides when the real size is looked at.
    writer.Reset(dir.path(), 1);
    EXPECT_FALSE(fileExists(dir / "Main V1.log"));
    writer.MainLog(1, "erste");
    EXPECT_FALSE(fileExists(dir / "Main V1.log"));
    writer.MainLog(1, "groesser");
    EXPECT_TRUE(fileExists(dir / "Main V1.log"));
    EXPECT_EQ(lines().back(), "14.12.26 16:36:33 Haupt/(1)groesser");
    // Four header lines and one message: the line that set off the rotation went into the new
    // file.
    EXPECT_EQ(lines().size(), 5u);
}

TEST_F(RotationTest, SizeModesKeepFilesNearTheirLimit) {
    writeSettings("LLev=3\nLArt=4\nLAnz=2\n");
    log.Reset(dir.path(), 1);
    // With its stamp each line is near 90 bytes, so 1000 of them fill more than eight files, of
    // which the log and two archives remain.
    for (int i = 0; i < 1000; ++i) log.MainLog(1, std::string(60, 'z'));
    for (const char* name : {"Main.log", "Main V1.log", "Main V2.log"}) {
        const auto size = std::filesystem::file_size(dir / name);
        // The check comes before the write, so a file may pass the limit by what is written last;
        // the 200 bytes leave room for that.
        EXPECT_LE(size, 10240u + 200) << name;
    }
    EXPECT_GT(std::filesystem::file_size(dir / "Main V1.log"), 10240u);
    EXPECT_FALSE(fileExists(dir / "Main V3.log"));
}

TEST_F(RotationTest, LogWithoutExtensionArchivesWithSuffix) {
    writeSettings("LLev=3\nLArt=1\nLDat=" + (dir / "protokoll") + "\n");
    log.Reset(dir.path(), 1);
    logDays(1);
    EXPECT_TRUE(fileExists(dir / "protokoll V1"));
}

TEST_F(RotationTest, ModeSetWithoutReferenceRotatesOnTheFirstLine) {
    // Level 0 at start computes nothing; switching the level on keeps the mode, so the
    // reference moment is still 0 and the first line rotates.
    writeSettings("LLev=0\nLArt=1\n");
    log.Reset(dir.path(), 1);
    writeSettings("LLev=3\nLArt=1\n");
    log.Reset(dir.path(), 0);
    log.MainLog(1, "erste");
    // The rotation writes its header although no archive comes of it, as there was no log yet to
    // move aside.
    std::vector<std::string> expected = rotationHeader(3, 1, 0);
    expected.push_back("14.12.26 16:36:33 Haupt/(1)erste");
    EXPECT_EQ(lines(), expected);
    EXPECT_FALSE(fileExists(dir / "Main V1.log"));
}

TEST_F(RotationTest, NewFileThatCannotBeCreatedSwitchesLoggingOff) {
    std::filesystem::create_directory(dir / "sub");
    writeSettings("LLev=3\nLArt=1\nLDat=" + (dir / "sub/Main.log") + "\n");
    log.Reset(dir.path(), 1);
    std::filesystem::remove_all(dir / "sub");
    // The first line is due for a rotation, but the folder is gone, so the level drops to 0. The
    // second line is then not logged and brings no second warning.
    logDays(2);
    EXPECT_EQ(log.LogLevel(), 0);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, "warning");
    EXPECT_EQ(dialogs.shown()[0].title, "Tandrel - Logdatei");
    EXPECT_EQ(dialogs.shown()[0].text,
              "Konnte neue Logdatei nicht erstellen.\rBitte in Einstellungen überprüfen");
}

TEST_F(RotationTest, AnArchiveThatCannotBeReplacedLeavesTheLogWhole) {
    writeSettings("LLev=3\nLArt=1\nLAnz=2\n");
    log.Reset(dir.path(), 1);
    const auto nextDay = [&](const std::string& text) {
        clock.advanceSeconds(86400 * 1.1);
        log.MainLog(1, text);
    };
    nextDay("eins");
    // V2 cannot be deleted: V1 cannot move up, so the log cannot become V1.
    std::filesystem::create_directories(dir / "Main V2.log/inhalt");
    nextDay("zwei");
    nextDay("drei");
    EXPECT_NE(readFile(dir / "Main V1.log").find("startet"), std::string::npos);
    // A failed rotation leaves the writer on the same file, so zwei and drei are appended behind
    // eins, and logging goes on at its level.
    const std::string kept = readFile(dir / "Main.log");
    for (const char* line : {")eins", ")zwei", ")drei", "(1)Log: Rotation fehlgeschlagen"})
        EXPECT_NE(kept.find(line), std::string::npos) << line;
    ASSERT_EQ(dialogs.shown().size(), 1u);  // asked once, not at every try
    EXPECT_EQ(dialogs.shown()[0].kind, "warning");
    EXPECT_NE(dialogs.shown()[0].text.find(dir / "Main V2.log"), std::string::npos);
    EXPECT_EQ(log.LogLevel(), 3);

    // Once it can, the next rotation moves everything up.
    std::filesystem::remove_all(dir / "Main V2.log");
    nextDay("vier");
    // The whole file from before must arrive in V1, so nothing was added or lost on the way.
    EXPECT_EQ(readFile(dir / "Main V1.log"), kept);
    EXPECT_NE(readFile(dir / "Main V2.log").find("startet"), std::string::npos);
    EXPECT_NE(lines().back().find(")vier"), std::string::npos);
}

TEST_F(RotationTest, LineAboveTheLevelChecksNoRotation) {
    writeSettings("LLev=2\nLArt=1\n");
    log.Reset(dir.path(), 1);
    clock.advanceSeconds(3 * 86400);
    // Three days would be enough for a rotation, but a line of level 3 is turned away at LLev=2
    // before the check.
    log.MainLog(3, "zu fein");
    EXPECT_FALSE(fileExists(dir / "Main V1.log"));
}

}  // namespace
}  // namespace tandrel

namespace tandrel {
namespace {

TEST_F(RotationTest, LineOpenedBeforeAnotherThreadsRotationGoesToTheNewFile) {
    writeSettings("LLev=3\nLArt=1\n");
    log.Reset(dir.path(), 1);
    // The outer line asks the clock for its stamp before it takes the guard: at that moment
    // another line rotates the file. The outer line then checks and writes under one hold.
    clock.onNow = [&] {
        // Runs on the same thread, inside the outer MainLog, which fixes an order that two real
        // threads would leave to chance.
        clock.advanceSeconds(2 * 86400);
        log.MainLog(1, "innen");
    };
    log.MainLog(1, "aussen");
    // Had the outer line held on to the file that was current at its start, aussen would stand in
    // V1.
    EXPECT_EQ(readFile(dir / "Main V1.log").find("aussen"), std::string::npos);
    const std::vector<std::string> last = lastLines(2);
    EXPECT_NE(last[0].find(")innen"), std::string::npos);
    EXPECT_NE(last[1].find(")aussen"), std::string::npos);
}

TEST_F(RotationTest, ThreadsLoseNoLineAcrossRotations) {
    // LAnz=100 is far above the number of files made here, so no archive is dropped before its
    // lines are counted.
    writeSettings("LLev=3\nLArt=4\nLAnz=100\n");
    log.Reset(dir.path(), 1);
    constexpr int kThreads = 3;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                log.MainLog(1, "T" + std::to_string(t) + " " + std::string(80, 'r'));
        });
    }
    for (auto& th : threads) th.join();
    int messages = 0;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename();
        if (name.rfind("Main", 0) != 0 || name == "Main.sda") continue;
        ++files;
        const std::vector<std::string> content = lines(name);
        // Every file but the first starts with the rotation header: no line went into a
        // file after it had been moved aside.
        if (content.front() != " ") {
            EXPECT_EQ(content.at(1), "Tandrel Haupt Dateirotation") << name;
        }
        // The end of the level mark and the start of a message, as in "(1)T0", which the header
        // lines do not contain.
        for (const std::string& l : content) messages += l.find(")T") != std::string::npos;
        EXPECT_LE(std::filesystem::file_size(entry.path()), 10240u + 200) << name;
    }
    // Makes sure the threads really met several rotations: 900 lines of about 110 bytes make more
    // than nine files.
    EXPECT_GT(files, 5);
    EXPECT_EQ(messages, kThreads * kLines);
}

}  // namespace
}  // namespace tandrel
