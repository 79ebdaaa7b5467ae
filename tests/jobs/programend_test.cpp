#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "tests/fakes/corefixture.h"
#include "tests/fakes/faultchild.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ProgramEndTest : public CoreFixture {
protected:
    ProgramEndTest() { clock.set(encodeDateTime(2026, 12, 14, 16, 36, 33)); }

    // n pairs whose sources hold two subfolders with a file each, kind 2.
    TVorgangsliste& pairs(int n) {
        std::vector<std::pair<std::string, std::string>> folders;
        for (int i = 1; i <= n; ++i) {
            const std::string von = dir / ("von" + std::to_string(i));
            writeFile(von + "/a/x", "x");
            writeFile(von + "/b/y", "y");
            folders.emplace_back(von, dir / ("nach" + std::to_string(i)));
        }
        return load(simpleJob("paare.kvd", folders));
    }
    static void waitUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(done());
    }
    int count(const std::string& line) const {
        const std::vector<std::string> lines = logLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

TEST_F(ProgramEndTest, StopAndWaitEndsEveryRunWithItsResultAndStartsNoOther) {
    writeSettings("[Data]\nAnzSync=2\n");
    core.IniLesen();
    std::atomic<int> inside{0};
    // Each run stays a while in its first level, long enough to be asked to stop there.
    levelWalked = [&](const std::string&) {
        thread_local bool held = false;
        if (held) return;
        held = true;
        ++inside;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    };
    pairs(3);
    core.SyncNowAllClick();
    ASSERT_EQ(core.runningCount(), 2);
    waitUntil([&] { return inside == 2; });

    EXPECT_TRUE(core.stopAllRuns(std::chrono::seconds(60)));
    EXPECT_EQ(core.runningCount(), 0);
    EXPECT_TRUE(display.endedRuns.empty());  // nobody is to be told of runs the end stopped
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(display.statusText[0], "Vergleich abgebrochen: ");
    EXPECT_EQ(display.statusText[2], "Vergleiche: 0");
    EXPECT_TRUE(logged("(4)Haupt:  Vergleiche werden abgebrochen: 2"));
    for (const char* n : {"1", "2"})
        EXPECT_TRUE(logged("(1)Liste: Vergleich abgebrochen: " + (dir / "von") + n + " - " +
                           (dir / "nach") + n));
    // The ends the runs posted come later and change nothing; the third pair stays queued.
    const size_t lines = logLines().size();
    mainThread.runPending();
    EXPECT_EQ(logLines().size(), lines);
    EXPECT_EQ(running(), 0);
    core.AuftraegePruefen();
    EXPECT_EQ(running(), 0);
}

TEST_F(ProgramEndTest, StopAndWaitGivesUpAfterItsBoundAndTheEndStillArrives) {
    std::atomic<bool> inside{false};
    std::atomic<bool> open{false};
    levelWalked = [&](const std::string&) {
        inside = true;
        while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    pairs(1);
    core.SyncNowAllClick();
    waitUntil([&] { return inside.load(); });
    EXPECT_FALSE(core.stopAllRuns(std::chrono::milliseconds(100)));
    EXPECT_EQ(core.runningCount(), 1);
    EXPECT_TRUE(logged("(1)Haupt:  Vergleiche nicht beendet: 1"));
    open = true;
    finishRuns();
    EXPECT_EQ(core.runningCount(), 0);
    EXPECT_EQ(display.statusText[0], "Vergleich abgebrochen: ");
}

// The program ends while a run copies a file that would take minutes (its source on a slow
// drive, played by the fault library): the run ends within the bound, and its copy leaves
// neither the file nor a temporary one behind.
TEST_F(ProgramEndTest, StopAndWaitEndsARunInTheMiddleOfALargeCopy) {
    if (!faultLibraryLoaded()) {
        EXPECT_EQ(rerunWithFaultLibrary(), 0);
        return;
    }
    const std::string von = dir / "von";
    const std::string nach = dir / "nach";
    const std::string job = simpleJob("gross.kvd", {{von, nach}});
    ASSERT_TRUE(allocatedFile(von + "/gross", int64_t{1} << 30));
    setenv("TANDREL_FAIL_UNDER", von.c_str(), 1);
    setenv("TANDREL_SLOW_READ", "5242880", 1);  // 5 MiB a second
    load(job);
    core.SyncNowAllClick();
    const std::string copying = "Kopiere mit Status " + von + "/gross";
    waitUntil([&] {
        const std::vector<std::string> lines = logLines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.size() > copying.size() &&
                   line.compare(line.size() - copying.size(), copying.size(), copying) == 0;
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside the copy

    EXPECT_TRUE(core.stopAllRuns(std::chrono::seconds(1)));
    unsetenv("TANDREL_SLOW_READ");
    unsetenv("TANDREL_FAIL_UNDER");
    EXPECT_EQ(core.runningCount(), 0);
    EXPECT_EQ(display.statusText[0], "Vergleich abgebrochen: ");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(nach))
        left.push_back(entry.path().filename().string());
    EXPECT_THAT(left, IsEmpty());
}

TEST_F(ProgramEndTest, FormCloseWritesTheGeometryAndThePositionBeforeParking) {
    struct Case {
        const char* name;
        bool parked;
        int32_t writtenTop;
        int32_t writtenLeft;
    };
    for (const Case& c : {Case{"shown", false, 120, 80}, Case{"parked", true, 33, 44}}) {
        SCOPED_TRACE(c.name);
        writeSettings("[Data]\nSyncDirData=2\nSyncDir=/daten/sync/\n");
        core.IniLesen();
        if (c.parked) {
            core.windowParked(33, 44);
            core.windowGeometryChanged(310, 520, 10000, 10000);  // out of sight meanwhile
        } else {
            core.windowGeometryChanged(310, 520, 120, 80);
        }
        core.FormClose();
        IniFile ini(dir / "Main.sda");
        EXPECT_EQ(ini.readInteger("Allgemein", "Version", 0), 1);
        EXPECT_EQ(ini.readInteger("FormExe", "Hoehe", 0), 310);
        EXPECT_EQ(ini.readInteger("FormExe", "Breite", 0), 520);
        EXPECT_EQ(ini.readInteger("FormExe", "PosY", 0), c.writtenTop);
        EXPECT_EQ(ini.readInteger("FormExe", "PosX", 0), c.writtenLeft);
        EXPECT_EQ(ini.readString("Data", "SyncDir", ""), "/daten/sync/");
    }
    EXPECT_THAT(
        logLines("Haupt:  "),
        ElementsAre("(8)Haupt:  Programm beenden", "(9)Haupt:  InI allgemein zurückschreiben",
                    "(9)Haupt:  FormClose erledigt", "(8)Haupt:  Programm beenden",
                    "(9)Haupt:  InI allgemein zurückschreiben", "(9)Haupt:  FormClose erledigt"));
}

TEST_F(ProgramEndTest, ARunWhoseThreadCannotStartLeavesItsPairIdleAndTheNextStarts) {
    int failures = 1;
    startThread = [&](std::function<void()> body) {
        if (failures-- > 0)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
    TVorgangsliste& file = pairs(2);
    TVergleichThread& first = file.Paare.front();
    core.SyncNowAllClick();
    EXPECT_EQ(first.Handle, nullptr);
    EXPECT_NE(file.Paare.back().Handle, nullptr);
    EXPECT_EQ(core.runningCount(), 1);
    EXPECT_EQ(display.statusText[0], "Auftrag nicht ausgeführt: Vergleich nicht gestartet");
    for (const TAusfuehrliste& e : core.queue()) EXPECT_NE(e.Vergleich, &first);
    const std::vector<std::string> lines = logLines("Liste: Auftrag nicht ausgeführt, Vergleich");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("(1)Liste: Auftrag nicht ausgeführt, Vergleich nicht gestartet (", 0),
              0u);
    EXPECT_NE(lines[0].find("): " + first.VonDir + " - " + first.NachDir), std::string::npos);
    finishRuns();

    // Nothing is left of the failed start: the pair runs when asked again.
    core.Auftraganhaengen(&first, true);
    EXPECT_NE(first.Handle, nullptr);
    finishRuns();
    EXPECT_GT(first.Letzte, 0);
}

// A question of the main thread shown as a modal box runs the main thread's queued calls
// while it is open; here the log-failure question delivers a run's end in the middle of a
// dispatch, and that end's own dispatch drops the request the outer one is looking at.
TEST_F(ProgramEndTest, ARunEndDeliveredByAQuestionInsideTheDispatcherIsSafe) {
    writeFile(dir / "Main.sda",
              "[Allgemein]\nLLev=6\n[Data]\nAnzSync=1\n[Hauptprogramm]\nWartezeit=60\n"
              "WartezeitE=0\n");
    log.Reset(dir.path(), 0);
    core.IniLesen();
    std::atomic<bool> bodyEnded{false};
    startThread = [&](std::function<void()> body) {
        return std::thread([body = std::move(body), &bodyEnded] {
            body();
            bodyEnded = true;
        });
    };
    TVorgangsliste& file = pairs(2);
    TVergleichThread& ended = file.Paare.front();
    TVergleichThread& recent = file.Paare.back();
    core.Auftraganhaengen(&ended, true);
    waitUntil([&] { return bodyEnded.load(); });  // its end now waits in the main queue

    recent.Letzte = clock.now();
    log.Reset(dir.path(), 0);
    std::filesystem::rename(dir / "Main.log", dir / "weg.log");
    const std::thread::id mainId = std::this_thread::get_id();
    dialogs.logAnswers = {LogFailureAnswer::Retry};
    dialogs.onLogFailure = [&] {
        if (std::this_thread::get_id() != mainId) return;
        std::filesystem::rename(dir / "weg.log", dir / "Main.log");
        mainThread.runPending();
    };
    core.Auftraganhaengen(&recent, false);

    EXPECT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(core.runningCount(), 0);
    EXPECT_EQ(core.queue().size(), 0u);
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(count("(1)Liste: Vergleich beendet: " + ended.VonDir + " - " + ended.NachDir), 1);
    EXPECT_EQ(count("(6)Liste:      Wartezeit für Ausführung nicht erreicht"), 1);
    EXPECT_EQ(display.statusText[0], "Auftrag nicht ausgeführt: Wartezeit nicht erreicht");
}

}  // namespace
}  // namespace tandrel
