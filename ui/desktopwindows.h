#pragma once

#include <memory>

#include "ui/aboutbox.h"
#include "ui/qtdialogs.h"
#include "ui/qtprogressdisplay.h"
#include "ui/shutdownwindow.h"
#include "ui/startscreen.h"

namespace tandrel {

class TandrelCore;

// The windows besides the main window. Built before the core, which gets the dialogs, the
// progress display, the start screen and the shutdown window through its context; hooked
// to the core once it exists. Outlives every run.
class DesktopWindows {
public:
    DesktopWindows();
    ~DesktopWindows();

    // The shutdown window's button and the About box's job-file version come from the
    // core.
    void attach(TandrelCore& core);
    // The About box; its settings version is read when it is first asked for, so ask once
    // after start-up.
    TAboutBox& about();
    // At program end, before the runs are stopped: open questions are answered as closed
    // and later ones at once, so no run waits for a box.
    void closeQuestions();

    QtDialogs dialogs;
    QtProgressDisplay progress;
    TStart startScreen;
    TShutform shutdown;

private:
    TandrelCore* core_ = nullptr;
    std::unique_ptr<TAboutBox> about_;
};

}  // namespace tandrel
