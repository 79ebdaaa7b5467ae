/*
 * Turns the events of the runs into JSON lines. Each method fills a JsonObject and hands it to the
 * console in a single toOut call with the newline already attached, so lines of runs on different
 * threads are not put together from pieces. Planned and executed actions share one builder and
 * differ in the result word. Apart from the console, the object holds just the constant dryRun_;
 * run numbers and counts arrive with the call.
 */
#include "headless/jsonreport.h"

#include "headless/jsonwriter.h"

namespace tandrel {
namespace {

JsonObject countsOf(const RunCounts& c) {
    JsonObject counts;
    counts.number("kopiert", c.kopiert)
        .number("geloescht", c.geloescht)
        .number("entschieden", c.entschieden)
        .number("offen", c.offen)
        .number("fehler", c.fehler)
        .number("verweigert", c.verweigert);
    return counts;
}

// Open leaves the switch for the last return, so a value outside the enumerators also yields a
// string.
const char* resultName(ActionResult result) {
    switch (result) {
        case ActionResult::Done:
            return "done";
        case ActionResult::Failed:
            return "failed";
        case ActionResult::Open:
            break;
    }
    return "open";
}

}  // namespace

JsonReport::JsonReport(Console& console, bool dryRun) : console_(console), dryRun_(dryRun) {}

void JsonReport::action(int32_t run, const char* result, const PlannedAction& a) {
    JsonObject line;
    // The path alone goes through name(), so an exact hexadecimal copy can follow it.
    line.text("type", "action")
        .number("run", run)
        .text("result", result)
        .text("direction", a.direction)
        .text("action", a.action)
        .name("path", a.path)
        .text("reason", a.reason);
    console_.toOut(line.line() + "\n");
}

void JsonReport::planned(int32_t run, const PlannedAction& a) {
    action(run, "planned", a);
}

void JsonReport::acted(int32_t run, ActionResult result, const PlannedAction& a) {
    action(run, resultName(result), a);
}

void JsonReport::ended(int32_t run, const Folders& folders, bool aborted, const RunCounts& counts) {
    // An abort outranks failures: an aborted run with fehler 2 says "aborted", and the 2 still
    // stands in its counts.
    const char* result = aborted ? "aborted" : counts.failed() ? "failed" : "completed";
    JsonObject line;
    line.text("type", "run")
        .number("run", run)
        .name("source", folders.source)
        .name("target", folders.target)
        .text("result", result)
        .boolean("dry_run", dryRun_)
        .object("counts", countsOf(counts));
    console_.toOut(line.line() + "\n");
}

void JsonReport::finished(int status, int runs, const RunCounts& total) {
    JsonObject line;
    line.text("type", "end")
        .number("status", status)
        .number("runs", runs)
        .boolean("dry_run", dryRun_)
        .object("counts", countsOf(total));
    console_.toOut(line.line() + "\n");
}

}  // namespace tandrel
