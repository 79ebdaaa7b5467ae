/*
 * Checks LogWriter against real log files, with a fixed clock and recorded dialogs from
 * LogFixture. writeSettings stores the settings and Reset reads them, so a changed setting takes
 * effect at the next Reset; MainLog then writes a line if its level is within the limit. When a
 * write fails, the answers queued in dialogs decide whether it is tried again, passed over or ends
 * the logging. Lines are written under the shared guard InUse, and the later tests make a writer
 * wait for it or let several threads compete.
 */
#include "support/logwriter.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <set>
#include <thread>

#include "support/inifile.h"
#include "support/sharedflags.h"
#include "tests/fakes/logfixture.h"

namespace tandrel {
namespace {

using test::fileExists;
using test::LogFixture;
using test::readFile;
using ::testing::ElementsAre;

class LogWriterTest : public LogFixture {
protected:
    void SetUp() override {
        // The start lines are expected with the date as the C locale writes it, month first, so
        // the locale must not depend on the machine.
        std::setlocale(LC_ALL, "C");
        log.setFktLogText("Haupt");
    }
};

TEST_F(LogWriterTest, StartHeaderAndMessageLines) {
    writeSettings("LLev=4\n");
    log.Reset(dir.path(), 1);
    log.MainLog(4, "Haupt:  Vorgang loeschen");
    // Level 5 is above the limit of 4 and leaves no line; levels 4 and 1 are written.
    log.MainLog(5, "zu fein");
    log.MainLog(1, "Vergl[1]: Wärme");
    EXPECT_THAT(lines(), ElementsAre(" ", "*******************************",
                                     "TandrelHaupt startet am 12/14/26 16:36:33",
                                     "Loglevel: 4 in Rotationsart: 0",
                                     "14.12.26 16:36:33 Haupt/(4)Haupt:  Vorgang loeschen",
                                     "14.12.26 16:36:33 Haupt/(1)Vergl[1]: Wärme"));
}

TEST_F(LogWriterTest, LevelZeroWritesNoFileAtAll) {
    // Without an LLev entry the level is 0. Even a message of level 0 is then dropped, and neither
    // the file named by LDat nor the usual Main.log is created.
    writeSettings("LDat=" + (dir / "x.log") + "\n");
    log.Reset(dir.path(), 1);
    log.MainLog(0, "Stufe null");
    log.MainLog(1, "eins");
    EXPECT_FALSE(fileExists(dir / "x.log"));
    EXPECT_FALSE(fileExists(dir / "Main.log"));
    EXPECT_TRUE(dialogs.shown().empty());
}

// The tag must match "Debugversion" exactly: in lower case, a stored 9 is cut to 7 as in the other
// build.
TEST_F(LogWriterTest, LevelsAboveSevenNeedTheDebugBuild) {
    const struct {
        const char* tag;
        const char* stored;
        int32_t effective;
    } cases[] = {
        {"Internetversion", "9", 7}, {"Internetversion", "8", 7}, {"Internetversion", "7", 7},
        {"Debugversion", "9", 9},    {"debugversion", "9", 7},
    };
    for (const auto& c : cases) {
        writeSettings(std::string("LLev=") + c.stored + "\n");
        LogWriter writer(clock, dialogs, c.tag);
        writer.Reset(dir.path(), 1);
        EXPECT_EQ(writer.LogLevel(), c.effective) << c.tag << " " << c.stored;
        // Removes the text of the earlier cases. The last case expects no "acht", and the case
        // before it has written one.
        std::filesystem::remove(dir / "Main.log");
        writer.Reset(dir.path(), 1);
        writer.MainLog(8, "acht");
        writer.MainLog(9, "neun");
        writer.MainLog(7, "sieben");
        const std::string text = readFile(dir / "Main.log");
        EXPECT_EQ(text.find("acht") != std::string::npos, c.effective >= 8) << c.tag;
        EXPECT_EQ(text.find("neun") != std::string::npos, c.effective >= 9) << c.tag;
        EXPECT_NE(text.find("sieben"), std::string::npos);
    }
}

// The second argument tells a program start (1) from a mere reading of changed settings (0). Only
// the start sets NrThread back, because later in the run the numbers must go on.
TEST_F(LogWriterTest, StartOneRestartsTheRunNumbers) {
    NrThread = 12;
    writeSettings("LLev=0\n");
    log.Reset(dir.path(), 0);
    EXPECT_EQ(NrThread, 12);
    log.Reset(dir.path(), 1);
    EXPECT_EQ(NrThread, 0);
}

TEST_F(LogWriterTest, ChangedSettingsAnnounceTheirChange) {
    // The line about a new rotation mode has level 8, so a writer limited to level 7 would not
    // show it.
    LogWriter debug(clock, dialogs, "Debugversion");
    debug.setFktLogText("Haupt");
    writeSettings("LLev=8\n");
    debug.Reset(dir.path(), 1);
    const size_t startLines = lines().size();

    // Unchanged: nothing written.
    debug.Reset(dir.path(), 0);
    EXPECT_EQ(lines().size(), startLines);

    // A new rotation mode only: one level-8 line.
    writeSettings("LLev=8\nLArt=6\n");
    debug.Reset(dir.path(), 0);
    EXPECT_EQ(lines().back(),
              "14.12.26 16:36:33 Haupt/(8)Log: Neues Rotationsprinzip eingestellt: 6");

    // New file and new mode: the new-file lines in both files and no rotation line.
    writeSettings("LLev=8\nLArt=0\nLDat=" + (dir / "neu.log") + "\n");
    debug.Reset(dir.path(), 0);
    EXPECT_THAT(lastLines(2),
                ElementsAre("Fortsetzung am 12/14/26 16:36:33", "in Datei: " + (dir / "neu.log")));
    EXPECT_THAT(lines("neu.log"), ElementsAre("Neue Logdatei ausgewählt um 12/14/26 16:36:33",
                                              "TandrelHaupt im Loglevel: 8"));
}

TEST_F(LogWriterTest, ALogFileRemovedOrReplacedWhileOpenIsNoticed) {
    // The file stays open between lines; within a second of a change the path counts again.
    writeSettings("LLev=5\n");
    log.Reset(dir.path(), 1);
    log.MainLog(3, "vorher");
    std::filesystem::rename(dir / "Main.log", dir / "Main.alt");
    test::writeFile(dir / "Main.log", "");
    // Real time has to pass here, as the fixed clock does not advance; 1100 ms is just over the
    // second after which the path is looked at again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    log.MainLog(3, "ersetzt");
    EXPECT_NE(test::readFile(dir / "Main.log").find("ersetzt"), std::string::npos);
    // A renamed file stays open under its new name, so a writer that never looked again would go
    // on filling Main.alt.
    EXPECT_EQ(test::readFile(dir / "Main.alt").find("ersetzt"), std::string::npos);

    std::filesystem::remove(dir / "Main.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    log.MainLog(3, "entfernt");
    // A log that has disappeared is reported as a failure and not quietly created anew.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, "logfailure");
}

TEST_F(LogWriterTest, WriteFailureAsksAndFollowsTheAnswer) {
    writeSettings("LLev=5\n");
    log.Reset(dir.path(), 1);
    std::filesystem::remove(dir / "Main.log");

    // One message asks twice: the retry fails again, and the second question is answered with
    // Ignore. That gives up this line only, so WeiterLog stays true.
    dialogs.logAnswers = {LogFailureAnswer::Retry, LogFailureAnswer::Ignore};
    log.MainLog(3, "erste");
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].kind, "logfailure");
    EXPECT_EQ(dialogs.shown()[0].title, "Tandrel - Logdatei");
    EXPECT_EQ(
        dialogs.shown()[0].text,
        "Zugriff auf Logdatei fehlgeschlagen.\rSoll weiter in die Logdatei geschrieben werden?");
    EXPECT_TRUE(log.WeiterLog());

    dialogs.logAnswers = {LogFailureAnswer::Abort};
    log.MainLog(3, "zweite");
    EXPECT_FALSE(log.WeiterLog());
    log.MainLog(3, "dritte");
    // Abort added the third question. "dritte" adds none, because logging is off by then.
    EXPECT_EQ(dialogs.shown().size(), 3u);
    EXPECT_FALSE(fileExists(dir / "Main.log"));

    // Reset writes again; with LWarn off a failure is silent.
    writeSettings("LLev=5\nLWarn=0\n");
    log.Reset(dir.path(), 1);
    EXPECT_TRUE(log.WeiterLog());
    std::filesystem::remove(dir / "Main.log");
    log.MainLog(3, "vierte");
    EXPECT_EQ(dialogs.shown().size(), 3u);
}

TEST_F(LogWriterTest, RetryWritesOnceTheFileIsBack) {
    writeSettings("LLev=5\n");
    log.Reset(dir.path(), 1);
    std::filesystem::rename(dir / "Main.log", dir / "weg.log");
    // The hook puts the file back while the question is open, so the retry finds it and one dialog
    // is enough.
    dialogs.onLogFailure = [&] { std::filesystem::rename(dir / "weg.log", dir / "Main.log"); };
    dialogs.logAnswers = {LogFailureAnswer::Retry};
    log.MainLog(2, "nach Wiederholung");
    EXPECT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(lines().back(), "14.12.26 16:36:33 Haupt/(2)nach Wiederholung");
}

TEST_F(LogWriterTest, UnwritableLogFolderSaysSoOnceAndGoesOn) {
    writeSettings("LLev=5\nLDat=" + (dir / "fehlt/Main.log") + "\n");
    log.Reset(dir.path(), 1);
    // The folder does not exist, so Reset warns once and sets the level to 0. Later messages are
    // dropped by their level and cannot raise another dialog.
    EXPECT_EQ(log.LogLevel(), 0);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, "warning");
    EXPECT_NE(dialogs.shown()[0].text.find(dir / "fehlt/Main.log"), std::string::npos);
    log.MainLog(1, "geht verloren");
    EXPECT_EQ(dialogs.shown().size(), 1u);

    writeSettings("LLev=5\nLWarn=0\nLDat=" + (dir / "fehlt/Main.log") + "\n");
    log.Reset(dir.path(), 1);
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(LogWriterTest, ALogThatIsAPipeOrDeviceTurnsLoggingOffWithoutWaiting) {
    ASSERT_EQ(mkfifo((dir / "ohneLeser").c_str(), 0666), 0);
    ASSERT_EQ(mkfifo((dir / "mitLeser").c_str(), 0666), 0);
    // O_NONBLOCK opens the reading end at once although there is no writer yet. With this reader
    // an open for writing would succeed, so only a look at the file type can reject the pipe;
    // without a reader a blocking open would wait.
    const int reader = open((dir / "mitLeser").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const std::string& path :
         {dir / "ohneLeser", dir / "mitLeser", std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        writeSettings("LLev=5\nLDat=" + path + "\n");
        // In a child with an alarm: an open that waited for a reader would never return.
        const int code = test::runInChild([&] {
            alarm(10);
            log.Reset(dir.path(), 1);
            log.MainLog(1, "nirgends");
            if (log.LogLevel() != 0) return 1;
            const auto shown = dialogs.shown();
            if (shown.size() != 1 || shown[0].kind != "warning") return 2;
            return shown[0].text.find(path) == std::string::npos ? 3 : 0;
        });
        EXPECT_EQ(code, 0);
    }
    char byte;
    // 0 means that no writer has the pipe open and -1 that there is nothing to read; a logged line
    // would give 1.
    EXPECT_LE(read(reader, &byte, 1), 0);  // nothing was written into the pipe
    close(reader);
}

TEST_F(LogWriterTest, SettingsThatCannotBeReadLeaveTheLogAsItWas) {
    writeSettings("LLev=3\n");
    log.Reset(dir.path(), 1);
    std::filesystem::remove(dir / "Main.sda");
    // A folder under the name of the settings file makes them unreadable, even for root.
    std::filesystem::create_directory(dir / "Main.sda");
    log.Reset(dir.path(), 0);
    EXPECT_EQ(log.LogLevel(), 3);
    log.MainLog(1, "weiter");
    EXPECT_EQ(lines().back(), "14.12.26 16:36:33 Haupt/(1)weiter");
    // At program start there is nothing to go on with: no log.
    LogWriter fresh(clock, dialogs, "Internetversion");
    fresh.Reset(dir.path(), 1);
    EXPECT_EQ(fresh.LogLevel(), 0);
}

// The guard is held by this thread, standing for another holder; the first counted wait is
// that holder letting go, the next try takes it.
bool testHolds = false;

void holdInUse() {
    InUse.lock();
    testHolds = true;
}

InUseWait heldOnceThenLetGo() {
    // The result says whether the guard was obtained. The first call releases it and returns
    // false, which counts as one wait; the second finds testHolds false and takes it. So a message
    // meets exactly one pause.
    return [] {
        if (!testHolds) return InUse.try_lock();
        testHolds = false;
        InUse.unlock();
        return false;
    };
}

TEST_F(LogWriterTest, AWaitIsCountedStoredAndReported) {
    // The sleep stands for the other holder finishing: the writer waits exactly once.
    LogWriter debug(clock, dialogs, "Debugversion", heldOnceThenLetGo());
    debug.setFktLogText("Haupt");
    // The pause line has level 9, which only the debug tag lets through. MaxP starts at 0, so the
    // first pause of 1 is a new maximum and gets stored.
    writeSettings("LLev=9\nMaxP=0\n");
    debug.Reset(dir.path(), 1);
    holdInUse();
    debug.MainLog(5, "gewartet");
    EXPECT_TRUE(InUse.try_lock());  // let go again after the line
    // The try above took the guard, so it has to be given back before it is locked again.
    InUse.unlock();
    EXPECT_THAT(lastLines(2),
                ElementsAre("14.12.26 16:36:33 Haupt/(5)gewartet",
                            "14.12.26 16:36:33 Haupt/(9)Log:   -- Pause beim Logging: 1 (Max: 1, "
                            "Anz: 1) --"));
    EXPECT_EQ(IniFile(dir / "Main.sda").readInteger("Allgemein", "MaxP", 0), 1);
    EXPECT_EQ(debug.MaxP(), 1);
    EXPECT_EQ(debug.AnzP(), 1);

    // Not above the stored maximum: counted, not stored again.
    holdInUse();
    debug.MainLog(5, "wieder");
    // AnzP counts the waits and goes to 2; the pause of 1 is not above the stored 1, so the
    // maximum stays.
    EXPECT_EQ(debug.AnzP(), 2);
    EXPECT_EQ(lines().back(),
              "14.12.26 16:36:33 Haupt/(9)Log:   -- Pause beim Logging: 1 (Max: 1, Anz: 2) --");
}

TEST_F(LogWriterTest, FailedMaxPStoreCountsAsFailedAttempt) {
    LogWriter writer(clock, dialogs, "Internetversion", heldOnceThenLetGo());
    writer.setFktLogText("Haupt");
    writeSettings("LLev=5\n");
    writer.Reset(dir.path(), 1);
    // Done after Reset, so the settings are read normally and only storing the new maximum fails.
    chmod((dir / "Main.sda").c_str(), 0444);
    dialogs.logAnswers = {LogFailureAnswer::Retry};
    holdInUse();
    writer.MainLog(5, "doppelt");
    // The message was already in the log when the store failed, so Retry writes it a second time.
    // By then the guard is free: no new pause, nothing to store and no second question.
    EXPECT_EQ(dialogs.shown().size(), 1u);
    const std::string text = readFile(dir / "Main.log");
    const size_t first = text.find("/(5)doppelt");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("/(5)doppelt", first + 1), std::string::npos);
}

TEST_F(LogWriterTest, ThreadsWriteWholeLines) {
    writeSettings("LLev=7\n");
    log.Reset(dir.path(), 1);
    const size_t header = lines().size();
    constexpr int kThreads = 4;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The 50 equal letters at the end belong to the thread (a for 0, b for 1), so a line
            // mixed from two threads shows an end that does not fit its number.
            for (int i = 0; i < kLines; ++i)
                log.MainLog(6, "Vergl[" + std::to_string(t) + "]: Zeile " + std::to_string(i) +
                                   std::string(50, static_cast<char>('a' + t)));
        });
    }
    for (auto& th : threads) th.join();
    const std::vector<std::string> all = lines();
    // 4 threads with 400 lines each must add 1600 lines; a lost or broken line changes the count.
    ASSERT_EQ(all.size(), header + kThreads * kLines);
    std::set<std::string> seen;
    for (size_t i = header; i < all.size(); ++i) {
        const std::string& l = all[i];
        ASSERT_EQ(l.rfind("14.12.26 16:36:33 Haupt/(6)Vergl[", 0), 0u) << l;
        // The prefix checked above is 33 characters long, so the thread number stands at index 33.
        // This holds for one digit, that is, up to ten threads.
        const char t = l[33];
        EXPECT_EQ(l.substr(l.size() - 50), std::string(50, static_cast<char>('a' + (t - '0'))));
        seen.insert(l);
    }
    // The set drops duplicates, so 1600 entries mean that no line was written twice in place of
    // another.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

}  // namespace
}  // namespace tandrel
