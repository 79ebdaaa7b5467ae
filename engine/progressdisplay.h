#pragma once

#include <memory>

#include "engine/plan.h"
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
    // Each action of a real run as it is done, each failure and each double change left open;
    // a dry run tells only its failures here (its plan goes to the PlanSink).
    virtual void acted(int32_t /*run*/, ActionResult /*result*/, const PlannedAction& /*action*/) {}
    // True when acted() names every failure where the user sees it: a failed copy then opens
    // no message box of its own.
    virtual bool namesFailures() const { return false; }
};

}  // namespace tandrel
