#include <cmath>

#include "engine/vergleiche.h"

namespace tandrel {
namespace {

// The job file keeps the last-run time to the second; the memory keeps it exactly.
constexpr TDateTime kMatchTolerance = 1.5 / 86400.0;

// A last run that ended more than this after the next one started was timed by a clock that
// has since been put back.
constexpr time_t kClockSlack = 2;

std::string whyNoMemory(MemoryLoad load, int error, bool fromTheFuture) {
    if (fromTheFuture) return "liegt in der Zukunft (ist die Uhr zurückgestellt worden?)";
    switch (load) {
        case MemoryLoad::Missing:
            return "keines vorhanden";
        case MemoryLoad::Unreadable:
            return "nicht lesbar: " + errorText(error);
        case MemoryLoad::OtherPair:
            return "gehört zu einem anderen Paar";
        case MemoryLoad::Loaded:
            break;
    }
    return "passt nicht zum letzten Lauf der Vorgangsdatei";
}

timespec unixTimeOf(TDateTime value) {
    int64_t seconds = 0;
    if (value <= 0 || !toUnixTime(value, seconds)) return {};
    return timespec{static_cast<time_t>(seconds), 0};
}

const timespec& earlier(const timespec& a, const timespec& b) {
    return isAfter(a, b) ? b : a;
}

}  // namespace

void Vergleiche::setMemory(const std::string& file, const std::string& key) {
    memoryFile_ = file;
    memoryKey_ = key;
}

bool Vergleiche::memoryMatches(const RunMemory& memory) const {
    return std::fabs(memory.letzte - Letzte_) <= kMatchTolerance;
}

// A pair that ran before and whose memory does not fit deletes nothing this time: files found
// on one side only are copied, as on a first run.
void Vergleiche::loadMemory() {
    clock_gettime(CLOCK_REALTIME, &runStart_);
    record_.key = memoryKey_;
    record_.start = runStart_;
    int error = 0;
    const MemoryLoad load = memoryFile_.empty()
                                ? MemoryLoad::Missing
                                : loadRunMemory(memoryFile_, memoryKey_, memory_, error);
    memoryMatches_ = Letzte_ > 0 && load == MemoryLoad::Loaded && memoryMatches(memory_);
    // Only deletions ask what the last run wrote, and only two-way runs delete: a one-way run
    // of a million files would hold 8 MB for nothing.
    if (Art_ != 1) std::vector<uint64_t>().swap(memory_.written);
    // A last run timed by a clock since put back lies after every file saved since: by the
    // clock all would look untouched. Its records still tell which side changed; the clock
    // rules count every file as changed since, and nothing is deleted.
    const bool fromTheFuture =
        memoryMatches_ && memory_.end.tv_sec > runStart_.tv_sec + kClockSlack;
    lastRun_ = unixTimeOf(Letzte_);
    if (Letzte_ > 0 && (!memoryMatches_ || fromTheFuture) && Art_ == 1) {
        noDelete_ = decision::Undone::NoMemory;
        say(1, "]: Gedächtnis des letzten Laufs ", whyNoMemory(load, error, fromTheFuture),
            ", in diesem Lauf wird nichts gelöscht: ", memoryFile_);
    }
    if (fromTheFuture) {
        LetztDat_ = 0;
        lastRun_ = {};
        lastRunExact_ = true;
    }
    // One-way and archive runs judge by the last run's start: what changed while it ran, after
    // the walk had passed it, is still carried over.
    if (memoryMatches_ && !fromTheFuture && Art_ != 1) {
        LetztDat_ = std::min(LetztDat_, dosDateTimeOfUnix(memory_.start.tv_sec));
        lastRunExact_ = lastRun_.tv_sec == 0 || isAfter(lastRun_, memory_.start);
        lastRun_ = earlier(lastRun_, memory_.start);
    }
    // A memory that records its files was timed by the real clock, in no time zone.
    if (memoryMatches_ && !fromTheFuture && Art_ == 1 && memory_.recorded) {
        lastRun_ = memory_.end;
        lastRunExact_ = true;
    }
    trustRecords();
    startRecording();
}

// The records decide only for the file systems they were taken on: another drive at the same
// place holds other files, and its missing ones were never deleted by anybody.
void Vergleiche::trustRecords() {
    recordsTrusted_ = memoryMatches_ && memory_.recorded;
    if (!recordsTrusted_ || sameRoots()) return;
    recordsTrusted_ = false;
    noDelete_ = decision::Undone::OtherDrive;
    const bool source =
        memory_.sourceFs != 0 && record_.sourceFs != 0 && memory_.sourceFs != record_.sourceFs;
    refuse((source ? VonDir_ : NachDir_) +
           " liegt auf einem anderen Laufwerk als beim letzten Lauf, in diesem Lauf wird "
           "nichts gelöscht");
}

bool Vergleiche::sameRoots() const {
    const auto same = [](uint64_t was, uint64_t is) { return was == 0 || is == 0 || was == is; };
    return same(memory_.sourceFs, record_.sourceFs) && same(memory_.targetFs, record_.targetFs);
}

void Vergleiche::startRecording() {
    record_.recorded = true;
    if (memoryFile_.empty() || Probelauf()) return;
    writerError_ = writer_.open(memoryFile_);
}

void Vergleiche::saveMemory() {
    if (memoryFile_.empty() || Probelauf()) return;
    record_.letzte = Ende;
    clock_gettime(CLOCK_REALTIME, &record_.end);
    record_.sourceFiles = sourceFiles_ + copiedIntoSource_;
    record_.targetFiles = targetFiles_ + copiedIntoTarget_;
    record_.seal();
    const int error = writerError_ != 0 ? writerError_ : writer_.finish(record_);
    if (error == 0) return;
    failed("", "Gedächtnis schreiben", memoryFile_,
           errorText(error) + ", der nächste Lauf löscht nichts");
    const std::string text =
        "Gedächtnis des Laufs nicht geschrieben: " + memoryFile_ + " (" + errorText(error) + ")";
    log(1, "]: " + text);
    ctx_.dialogs.showError("Fehler", text + "\rDer nächste Lauf löscht nichts.");
}

// A two-way pair whose one side held files at its last run and is empty now is not believed:
// a drive that is not mounted leaves an empty folder, and the run would empty the other side.
std::string Vergleiche::emptiedSide() {
    if (Art_ != 1 || !memoryMatches_) return {};
    const bool vonHolds = holdsEntries(VonDir_);
    const bool nachHolds = holdsEntries(NachDir_);
    std::string empty;
    if (!vonHolds && nachHolds && memory_.sourceFiles > 0) empty = VonDir_;
    if (!nachHolds && vonHolds && memory_.targetFiles > 0) empty = NachDir_;
    if (empty.empty()) return {};
    return empty +
           " Verzeichnis ist leer, enthielt beim letzten Lauf aber Dateien (ist ein Laufwerk "
           "nicht eingehängt?)";
}

// Asks before going on; a dry run only notes what would be asked.
bool Vergleiche::allowedToGoOn(const std::string& problem, const std::string& question) {
    log(1, "]: " + problem);
    if (Probelauf()) {
        plan("", "Rückfrage", "", problem);
        return true;
    }
    const bool yes =
        ctx_.dialogs.askGoAhead("Warnung", "Kann Vorgang nicht ohne Rückfrage durchführen,\r" +
                                               problem + "\r\r" + question);
    log(1, yes ? "]: Trotzdem abgleichen: Ja" : "]: Trotzdem abgleichen: Nein");
    return yes;
}

bool Vergleiche::isBelow(const std::string& path, const std::string& root) {
    return path.size() >= root.size() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

// When one root lies inside the other, a path below the inner one is the inner side's: the
// walk never enters the inner root from the outer.
std::optional<std::string_view> Vergleiche::relativeOf(const std::string& path) const {
    const bool inVon = isBelow(path, VonDir_);
    const bool inNach = isBelow(path, NachDir_);
    if (!inVon && !inNach) return std::nullopt;
    const size_t root = inVon && inNach ? std::max(VonDir_.size(), NachDir_.size())
                                        : (inVon ? VonDir_ : NachDir_).size();
    return std::string_view(path).substr(root);
}

// Paths outside the roots (a backup folder elsewhere) are none of the pair's business.
void Vergleiche::note(std::vector<uint64_t>& set, const std::string& path) {
    if (const auto relative = relativeOf(path)) set.push_back(pathHash(*relative));
}

void Vergleiche::noteFailed(const std::string& path) {
    note(record_.failed, path);
}

void Vergleiche::noteOpen(const std::string& path) {
    note(record_.open, path);
}

void Vergleiche::plan(const std::string& direction, const std::string& action,
                      const std::string& path, const std::string& reason) {
    if (!ctx_.plan) return;
    ctx_.plan->planned(AktThread_,
                       {direction, action, std::string(relativeOf(path).value_or(path)), reason});
}

void Vergleiche::acted(ActionResult result, const std::string& direction, const std::string& action,
                       const std::string& path, const std::string& reason) {
    if (!ctx_.display || (Probelauf() && result != ActionResult::Failed)) return;
    ctx_.display->acted(AktThread_, result,
                        {direction, action, std::string(relativeOf(path).value_or(path)), reason});
}

void Vergleiche::failed(const std::string& direction, const std::string& action,
                        const std::string& path, const std::string& reason) {
    ++Ergebnis.fehler;
    acted(ActionResult::Failed, direction, action, path, reason);
}

std::string Vergleiche::sideOf(const std::string& path) const {
    if (isBelow(path, NachDir_)) return "Ziel";
    if (isBelow(path, VonDir_)) return "Herkunft";
    return "Sicherung";
}

}  // namespace tandrel
