#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/vergleiche.h"
#include "tests/fakes/enginefixture.h"

namespace tandrel {
namespace {

using test::EngineFixture;
using test::RunParams;
using test::RunResult;
using Tree = std::map<std::string, std::string>;

// One pair, one run: runs of one pair (here in one program, as they would be in two) take
// turns on the pair's lock beside its memory.
class PairLockTest : public EngineFixture {
protected:
    // Holds the pair's lock as another program's run of the pair would.
    FileHandle holdLock(const RunParams& p) const {
        const std::string path = pairLockFile(p);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FileHandle held(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        EXPECT_TRUE(held.isOpen());
        EXPECT_EQ(flock(held.fd(), LOCK_EX | LOCK_NB), 0);
        return held;
    }
    std::string busy() const { return dir / "von -> " + dir / "nach läuft bereits"; }
    std::string waitLine(int32_t run) const {
        return "(2)Vergl[" + std::to_string(run) + "]: " + busy() +
               ", dieser Lauf wartet auf sein Ende";
    }
    // Where in the log the line is; the end when it is not there.
    size_t lineAt(const std::string& line) const {
        const std::vector<std::string> lines = runLines();
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    }
};

TEST_F(PairLockTest, ASecondRunOfThePairWaitsUntilTheFirstHasEnded) {
    file(von("a.txt"), "A");
    // The first run stops after its first level until the second one is seen waiting.
    std::atomic<bool> firstWalking{false};
    std::atomic<bool> firstMayGoOn{false};
    context.levelWalked = [&](const std::string&) {
        if (firstWalking.exchange(true)) return;
        while (!firstMayGoOn) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    RunParams p = params();
    RunResult first;
    RunResult second;
    start(p, first);
    EXPECT_TRUE(runMainThreadUntil([&] { return firstWalking.load(); }));
    RunParams again = p;
    again.memory = RunParams::Memory::Kept;  // the first run's memory is not touched under it
    const int32_t secondRun = start(again, second)->AktThread();
    EXPECT_TRUE(runMainThreadUntil([&] { return logged(waitLine(secondRun)); }));
    firstMayGoOn = true;
    waitFor(first);
    waitFor(second);
    context.levelWalked = nullptr;

    EXPECT_FALSE(first.Abbrecher);
    EXPECT_FALSE(second.Abbrecher);
    EXPECT_EQ(first.Ergebnis.kopiert, 1);
    EXPECT_EQ(second.Ergebnis.kopiert, 0);
    EXPECT_FALSE(second.Ergebnis.failed());
    EXPECT_EQ(countLogged(waitLine(secondRun)), 1);
    // The second walk began only after the first had finished its own.
    const size_t firstDone = lineAt(lineOf(first, 6, "**** Verzeichnis fertig: /"));
    const size_t secondWalks = lineAt(lineOf(second, 6, "**** Verzeichnis: "));
    EXPECT_LT(firstDone, runLines().size());
    EXPECT_LT(secondWalks, runLines().size());
    EXPECT_LT(firstDone, secondWalks);
    EXPECT_EQ(tree(nach()), (Tree{{"a.txt", "A"}}));
}

// An archive run makes its folder only once the pair is its own, so a run stopped while it
// waits leaves the target as it was.
TEST_F(PairLockTest, ARunStoppedWhileItWaitsChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(Vergleiche&)> stop;
    };
    const Case cases[] = {
        {"terminated", [](Vergleiche& run) { run.Terminate(); }},
        {"cancelled", [this](Vergleiche&) { display.kopie()->AbbrechenClick(); }},
    };
    file(von("a.txt"), "A");
    RunParams p = params();
    p.art = 3;
    p.w2 = 1;
    p.memory = RunParams::Memory::None;
    const FileHandle held = holdLock(p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult result;
        Vergleiche* run = start(p, result);
        const int32_t number = run->AktThread();
        EXPECT_TRUE(runMainThreadUntil([&] { return logged(waitLine(number)) || result.ended; }));
        if (!result.ended) c.stop(*run);
        waitFor(result);
        EXPECT_TRUE(result.Abbrecher);
        EXPECT_EQ(result.Ende, 0);
        EXPECT_FALSE(result.Ergebnis.failed());
        EXPECT_TRUE(logged(waitLine(number)));
        EXPECT_FALSE(logged(lineOf(result, 6, "**** Verzeichnis: ")));
        EXPECT_EQ(tree(nach()), Tree{});
        EXPECT_FALSE(test::fileExists(memoryFile(p)));
    }
}

// The command line refuses instead of waiting; a dry run changes nothing and needs no turn.
TEST_F(PairLockTest, WhereNobodyCouldWaitABusyPairIsRefused) {
    struct Case {
        const char* name;
        bool held;
        bool dryRun;
        bool refused;
    };
    const Case cases[] = {
        {"busy: refused", true, false, true},
        {"busy, a dry run: planned", true, true, false},
        {"free again: runs", false, false, false},
    };
    context.whenPairBusy = WhenPairBusy::Refuse;
    file(von("a.txt"), "A");
    RunParams p = params();
    p.art = 2;
    p.memory = RunParams::Memory::None;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle held;
        if (c.held) held = holdLock(p);
        struct CountingPlan : PlanSink {
            void planned(int32_t, const PlannedAction&) override { ++actions; }
            std::atomic<int> actions{0};
        } plan;
        context.plan = c.dryRun ? &plan : nullptr;
        const size_t boxes = dialogs.shown().size();
        const int shown = display.shown;
        const RunResult r = run(p);
        context.plan = nullptr;
        const std::string refusal = lineOf(r, 1, busy());
        if (!c.refused) {
            EXPECT_FALSE(r.Abbrecher);
            EXPECT_EQ(r.Ergebnis.verweigert, 0);
            EXPECT_FALSE(logged(refusal));
            EXPECT_EQ(tree(nach()), c.dryRun ? Tree() : Tree({{"a.txt", "A"}}));
            EXPECT_EQ(plan.actions > 0, c.dryRun);
            continue;
        }
        EXPECT_TRUE(r.Abbrecher);
        EXPECT_EQ(r.Ergebnis.verweigert, 1);
        EXPECT_EQ(r.Ergebnis.fehler, 0);
        EXPECT_EQ(r.Ergebnis.kopiert, 0);
        EXPECT_TRUE(logged(refusal));
        EXPECT_EQ(display.shown, shown);  // the window is never shown
        ASSERT_EQ(dialogs.shown().size(), boxes + 1);
        EXPECT_EQ(dialogs.shown().back().text, "Kann Vorgang nicht durchführen,\r" + busy());
        EXPECT_EQ(tree(nach()), Tree{});
        EXPECT_FALSE(test::fileExists(memoryFile(p)));
    }
}

}  // namespace
}  // namespace tandrel
