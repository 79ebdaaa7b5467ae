#pragma once

#include <memory>

#include "ui/desktopprogram.h"

namespace tandrel {

// The message boxes, start screen, shutdown window and progress windows the desktop
// program shows beside its main window. Stand-ins until those windows are built: boxes
// without the run's non-blocking behaviour, no start screen, no progress windows, and a
// shutdown window that always chooses "shut down".
class OtherWindows {
public:
    OtherWindows();
    ~OtherWindows();

    DesktopParts parts(SessionEnd& session);
    // At program end: no run may go on waiting for an answer.
    void closeQuestions();

private:
    struct StandIns;
    std::unique_ptr<StandIns> standIns_;
};

}  // namespace tandrel
