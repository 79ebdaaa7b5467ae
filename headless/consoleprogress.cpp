#include "headless/consoleprogress.h"

#include <algorithm>

namespace tandrel {
namespace {

std::string folders(const ProgressView& view) {
    return view.VonDir + " - " + view.NachDir;
}

std::string countsOf(const RunCounts& c) {
    std::string text =
        std::to_string(c.kopiert) + " kopiert, " + std::to_string(c.geloescht) + " gelöscht, ";
    if (c.entschieden > 0) text += std::to_string(c.entschieden) + " entschieden, ";
    return text + std::to_string(c.offen) + " offen, " + std::to_string(c.fehler) + " Fehler";
}

std::string endLine(bool abgebrochen, const RunCounts& counts, const ProgressView& view) {
    if (abgebrochen) return "Vergleich abgebrochen: " + folders(view);
    return std::string(counts.failed() ? "Vergleich mit Fehlern beendet: "
                                       : "Vergleich beendet: ") +
           folders(view) + " (" + countsOf(counts) + ")";
}

}  // namespace

ConsoleProgress::ConsoleProgress(std::ostream& out, bool terminal, int columns)
    : out_(out), terminal_(terminal), columns_(std::max(columns, 20)) {}

void ConsoleProgress::showProgress(std::shared_ptr<TKopie> kopie) {
    const std::string line = "Vergleich gestartet: " + folders(kopie->view());
    std::lock_guard lock(mutex_);
    if (terminal_) {
        // Written above the live lines at the next redraw, so it stays on the screen.
        finished_.push_back(line);
        active_.push_back(std::move(kopie));
        return;
    }
    out_ << line << '\n' << std::flush;
}

void ConsoleProgress::closeProgress(const TKopie* kopie) {
    const bool abgebrochen = kopie->Abgebrochen;
    const RunCounts counts = kopie->ergebnis();
    const std::string line = endLine(abgebrochen, counts, kopie->view());
    ++ended_;
    if (abgebrochen) ++aborted_;
    if (!abgebrochen && counts.verweigert > 0) ++refused_;
    if (!abgebrochen && counts.failed()) ++failed_;
    std::lock_guard lock(mutex_);
    if (!terminal_) {
        out_ << line << '\n' << std::flush;
        return;
    }
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [&](const auto& k) { return k.get() == kopie; }),
                  active_.end());
    finished_.push_back(line);
}

void ConsoleProgress::planned(int32_t run, const PlannedAction& action) {
    std::string line = "[" + std::to_string(run) + "] ";
    if (!action.direction.empty()) line += action.direction + ": ";
    line += action.action;
    if (!action.path.empty()) line += " " + action.path;
    if (!action.reason.empty()) line += " (" + action.reason + ")";
    std::lock_guard lock(mutex_);
    if (terminal_) {
        finished_.push_back(line);
        return;
    }
    out_ << line << '\n' << std::flush;
}

void ConsoleProgress::render() {
    if (!terminal_) return;
    std::lock_guard lock(mutex_);
    eraseDrawn();
    for (const std::string& line : finished_) out_ << line << '\n';
    finished_.clear();
    for (const auto& kopie : active_) {
        const ProgressView view = kopie->view();
        out_ << fit("  " + view.AktVerz + " | " + view.AnzahlDat + " | " + view.KB) << '\n';
    }
    drawn_ = static_cast<int>(active_.size());
    out_ << std::flush;
}

// Moves up over the live lines written last time and clears them.
void ConsoleProgress::eraseDrawn() {
    for (int i = 0; i < drawn_; ++i) out_ << "\033[1A\033[2K";
    drawn_ = 0;
}

// A line longer than the terminal would wrap and spoil the redraw; cut it on a character.
std::string ConsoleProgress::fit(std::string line) const {
    size_t characters = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        if (++characters == static_cast<size_t>(columns_)) {
            line.resize(i);
            break;
        }
    }
    return line;
}

}  // namespace tandrel
