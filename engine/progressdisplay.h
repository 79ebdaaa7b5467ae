#pragma once

#include <memory>

#include "engine/progress.h"

namespace tandrel {

// Where a run's progress window appears. The GUI opens a window that reads the state at
// screen pace; the command line and tests may show nothing.
//
// Called on the run's thread. An implementation never waits for the GUI thread (the run would
// be as slow as the screen): it posts the hand-over and returns; the window reads the shared
// state on its own timer.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    virtual void showProgress(std::shared_ptr<TKopie> kopie) = 0;
    virtual void closeProgress(const TKopie* kopie) = 0;
};

}  // namespace tandrel
