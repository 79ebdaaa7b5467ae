#pragma once

#include "headless/commandline.h"
#include "headless/console.h"
#include "headless/runreport.h"

namespace tandrel {

// The runs in lines of text. Failures and double changes left open go to the error stream
// at every verbosity; start and end lines and a dry run's plan to the output stream unless
// quiet; each action done as well when verbose. Names are quoted (quotedName), so that an
// action is one line.
class TextReport : public RunReport {
public:
    TextReport(Console& console, Verbosity verbosity, bool dryRun);

    void started(int32_t run, const Folders& folders) override;
    void planned(int32_t run, const PlannedAction& action) override;
    void acted(int32_t run, ActionResult result, const PlannedAction& action) override;
    void ended(int32_t run, const Folders& folders, bool aborted, const RunCounts& counts) override;
    void finished(int, int, const RunCounts&) override {}

    // "[1] Herkunft -> Ziel: kopieren /a.txt (neu in Herkunft)"
    static std::string actionLine(int32_t run, const PlannedAction& action);
    // The same without the run: "Herkunft -> Ziel: kopieren /a.txt (neu in Herkunft)"
    static std::string actionText(const PlannedAction& action);
    // "3 kopiert, 1 gelöscht, 0 offen, 0 Fehler"
    static std::string countsText(const RunCounts& counts);

private:
    Console& console_;
    const Verbosity verbosity_;
    const bool dryRun_;
};

}  // namespace tandrel
