#pragma once

#include <cstdint>
#include <string>

namespace tandrel {

// One action a run decided on: what, which way, which path below the roots, and why.
struct PlannedAction {
    std::string direction;  // "Herkunft -> Ziel", "Ziel -> Herkunft", or the side acted on
    std::string action;     // "kopieren", "löschen", "Verzeichnis anlegen", ...
    std::string path;       // below the roots, starting with "/"
    std::string reason;
};

// Receives a dry run's decisions; a run given one changes nothing. Called on the run's
// thread.
class PlanSink {
public:
    virtual ~PlanSink() = default;
    virtual void planned(int32_t run, const PlannedAction& action) = 0;
};

// How an action a run took turned out: made, failed or passed over (its reason says why), or
// a double change left open.
enum class ActionResult { Done, Failed, Open };

// What a run did, for its end line and its result.
struct RunCounts {
    int64_t kopiert = 0;
    int64_t geloescht = 0;    // deleted or moved aside
    int64_t entschieden = 0;  // double changes decided
    int64_t offen = 0;        // double changes left open
    int64_t fehler = 0;       // failed copies, deletions, moves, entries passed over
    // In a dry run kopiert and geloescht count what the run would do.
    // Parts of the pair left alone because a drive is not the one the last run saw: the run
    // went on, but must not pass for complete.
    int64_t verweigert = 0;
    bool failed() const { return fehler > 0 || offen > 0 || verweigert > 0; }
};

}  // namespace tandrel
