#pragma once

namespace tandrel {

struct TVergleichThread;

// How a run ended, as far as the user should take a look.
enum class RunOutcome { Complete, WithFailures, Cancelled };

// How the windows learn that the core's state changed. Every call comes on the GUI thread,
// after the change is complete; an observer reads the core again and draws.
class CoreObserver {
public:
    virtual ~CoreObserver() = default;

    // A job file was loaded or removed; the job file whose pairs are shown may be another.
    virtual void jobFilesChanged() = 0;
    // Another job file's pairs are shown.
    virtual void shownJobFileChanged() = 0;
    // The pair's run started or ended (its state, last-run time and count are new).
    virtual void pairChanged(const TVergleichThread& pair) = 0;
    // Entries of the execution queue came, went or turned into requests.
    virtual void queueChanged() = 0;
    // The settings were read again.
    virtual void settingsChanged() = 0;
    // A run of the pair ended (not when the program stops its runs at its end).
    virtual void runEnded(const TVergleichThread&, RunOutcome) {}
};

}  // namespace tandrel
