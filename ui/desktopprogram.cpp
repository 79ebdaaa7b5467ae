/*
 * Assembles log, main window, timers and core into one object and routes outside requests into it.
 * The constructor links the parts in both directions, listenTo turns messages of later starts into
 * calls on window and core, and start brings the program up. Calls flow from the timers and the
 * channel into the core, which reports back through events_.
 */
#include "ui/desktopprogram.h"

namespace tandrel {

// Members are built in the order the class declares them, whatever this list says. window_ must
// stand before core_, because window_.textWidth() is evaluated while the core's context is put
// together; moving the declarations would read an unbuilt window.
DesktopProgram::DesktopProgram(const Clock& clock, const DesktopParts& windows,
                               const std::string& logTag)
    : log_(clock, windows.dialogs, logTag),
      window_(log_),
      core_(CoreContext{{log_,
                         windows.dialogs,
                         clock,
                         window_.textWidth(),
                         mainThread_,
                         windows.progress,
                         nullptr,
                         {},
                         {},
                         {},
                         // Someone can stop a run that waits for its pair here.
                         WhenPairBusy::Wait},
                        events_,
                        window_,
                        windows.startScreen,
                        windows.shutdown,
                        windows.session,
                        timer1_,
                        timer2_,
                        vorgangsTimer_}),
      watcher_(core_, events_) {
    // The window exists before the core, so it gets its reference to the core in this second step.
    // The ticks are set here for the same reason: they call into core_.
    window_.attachCore(core_, events_);
    timer1_.setTick([this] { core_.Timer1Timer(); });
    timer2_.setTick([this] { core_.Timer2Timer(); });
    vorgangsTimer_.setTick([this] { core_.VorgangsTimerTimer(); });
}

void DesktopProgram::listenTo(SingleInstance& instance) {
    QObject::connect(&instance, &SingleInstance::showRequested, &window_,
                     [this] { window_.StartenClick(); });
    QObject::connect(&instance, &SingleInstance::openRequested, &window_,
                     [this](const QString& path) { core_.openJobFile(path.toStdString()); });
    QObject::connect(&instance, &SingleInstance::openSyncRequested, &window_,
                     [this](const QString& path) { openAndSync(path.toStdString()); });
    QObject::connect(
        &instance, &SingleInstance::adoptRequested, &window_,
        [this](const QString& path, bool sync) { core_.adoptJobFile(path.toStdString(), sync); });
}

// FormCreate comes first, because the window state is read after it. State 2 leaves the window
// unshown, with the tray icon as the way to it. The job file is opened last, on a program that is
// fully up.
void DesktopProgram::start(bool boot, const std::string& jobFile) {
    core_.FormCreate(boot);
    if (core_.windowState() != 2) window_.show();
    window_.reportGeometry();
    window_.showTrayIcon();
    if (!jobFile.empty()) core_.openJobFile(jobFile);
}

void DesktopProgram::openAndSync(const std::string& path) {
    core_.openJobFileAndSync(path);
}

}  // namespace tandrel
