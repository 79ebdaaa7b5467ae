#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "engine/plan.h"
#include "engine/progressdisplay.h"

namespace tandrel {

// The progress of the runs on a console: each run writes one line when it starts and one
// when it ends, with what it did; a dry run also one line per planned action. On a terminal
// every run under way also has a line that render() redraws in place below them.
class ConsoleProgress : public ProgressDisplay, public PlanSink {
public:
    ConsoleProgress(std::ostream& out, bool terminal, int columns = 80);

    void showProgress(std::shared_ptr<TKopie> kopie) override;
    void closeProgress(const TKopie* kopie) override;
    // A dry run's decisions, one line each.
    void planned(int32_t run, const PlannedAction& action) override;
    // On the main thread, at screen pace.
    void render();

    int ended() const { return ended_; }
    int aborted() const { return aborted_; }
    int failed() const { return failed_; }  // completed with failures or open double changes
    // completed, but left a part alone because a drive was not the one the last run saw
    int refused() const { return refused_; }

private:
    std::string fit(std::string line) const;
    void eraseDrawn();

    std::ostream& out_;
    const bool terminal_;
    const int columns_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<TKopie>> active_;
    std::vector<std::string> finished_;  // start and end lines not yet written
    int drawn_ = 0;
    std::atomic<int> ended_{0};
    std::atomic<int> aborted_{0};
    std::atomic<int> failed_{0};
    std::atomic<int> refused_{0};
};

}  // namespace tandrel
