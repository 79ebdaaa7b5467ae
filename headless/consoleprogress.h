#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/plan.h"
#include "engine/progressdisplay.h"
#include "headless/console.h"
#include "headless/runreport.h"

namespace tandrel {

// What the runs tell the command line, handed on to its reports, and the live line of each
// run under way while the console has live lines: its place, its share of the entries the last
// run counted and the time that share leaves, "[1] 42 % noch 0:12 | /unter | ...". Counts the
// ends of the runs for the exit status.
class ConsoleProgress : public ProgressDisplay, public PlanSink {
public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    ConsoleProgress(Console& console, std::vector<RunReport*> reports, Now now = {});

    void showProgress(std::shared_ptr<TKopie> kopie) override;
    void closeProgress(const TKopie* kopie) override;
    void acted(int32_t run, ActionResult result, const PlannedAction& action) override;
    // The text report names every failure on the error stream.
    bool namesFailures() const override { return true; }
    // A dry run's decisions.
    void planned(int32_t run, const PlannedAction& action) override;
    // On the main thread, at screen pace.
    void render();
    // The program's end, with its exit status.
    void finished(int status);

    int ended() const { return ended_; }
    int aborted() const { return aborted_; }
    int failed() const { return failed_; }  // completed with failures or open double changes
    // completed, but left a part alone because a drive was not the one the last run saw
    int refused() const { return refused_; }

private:
    struct Active {
        std::shared_ptr<TKopie> kopie;
        std::chrono::steady_clock::time_point start;
    };
    std::string liveLine(const Active& active) const;
    void add(const RunCounts& counts);

    Console& console_;
    const std::vector<RunReport*> reports_;
    const Now now_;
    std::mutex mutex_;
    std::vector<Active> active_;
    RunCounts total_;
    std::atomic<int> ended_{0};
    std::atomic<int> aborted_{0};
    std::atomic<int> failed_{0};
    std::atomic<int> refused_{0};
};

// "0:07", "12:30", "1:02:03"
std::string clockText(int64_t seconds);

}  // namespace tandrel
