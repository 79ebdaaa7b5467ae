#pragma once

#include "engine/progressdisplay.h"
#include "jobs/display.h"
#include "jobs/sessionend.h"
#include "jobs/tandrelcore.h"
#include "support/buildinfo.h"
#include "support/clock.h"
#include "support/dialogs.h"
#include "support/logwriter.h"
#include "ui/coreevents.h"
#include "ui/jobfilewatcher.h"
#include "ui/mainwindow.h"
#include "ui/qtmainthread.h"
#include "ui/qttimer.h"
#include "ui/singleinstance.h"
#include "ui/wallclocktimer.h"

namespace tandrel {

// The windows the program shows besides the main window, made by their owners.
struct DesktopParts {
    Dialogs& dialogs;
    StartScreenDisplay& startScreen;
    ShutdownDisplay& shutdown;
    ProgressDisplay* progress;  // none: runs show no window
    SessionEnd& session;
};

// The desktop program's parts in the order they need each other: the main window before
// the core that draws into it, the timers driving the core.
class DesktopProgram {
public:
    // logTag: the build's tag; "Debugversion" writes log levels 8 and 9.
    DesktopProgram(const Clock& clock, const DesktopParts& windows,
                   const std::string& logTag = buildTag());
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    // Start-up: settings and start files, the window shown or parked, the tray icon; then
    // the job file given, if any, loaded as the open command loads it.
    void start(bool boot, const std::string& jobFile = {});
    // What later starts and the editor send through the single-instance channel: show the
    // window, open a job file (and run it), take over a job file the editor made.
    void listenTo(SingleInstance& instance);
    // Loads a job file and queues all its pairs at once.
    void openAndSync(const std::string& path);

    TTandrel& window() { return window_; }
    TandrelCore& core() { return core_; }
    CoreEvents& events() { return events_; }
    LogWriter& log() { return log_; }

private:
    LogWriter log_;
    QtMainThread mainThread_;
    CoreEvents events_;
    TTandrel window_;
    QtTimer timer1_;
    QtTimer timer2_;
    WallClockTimer vorgangsTimer_;  // time points fall at wall-clock times
    TandrelCore core_;
    JobFileWatcher watcher_;
};

}  // namespace tandrel
