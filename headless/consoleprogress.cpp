/*
 * Passes the events of the runs on to every report, keeps the list of runs under way for the live
 * lines, and adds up how the runs ended. showProgress puts a run on the list, closeProgress takes
 * it off and counts it, and finished hands the sums to the reports. mutex_ guards the list and the
 * total; the counters behind the exit status are atomic and are read without it.
 */
#include "headless/consoleprogress.h"

#include <algorithm>

#include "headless/namequoting.h"

namespace tandrel {
namespace {

RunReport::Folders foldersOf(const ProgressView& view) {
    return {view.VonDir, view.NachDir};
}

std::string twoDigits(int64_t value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

// 3723 seconds give 1 hour, 3723 / 60 % 60 = 2 minutes and 3 seconds, "1:02:03". The value must
// not be negative.
std::string clockText(int64_t seconds) {
    const int64_t hours = seconds / 3600;
    const int64_t minutes = seconds / 60 % 60;
    const std::string rest = twoDigits(seconds % 60);
    if (hours > 0) return std::to_string(hours) + ":" + twoDigits(minutes) + ":" + rest;
    return std::to_string(minutes) + ":" + rest;
}

ConsoleProgress::ConsoleProgress(Console& console, std::vector<RunReport*> reports, Now now)
    : console_(console),
      reports_(std::move(reports)),
      now_(now ? std::move(now) : Now([] { return std::chrono::steady_clock::now(); })) {}

void ConsoleProgress::showProgress(std::shared_ptr<TKopie> kopie) {
    const int32_t run = kopie->run();
    // Read before kopie is moved into the list, after which the pointer is empty.
    const RunReport::Folders folders = foldersOf(kopie->view());
    {
        std::lock_guard lock(mutex_);
        active_.push_back({std::move(kopie), now_()});
    }
    for (RunReport* report : reports_) report->started(run, folders);
}

void ConsoleProgress::closeProgress(const TKopie* kopie) {
    const bool abgebrochen = kopie->Abgebrochen;
    const RunCounts counts = kopie->ergebnis();
    ++ended_;
    if (abgebrochen) ++aborted_;
    // An aborted run counts only as aborted. A completed one can count as both refused and failed;
    // runJobs tests refused first, so it then returns 1, not 3.
    if (!abgebrochen && counts.verweigert > 0) ++refused_;
    if (!abgebrochen && counts.failed()) ++failed_;
    {
        std::lock_guard lock(mutex_);
        // Drops the reference held here, yet kopie is still read below, so the caller must keep
        // the object alive until this method returns.
        active_.erase(std::remove_if(active_.begin(), active_.end(),
                                     [&](const Active& a) { return a.kopie.get() == kopie; }),
                      active_.end());
        add(counts);
    }
    const RunReport::Folders folders = foldersOf(kopie->view());
    for (RunReport* report : reports_) report->ended(kopie->run(), folders, abgebrochen, counts);
}

// The caller holds mutex_. A count added to RunCounts needs its line here, or the total leaves it
// out.
void ConsoleProgress::add(const RunCounts& c) {
    total_.kopiert += c.kopiert;
    total_.geloescht += c.geloescht;
    total_.entschieden += c.entschieden;
    total_.offen += c.offen;
    total_.fehler += c.fehler;
    total_.verweigert += c.verweigert;
}

void ConsoleProgress::acted(int32_t run, ActionResult result, const PlannedAction& action) {
    for (RunReport* report : reports_) report->acted(run, result, action);
}

void ConsoleProgress::planned(int32_t run, const PlannedAction& action) {
    for (RunReport* report : reports_) report->planned(run, action);
}

void ConsoleProgress::finished(int status) {
    RunCounts total;
    {
        std::lock_guard lock(mutex_);
        total = total_;
    }
    for (RunReport* report : reports_) report->finished(status, ended_, total);
}

void ConsoleProgress::render() {
    if (!console_.live()) return;
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        // Only the text is made under the lock; drawing waits until it is released. An empty list
        // is drawn too, which clears the lines of the last run.
        for (const Active& active : active_) lines.push_back(liveLine(active));
    }
    console_.drawLive(lines);
}

// The share is of the entries the last complete run counted; a first run has none to go by.
std::string ConsoleProgress::liveLine(const Active& active) const {
    const ProgressView view = active.kopie->view();
    std::string line = "[" + std::to_string(active.kopie->run()) + "] ";
    const int64_t done = view.GVerzeichnisse;
    const int64_t all = view.GVerzeichnisseMax;
    if (all > 0) {
        // Held at 99 because there may be more entries now than last time: 250 of 200 would be 125
        // %.
        line += std::to_string(std::min<int64_t>(done * 100 / all, 99)) + " % ";
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::seconds>(now_() - active.start).count();
        // Assumes the pace so far: 9 seconds for 42 of 100 entries leave 9 * 58 / 42 = 12, "noch
        // 0:12". The tests keep out a division by zero and a remainder of zero or less.
        if (done > 0 && done < all && elapsed > 0)
            line += "noch " + clockText(elapsed * (all - done) / done) + " ";
        line += "| ";
    }
    return line + escapedText(view.AktVerz) + " | " + view.AnzahlDat + " | " + view.KB;
}

}  // namespace tandrel
