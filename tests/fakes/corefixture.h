#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jobs/tandrelcore.h"
#include "support/taskqueue.h"
#include "tests/fakes/fakeclock.h"
#include "tests/fakes/scripteddialogs.h"
#include "tests/fakes/tempdir.h"

namespace tandrel::test {

class FakeTimer : public Timer {
public:
    void setInterval(int64_t milliseconds) override { interval_ = milliseconds; }
    int64_t interval() const override { return interval_; }
    void start() override {
        enabled_ = true;
        ++starts;
    }
    void stop() override { enabled_ = false; }
    bool enabled() const override { return enabled_; }
    int starts = 0;

private:
    int64_t interval_ = 0;
    bool enabled_ = false;
};

// Records what the core tells and asks of the windows.
class RecordingDisplay : public CoreObserver,
                         public MainDisplay,
                         public StartScreenDisplay,
                         public ShutdownDisplay {
public:
    void jobFilesChanged() override { calls.push_back("jobFilesChanged"); }
    void shownJobFileChanged() override { calls.push_back("shownJobFileChanged"); }
    void pairChanged(const TVergleichThread& pair) override { changedPairs.push_back(&pair); }
    void queueChanged() override { ++queueChanges; }
    void settingsChanged() override { ++settingsChanges; }
    void runEnded(const TVergleichThread& pair, RunOutcome outcome) override {
        endedRuns.emplace_back(&pair, outcome);
    }
    void FormResize() override { calls.push_back("FormResize"); }
    void setStatusText(int panel, const std::string& text) override {
        if (panel >= 0 && panel < 4) statusText[panel] = text;
        calls.push_back("status " + std::to_string(panel) + ": " + text);
    }
    void setSyncNowAuftragEnabled(bool enabled) override { syncNowAuftrag = enabled; }
    void showStartScreen() override { calls.push_back("showStartScreen"); }
    void setStartAction(const std::string& text) override {
        startAction = text;
        calls.push_back("action " + text);
    }
    void setStartPosition(int position) override {
        startPosition = position;
        calls.push_back("position " + std::to_string(position));
    }
    void closeStartScreen() override { calls.push_back("closeStartScreen"); }
    void parkMainWindow() override { calls.push_back("parkMainWindow"); }
    void hideMainWindow() override { calls.push_back("hideMainWindow"); }
    void showShutdownWindow() override { calls.push_back("showShutdownWindow"); }
    void hideShutdownWindow() override { calls.push_back("hideShutdownWindow"); }
    int shutdownChoice() const override { return shutdownChoice_; }

    std::vector<std::string> calls;
    std::vector<const TVergleichThread*> changedPairs;
    int queueChanges = 0;
    int settingsChanges = 0;
    std::vector<std::pair<const TVergleichThread*, RunOutcome>> endedRuns;
    std::string statusText[4];
    bool syncNowAuftrag = false;
    std::string startAction;
    int startPosition = 0;
    int shutdownChoice_ = 0;
};

class RecordingSession : public SessionEnd {
public:
    void endSession(SessionEndMode mode) override { ended.push_back(mode); }
    std::vector<SessionEndMode> ended;
};

// A program folder with Main.sda at log level 9, a fake clock and timers, scripted dialogs
// and a recording display around one core; runs are real and end on the test's main thread.
class CoreFixture : public ::testing::Test {
protected:
    CoreFixture();
    ~CoreFixture() override;

    // Main.sda with [Allgemein] LLev=9 and the given further lines.
    void writeSettings(const std::string& more = "");
    // From now on no run starts, so that the requests stay in the queue to be looked at.
    void keepRequestsQueued() { core.stopAllRuns(std::chrono::milliseconds(0)); }
    // A job file in the program folder; returns its path.
    std::string jobFile(const std::string& name, const std::string& text) const;
    // A job file of one pair per folder pair given (source, target), kind 2 by default.
    std::string simpleJob(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& pairs,
                          const std::string& pairKeys = "Art=2\n") const;
    TVorgangsliste& load(const std::string& path);
    // Runs the main thread's calls until no run is left.
    void finishRuns();
    // As the user does, one after the other; their queue entries go with them.
    void removeAllJobFiles();
    // The start phase's timer ticks until the phase is over.
    void endStartPhase();
    // The program ended and started again on the same folder: its runs are finished first.
    void restartCore();
    int running() const;

    std::vector<std::string> logLines(const std::string& prefix = "") const;
    bool logged(const std::string& line) const;

    TempDir dir;
    FakeClock clock;
    ScriptedDialogs dialogs;
    LogWriter log{clock, dialogs, "Debugversion"};
    FixedTextWidth width;
    TaskQueue mainThread;
    RecordingDisplay display;
    RecordingSession session;
    FakeTimer timer1;
    FakeTimer timer2;
    FakeTimer vorgangsTimer;
    // Seams for the runs the core starts: called after each level a run has walked, and in
    // place of std::thread.
    std::function<void(const std::string&)> levelWalked;
    ThreadStarter startThread;
    CoreContext context{{log,
                         dialogs,
                         clock,
                         width,
                         mainThread,
                         nullptr,
                         nullptr,
                         [this](const std::string& Unterverz) {
                             if (levelWalked) levelWalked(Unterverz);
                         },
                         [this](std::function<void()> body) {
                             return startThread ? startThread(std::move(body))
                                                : std::thread(std::move(body));
                         },
                         {},
                         WhenPairBusy::Wait},
                        display,
                        display,
                        display,
                        display,
                        session,
                        timer1,
                        timer2,
                        vorgangsTimer};
    std::optional<TandrelCore> coreHolder{std::in_place, context};
    // Renewed in place by restartCore, so it always names the core of the moment.
    TandrelCore& core = *coreHolder;
};

}  // namespace tandrel::test
