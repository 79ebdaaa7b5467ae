#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/vergleiche.h"
#include "support/taskqueue.h"
#include "tests/fakes/fakeclock.h"
#include "tests/fakes/scripteddialogs.h"
#include "tests/fakes/tempdir.h"

namespace tandrel::test {

// Keeps the window of the last run shown, so a test can press its button or read it after
// the run.
class FakeDisplay : public ProgressDisplay {
public:
    void showProgress(std::shared_ptr<TKopie> kopie) override {
        std::lock_guard lock(mutex_);
        kopie_ = std::move(kopie);
        ++shown;
    }
    void closeProgress(const TKopie*) override {
        std::lock_guard lock(mutex_);
        ++closed;
    }
    std::shared_ptr<TKopie> kopie() const {
        std::lock_guard lock(mutex_);
        return kopie_;
    }
    int shown = 0;
    int closed = 0;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<TKopie> kopie_;
};

struct RunParams {
    std::string von;
    std::string nach;
    std::string loeVerz;
    int8_t art = 1;
    int8_t w2 = 0;
    int8_t loeArt = 1;
    TDateTime letzte = 0;
    int32_t anz = 0;
    bool anzArt = true;
    bool uv = true;
    std::string programFolder;  // params() gives the fixture's folder
    // The pair's memory of its last run: Matching writes one that fits letzte and remembers
    // nothing undone (as after a clean run); Kept leaves what an earlier run wrote; None has
    // none at all.
    enum class Memory { Matching, Kept, None };
    Memory memory = Memory::Matching;
};

// What the end notification saw.
struct RunResult {
    bool ended = false;
    bool onMainThread = false;
    bool Abbrecher = false;
    int64_t FileSumme = 0;
    int32_t AktThread = 0;
    int8_t Doppelt = 0;
    bool WarnungZeigen = false;
    bool FehlerZeigen = false;
    std::string VonDir;
    std::string NachDir;
    std::string LVerz;
    RunCounts Ergebnis;
    TDateTime Ende = 0;
};

// Two real folders "von" and "nach" in a temporary program folder, a log at level 9, a fake
// clock, scripted dialogs and a main thread run by the test.
class EngineFixture : public ::testing::Test {
protected:
    // Last runs relative to the files made by a test, whose access time is the moment they
    // were made: before it every file counts as accessed since, after it as untouched.
    static constexpr time_t kOld = 1577876400;     // 01.01.2020 11:00:00 UTC
    static constexpr time_t kFuture = 1924988400;  // 01.01.2031 11:00:00 UTC
    static TDateTime lastRunBeforeFiles();         // 2024
    static TDateTime lastRunAfterFiles();          // 2030

    EngineFixture();
    ~EngineFixture() override;

    RunParams params() const;
    RunResult run(const RunParams& p);
    // Starts a run and returns at once; result is filled when its end has run on the main
    // thread (waitFor). The run lives until then.
    Vergleiche* start(const RunParams& p, RunResult& result);
    void waitFor(const RunResult& result);
    // Runs the main thread's calls until the condition holds; false when it did not in time.
    bool runMainThreadUntil(const std::function<bool()>& condition);
    // The next run of the same pair, as the dispatcher starts it after `previous`.
    RunResult runAfter(RunParams p, const RunResult& previous);
    std::string memoryKey(const RunParams& p) const;
    std::string memoryFile(const RunParams& p) const;
    std::string pairLockFile(const RunParams& p) const { return runLockFile(memoryFile(p)); }

    std::string von(const std::string& rel = "") const { return dir / ("von/" + rel); }
    std::string nach(const std::string& rel = "") const { return dir / ("nach/" + rel); }
    // A file with its parents; last write (and access) at mtime.
    void file(const std::string& path, const std::string& content, time_t mtime = kOld) const;
    // Called between writing a file and setting its time: where a file system sets the time
    // itself once the write has settled, a fixture waits for that here.
    virtual void settle(const std::string& /*path*/) const {}
    void folder(const std::string& path) const;
    // Both folders again, empty.
    void emptyFolders() const;
    // The tree below root: relative path to content, "<dir>" or "-> " + link target.
    std::map<std::string, std::string> tree(const std::string& root) const;

    // The run's log lines as "(level)text", without date and tag.
    std::vector<std::string> runLines() const;
    bool logged(const std::string& line) const;
    // "(level)Vergl[n]: " + text for the run r.
    static std::string lineOf(const RunResult& r, int level, const std::string& text);
    int countLogged(const std::string& line) const;

    // The run under way, for a test that asks it to terminate.
    std::atomic<Vergleiche*> current{nullptr};

    TempDir dir;
    FakeClock clock;
    ScriptedDialogs dialogs;
    LogWriter log{clock, dialogs, "Debugversion"};
    FixedTextWidth width;
    TaskQueue mainThread;
    FakeDisplay display;
    RunContext context{log,     dialogs, clock, width, mainThread,        &display,
                       nullptr, {},      {},    {},    WhenPairBusy::Wait};
};

}  // namespace tandrel::test
