/*
 * Writes the runs as German text lines, each starting with the run's number in brackets and passed
 * to the console whole. The static helpers build the wording from an action or the counts alone,
 * without a TextReport object, and the event methods add the run tag, choose the stream and apply
 * the verbosity. The members are fixed at construction, so calls for different runs share no
 * changing state here.
 */
#include "headless/textreport.h"

#include "headless/namequoting.h"

namespace tandrel {
namespace {

std::string runTag(int32_t run) {
    return "[" + std::to_string(run) + "] ";
}

std::string shown(const RunReport::Folders& folders) {
    // Folders are escaped but not quoted, so a line break in a folder name cannot split the line.
    return escapedText(folders.source) + " - " + escapedText(folders.target);
}

}  // namespace

TextReport::TextReport(Console& console, Verbosity verbosity, bool dryRun)
    : console_(console), verbosity_(verbosity), dryRun_(dryRun) {}

std::string TextReport::actionLine(int32_t run, const PlannedAction& action) {
    return runTag(run) + actionText(action);
}

std::string TextReport::actionText(const PlannedAction& action) {
    // Empty parts take their separators with them: without direction and reason, what is left is
    // "kopieren /a.txt".
    std::string line;
    if (!action.direction.empty()) line += action.direction + ": ";
    line += escapedText(action.action);
    if (!action.path.empty()) line += " " + quotedName(action.path);
    if (!action.reason.empty()) line += " (" + escapedText(action.reason) + ")";
    return line;
}

std::string TextReport::countsText(const RunCounts& c) {
    std::string text =
        std::to_string(c.kopiert) + " kopiert, " + std::to_string(c.geloescht) + " gelöscht, ";
    // Left out at 0, unlike the other counts here, which are printed even then.
    if (c.entschieden > 0) text += std::to_string(c.entschieden) + " entschieden, ";
    return text + std::to_string(c.offen) + " offen, " + std::to_string(c.fehler) + " Fehler";
}

void TextReport::started(int32_t run, const Folders& folders) {
    if (verbosity_ == Verbosity::Quiet) return;
    const char* what = dryRun_ ? "Probelauf gestartet: " : "Vergleich gestartet: ";
    console_.toOut(runTag(run) + what + shown(folders) + "\n");
}

void TextReport::planned(int32_t run, const PlannedAction& action) {
    if (verbosity_ == Verbosity::Quiet) return;
    console_.toOut(actionLine(run, action) + "\n");
}

void TextReport::acted(int32_t run, ActionResult result, const PlannedAction& action) {
    // Verbosity is asked for in the Done case alone, which is how failures and open double changes
    // get through under Quiet.
    switch (result) {
        case ActionResult::Failed:
            return console_.toErr(runTag(run) + "Fehler: " + actionText(action) + "\n");
        case ActionResult::Open:
            return console_.toErr(runTag(run) + "Offen: " + actionText(action) + "\n");
        case ActionResult::Done:
            if (verbosity_ == Verbosity::Verbose) console_.toOut(actionLine(run, action) + "\n");
            return;
    }
}

void TextReport::ended(int32_t run, const Folders& folders, bool aborted, const RunCounts& counts) {
    if (verbosity_ == Verbosity::Quiet) return;
    const std::string kind = dryRun_ ? "Probelauf " : "Vergleich ";
    // An aborted run returns here, before the counts are added, so its line names only the
    // folders.
    if (aborted)
        return console_.toOut(runTag(run) + kind + "abgebrochen: " + shown(folders) + "\n");
    // With one failure, run 2 ends as "[2] Vergleich mit Fehlern beendet: /a - /b (3 kopiert, 0
    // gelöscht, 0 offen, 1 Fehler)".
    const char* end = counts.failed() ? "mit Fehlern beendet: " : "beendet: ";
    console_.toOut(runTag(run) + kind + end + shown(folders) + " (" + countsText(counts) + ")\n");
}

}  // namespace tandrel
