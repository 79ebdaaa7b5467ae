#pragma once

#include "jobs/coreobserver.h"
#include "jobs/display.h"
#include "jobs/sessionend.h"
#include "support/timer.h"

namespace tandrel {

// Without windows nothing is drawn and no shutdown choice is made.
class QuietDisplay : public CoreObserver,
                     public MainDisplay,
                     public StartScreenDisplay,
                     public ShutdownDisplay {
public:
    void jobFilesChanged() override {}
    void shownJobFileChanged() override {}
    void pairChanged(const TVergleichThread&) override {}
    void queueChanged() override {}
    void settingsChanged() override {}
    void FormResize() override {}
    void setStatusText(int, const std::string&) override {}
    void setSyncNowAuftragEnabled(bool) override {}
    void parkMainWindow() override {}
    void hideMainWindow() override {}
    void showStartScreen() override {}
    void setStartAction(const std::string&) override {}
    void setStartPosition(int) override {}
    void closeStartScreen() override {}
    void showShutdownWindow() override {}
    int shutdownChoice() const override { return -1; }
};

// Keeps its interval but never ticks: the command line does not wait for time points.
class InertTimer : public Timer {
public:
    void setInterval(int64_t milliseconds) override { interval_ = milliseconds; }
    int64_t interval() const override { return interval_; }
    void start() override { enabled_ = true; }
    void stop() override { enabled_ = false; }
    bool enabled() const override { return enabled_; }

private:
    int64_t interval_ = 0;
    bool enabled_ = false;
};

// The command line never ends the session.
class NoSessionEnd : public SessionEnd {
public:
    void endSession(SessionEndMode) override {}
};

}  // namespace tandrel
