#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/vergleiche.h"
#include "support/filecopy.h"
#include "tests/fakes/enginefixture.h"
#include "tests/fakes/faultchild.h"

namespace tandrel {
namespace {

using namespace test;
using Tree = std::map<std::string, std::string>;
using std::chrono::milliseconds;

constexpr int64_t kGiB = int64_t{1} << 30;
// The slow drive of the fault library: 5 MiB a second. A step of a 1 GiB copy (a 99th of it)
// takes two seconds there, a piece of a MiB a fifth of one.
constexpr const char* kSlowRead = "5242880";

// The two ways a run is asked to stop: the program's end, and the cancel button.
struct Stop {
    const char* name;
    bool terminate;
};
constexpr Stop kStops[] = {{"terminated", true}, {"cancelled", false}};

class StopTest : public EngineFixture {
protected:
    // Starts the run, waits until underway holds, asks the run to stop and expects its body to
    // end within a second of that.
    RunResult stopWhen(const RunParams& p, const Stop& stop,
                       const std::function<bool()>& underway) {
        RunResult result;
        Vergleiche* run = start(p, result);
        EXPECT_TRUE(runMainThreadUntil([&] { return underway() || result.ended; }));
        EXPECT_FALSE(result.ended) << "the run ended before it was asked to stop";
        if (result.ended) return result;
        if (stop.terminate)
            run->Terminate();
        else
            display.kopie()->AbbrechenClick();
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(run->waitForEnd(asked + std::chrono::seconds(1)))
            << "the run did not end within a second of the stop";
        waitFor(result);
        return result;
    }
    // True once the run under way has logged the line, and then a while later, so that the
    // run is well inside what the line begins.
    std::function<bool()> afterLine(int level, const std::string& text) const {
        return [this, level, text] {
            const Vergleiche* running = current;
            if (!running || !logged("(" + std::to_string(level) + ")Vergl[" +
                                    std::to_string(running->AktThread()) + "]: " + text))
                return false;
            std::this_thread::sleep_for(milliseconds(200));
            return true;
        };
    }
    std::vector<std::string> temps(const std::string& folder) const {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (isCopyTempName(entry.path().filename().string()))
                result.push_back(entry.path().string());
        return result;
    }
    size_t count(const std::string& folder) const {
        std::error_code ec;
        size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(folder, ec);
             it != std::filesystem::directory_iterator(); it.increment(ec))
            ++n;
        return n;
    }
    void files(const std::string& folder, int n) const {
        std::filesystem::create_directories(folder);
        for (int i = 0; i < n; ++i) writeFile(folder + "/" + std::to_string(i), "x");
    }
};

// The copy reads its source from a slow drive, where the whole file would take minutes: the
// stop ends it within a piece, and neither the destination's name nor a temporary file shows
// what was copied. Where the destination's file system has no unnamed files, the copy writes
// a named temporary file, which goes too.
TEST_F(StopTest, ALargeCopyStopsWithinASecondAndLeavesNothing) {
    if (!faultLibraryLoaded()) {
        EXPECT_EQ(rerunWithFaultLibrary(), 0);
        return;
    }
    struct Case {
        Stop stop;
        bool namedTemp;
        bool destinationExists;
    };
    const Case cases[] = {{kStops[0], false, false},
                          {kStops[0], true, true},
                          {kStops[1], false, true},
                          {kStops[1], true, false}};
    ASSERT_TRUE(allocatedFile(von("gross"), kGiB));
    setMtime(von("gross"), kFuture);
    setenv("TANDREL_FAIL_UNDER", dir.path().c_str(), 1);
    setenv("TANDREL_SLOW_READ", kSlowRead, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stop.name) + (c.namedTemp ? ", named temporary file" : "") +
                     (c.destinationExists ? ", destination exists" : ""));
        std::filesystem::remove_all(nach());
        folder(nach());
        writeFile(dir / "Main.log", "");
        if (c.destinationExists) file(nach("gross"), "alt");
        if (c.namedTemp) setenv("TANDREL_FAIL_TMPFILE", std::to_string(EOPNOTSUPP).c_str(), 1);
        RunParams p = params();
        p.art = 2;
        const auto copying = afterLine(8, "Kopiere mit Status " + von("gross"));
        const RunResult r = stopWhen(
            p, c.stop, [&] { return copying() && (!c.namedTemp || temps(nach()).size() == 1); });
        unsetenv("TANDREL_FAIL_TMPFILE");
        EXPECT_TRUE(r.Abbrecher);
        EXPECT_FALSE(r.Ergebnis.failed());
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_TRUE(temps(nach()).empty());
        if (c.destinationExists)
            EXPECT_EQ(readFile(nach("gross")), "alt");
        else
            EXPECT_FALSE(fileExists(nach("gross")));
    }
    unsetenv("TANDREL_SLOW_READ");
    unsetenv("TANDREL_FAIL_UNDER");
}

// Listing a folder of many entries on a slow drive, on either side (the target is listed on a
// thread of its own): the stop ends the listing, and the part listed is neither judged nor
// taken for an unreadable folder.
TEST_F(StopTest, ALongListingStopsWithinASecond) {
    if (!faultLibraryLoaded()) {
        EXPECT_EQ(rerunWithFaultLibrary(), 0);
        return;
    }
    setenv("TANDREL_SLOW_STAT", "1000", 1);  // 4000 entries: four seconds
    for (const bool sourceSide : {true, false}) {
        for (const Stop& stop : kStops) {
            SCOPED_TRACE(std::string(stop.name) + (sourceSide ? ", source" : ", target"));
            emptyFolders();
            writeFile(dir / "Main.log", "");
            const std::string big = sourceSide ? von() : nach();
            files(big, 4000);
            setenv("TANDREL_FAIL_UNDER", big.c_str(), 1);
            RunParams p = params();
            p.art = 2;
            const RunResult r = stopWhen(p, stop, afterLine(6, "**** Verzeichnis: "));
            unsetenv("TANDREL_FAIL_UNDER");
            EXPECT_TRUE(r.Abbrecher);
            EXPECT_FALSE(r.Ergebnis.failed());
            EXPECT_EQ(count(von()), sourceSide ? 4000u : 0u);
            EXPECT_EQ(count(nach()), sourceSide ? 0u : 4000u);
        }
    }
    unsetenv("TANDREL_SLOW_STAT");
}

// Each file removed or moved aside, and each level walked, takes a few milliseconds here, so
// that the whole would take seconds: the stop ends it at the next file or level. A file moved
// aside is either still in its place or in the backup folder, never lost.
TEST_F(StopTest, DeletionsAndTheWalkStopWithinASecond) {
    constexpr int kFiles = 2000;
    struct Where {
        const char* name;
        int8_t loeArt;  // 0: the walk of a new tree, no deletion
    };
    const Where places[] = {{"removing a folder of many files", 1},
                            {"moving many files aside", 3},
                            {"walking a big tree", 0}};
    std::atomic<int> done{0};
    context.beforeChange = [&](RunMoment moment, const std::string&) {
        if (moment != RunMoment::Delete) return;
        ++done;
        std::this_thread::sleep_for(milliseconds(2));
    };
    context.levelWalked = [&](const std::string&) {
        ++done;
        std::this_thread::sleep_for(milliseconds(10));
    };
    const std::string bak = dir / "bak/";
    for (const Where& where : places) {
        for (const Stop& stop : kStops) {
            SCOPED_TRACE(std::string(where.name) + ", " + stop.name);
            emptyFolders();
            std::filesystem::remove_all(bak);
            writeFile(dir / "Main.log", "");
            done = 0;
            RunParams p = params();
            if (where.loeArt == 0) {
                for (int i = 0; i < kFiles / 4; ++i)
                    file(von("ordner" + std::to_string(i) + "/f"), "f");
                p.art = 2;
            } else {
                file(von("bleibt"), "b");
                file(nach("bleibt"), "b");
                files(nach("weg"), kFiles);
                p.letzte = lastRunAfterFiles();
                p.loeArt = where.loeArt;
                p.loeVerz = bak;
                dialogs.goAheadAnswers = {true};  // the mass-deletion question
            }
            const RunResult r = stopWhen(p, stop, [&] { return done >= 20; });
            EXPECT_TRUE(r.Abbrecher);
            if (where.loeArt == 0) {
                EXPECT_LT(count(nach()), static_cast<size_t>(kFiles / 8));
                continue;
            }
            const size_t left = count(nach("weg"));
            EXPECT_GT(left, static_cast<size_t>(kFiles / 2));
            if (where.loeArt == 3) {
                const size_t moved = count(bak + nach("weg").substr(1));
                EXPECT_EQ(left + moved, static_cast<size_t>(kFiles));
            }
        }
    }
    context.beforeChange = nullptr;
    context.levelWalked = nullptr;
}

}  // namespace
}  // namespace tandrel
