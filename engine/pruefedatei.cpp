#include "engine/vergleiche.h"

#include <algorithm>

namespace tandrel {

// A user-space file system may number a file anew at any time: rclone by its path once its
// folder is read again after a rename, libfuse when it has let go of the file. There a file is
// told by its kind, size and time alone.
bool Vergleiche::numbersLast(uint64_t device) const {
    return std::find(renumbering_.begin(), renumbering_.end(), device) == renumbering_.end();
}

Vergleiche::Age Vergleiche::ageOf(const FileInfo& info) const {
    return Age::of(info, numbersLast(info.device));
}

uint64_t Vergleiche::stampOf(const FileInfo& info) const {
    return fileStamp(info, numbersLast(info.device));
}

Vergleiche::Age Vergleiche::Age::of(const FileInfo& info, bool numbersLast) {
    Age age;
    if (info.statError != 0) {
        age.unknown = true;
        age.error = info.statError;
        return age;
    }
    age.folder = info.type == EntryType::Folder;
    if (!age.folder) {
        age.value = dosDateTimeOfUnix(info.lastWrite.tv_sec);
        age.stamp = fileStamp(info, numbersLast);
    }
    age.size = info.size;
    age.lastWrite = info.lastWrite;
    age.lastAccess = info.lastAccess;
    return age;
}

namespace {

std::string dateText(DosDateTime dos) {
    return dos < 1 ? "unbekannt" : logTimeStamp(dateTimeOfDos(dos));
}

const std::string kKeineAenderung = "]:              ... Keine Änderung";
const std::string kZugriffNachSync =
    "]:                Zugriff nach letztem Sync, trotz gelöscht unter ";
const std::string kNichtGeloescht = "]:                Nicht gelöscht, ";
const std::string kGedaechtnis = "]:              Laut Gedächtnis des letzten Laufs: ";
const std::string kNeu = "beim letzten Lauf nicht vorhanden";

}  // namespace

// Both ages are those the walk found when it listed the level: a file is looked at again only
// by the action taken on it, whose own open or look finds it if it has gone since.
void Vergleiche::PruefeDatei(const FileInfo& E, const std::string& Von, const std::string& Nach,
                             const std::string& Unterverz, const Age& other) {
    FileCheck c(E, Von, Nach, Unterverz);
    c.source = inTargetPass_ ? other : ageOf(E);
    c.target = inTargetPass_ ? ageOf(E) : other;
    say(6, "]: Prüfe Datei: ", E.name);
    if (logs(7))
        say(7, "]: Herkunftsfile: ", dateText(c.As()), " Zielfile: ", dateText(c.At()),
            " Vergleichsdatum: ", dateText(LetztDat_));

    // An age that cannot be told is never taken for a missing file.
    if (c.source.unknown) return passOver(c.SP, c.source.error);
    if (c.target.unknown) return passOver(c.TP, c.target.error);
    if (const auto relative = relativeOf(c.TP)) c.path = pathHash(*relative);
    if (useRecords() && records_) c.record = records_->find(c.path);
    switch (Art_) {
        case 1:
            // A file facing a folder of the same name is neither copied onto it nor deleted
            // as missing there.
            if ((c.source.folder && !c.target.missing()) ||
                (c.target.folder && !c.source.missing())) {
                failed("Herkunft, Ziel", "übergehen", c.TP,
                       "Datei und Verzeichnis gleichen Namens");
                noteFailed(c.TP);
                return say(1, "]: Übergangen, Datei und Verzeichnis gleichen Namens: ", c.TP,
                           " und ", c.SP);
            }
            return zweiWege(c);
        case 2:
            return einWeg(c);
        case 3:
            return archiv(c);
        default:
            return;
    }
}

Vergleiche::Age Vergleiche::listedAge(const std::string& name, const std::string& TP) const {
    FileInfo info;
    int error = 0;
    switch (lookupTarget(name, TP, info, error)) {
        case PathState::Missing:
            return Age{};
        case PathState::Unknown: {
            Age age;
            age.unknown = true;
            age.error = error;
            return age;
        }
        case PathState::Exists:
            break;
    }
    return ageOf(info);
}

// Where the last run left the file in step, its record tells which side changed since; the
// clocks decide only for files it never saw.
void Vergleiche::zweiWege(const FileCheck& c) {
    if (c.record) return byRecord(c, *c.record);
    byClock(c);
}

void Vergleiche::byRecord(const FileCheck& c, const FileRecord& r) {
    const bool sourceChanged = c.source.stamp != r.source;
    const bool targetChanged = c.target.stamp != r.target;
    if (!c.source.missing() && !c.target.missing()) {
        // Saved alike (one file copied to both sides, or a drive mounted again, whose file
        // system numbers its files anew): equal sizes and times at the coarser step are not
        // enough to tell, the bytes are.
        const bool savedAlike = (sourceChanged || targetChanged) &&
                                (sameVersion(c) || hoursApart(c)) && sameBytes(c.SP, c.TP);
        // A comparison cut short by a stop tells nothing: the file is left for the next run.
        if (stopRequested()) return;
        if ((!sourceChanged && !targetChanged) || savedAlike) {
            keepRecord(c.path, c.source.stamp, c.target.stamp);
            return log(6, kKeineAenderung);
        }
        if (sourceChanged && targetChanged) {
            say(1, "]: Doppelt geändert: ", c.TP, " und ", c.SP);
            log(7, kGedaechtnis + "auf beiden Seiten geändert");
            return doppeltGeaendert(c);
        }
        return copyOver(
            c, sourceChanged, sourceChanged ? "geändert in Herkunft" : "geändert in Ziel",
            kGedaechtnis + (sourceChanged ? "nur in Herkunft" : "nur in Ziel") + " geändert");
    }
    const bool fromSource = c.target.missing();
    if (fromSource ? sourceChanged : targetChanged)
        return copyOver(c, fromSource, "seit dem letzten Lauf geändert",
                        kGedaechtnis + "seit dem letzten Lauf geändert, trotz gelöscht unter " +
                            (fromSource ? c.Nach : c.Von));
    if (logs(7) && !usedSince(fromSource ? c.source : c.target))
        log(7, kGedaechtnis + "unverändert, gelöscht unter " + (fromSource ? c.Nach : c.Von));
    oneSided(c, fromSource, usedSince(fromSource ? c.source : c.target),
             keptAsUndone(fromSource ? c.SP : c.TP));
}

// The rules of a file without a record, in real time: both changed since the last run is a
// double change, a one-sided file untouched since is taken as deleted on the other side, and
// otherwise the newer version goes over.
void Vergleiche::byClock(const FileCheck& c) {
    const Age& source = c.source;
    const Age& target = c.target;
    if (sameVersion(c) || (hoursApart(c) && sameBytes(c.SP, c.TP))) {
        keepRecord(c.path, source.stamp, target.stamp);
        return log(6, kKeineAenderung);
    }
    const bool bothSince = !source.missing() && !target.missing() &&
                           afterLastRun(source.lastWrite) && afterLastRun(target.lastWrite);
    const int order = newer(c);
    if (bothSince || leftOpenBefore(c) || (order == 0 && !source.missing() && !target.missing())) {
        say(1, "]: Doppelt geändert: ", c.TP, " und ", c.SP);
        return doppeltGeaendert(c);
    }
    if (target.missing() || source.missing()) {
        const bool fromSource = target.missing();
        const Age& here = fromSource ? source : target;
        const bool used = usedSince(here);
        // The records name every file the last run left in step: one they lack is new.
        if (useRecords() && !used) return oneSided(c, fromSource, false, kNeu);
        return oneSided(
            c, fromSource, used,
            used ? std::string() : keptAsNew(fromSource ? c.SP : c.TP, here.lastAccess));
    }
    if (order > 0)
        return copyOver(c, true, "neuer in Herkunft",
                        "]:              Andere Version vor letztem Sync geändert");
    copyOver(c, false, "neuer in Ziel",
             "]:                Andere Version nach letztem Sync geändert");
}

void Vergleiche::copyOver(const FileCheck& c, bool fromSource, const char* reason,
                          const std::string& why) {
    because(reason);
    const KopieErgebnis result = fromSource ? Kopiere(c.SP, c.TP, c.source.size, &c.target)
                                            : Kopiere(c.TP, c.SP, c.target.size, &c.source);
    copyKept(c, fromSource, result);
    if (!sayCopied(c, fromSource, result)) return;
    log(7, why);
}

// A copy that failed, was stopped or found its files changed has said so already.
bool Vergleiche::sayCopied(const FileCheck& c, bool fromSource, KopieErgebnis result) {
    if (result != KopieErgebnis::Kopiert && result != KopieErgebnis::Abgelehnt) return false;
    say(2, "]: Kopiert: ", c.E.name, " aus Verzeichnis ", fromSource ? c.Von : c.Nach);
    return true;
}

// A file on one side only: deleted there, unless it was used since the last run or the last
// run left it undone (kept says why), then copied to the other side.
void Vergleiche::oneSided(const FileCheck& c, bool fromSource, bool used, const std::string& kept) {
    if (!used && kept.empty()) {
        // Kept until the deletion is made: a deletion left for later is judged again.
        if (c.record) keepRecord(c.path, c.record->source, c.record->target);
        if (fromSource) return planDeletion(c.E, c.SP, c.TP, true);
        return planDeletion(c.E, c.TP, c.SP, false);
    }
    because(fromSource ? "neu in Herkunft" : "neu in Ziel");
    const KopieErgebnis result = fromSource ? Kopiere(c.SP, c.TP, c.E.size, &c.target)
                                            : Kopiere(c.TP, c.SP, c.E.size, &c.source);
    copyKept(c, fromSource, result);
    if (!sayCopied(c, fromSource, result)) return;
    log(7,
        kept.empty() ? kZugriffNachSync + (fromSource ? c.Nach : c.Von) : kNichtGeloescht + kept);
}

// The access rule may keep a file, never delete one; in real time, to the nanosecond.
bool Vergleiche::usedSince(const Age& age) const {
    return afterLastRun(age.lastAccess);
}

// After the last run, as exactly as its time is known.
bool Vergleiche::afterLastRun(const timespec& time) const {
    return lastRunExact_ ? isAfter(time, lastRun_) : time.tv_sec > lastRun_.tv_sec;
}

int Vergleiche::newer(const FileCheck& c) const {
    if (c.source.missing() || c.target.missing()) return c.source.missing() ? -1 : 1;
    return compareTimes(c.source.lastWrite, c.target.lastWrite, resolution_);
}

// One version on both sides: the same size and the same time, as exactly as both keep it.
bool Vergleiche::sameVersion(const FileCheck& c) const {
    return !c.source.missing() && !c.target.missing() && c.source.size == c.target.size &&
           compareTimes(c.source.lastWrite, c.target.lastWrite, resolution_) == 0;
}

// The same size and times whole hours apart, on a pair with a side that keeps its times in
// local time (FAT): the same version as seen by another time zone, or across a change to or
// from summer time. Only the bytes can tell, so callers compare them.
bool Vergleiche::hoursApart(const FileCheck& c) const {
    constexpr int64_t kHour = 3600;
    if (resolution_ < 2 * kSecond || c.source.missing() || c.target.missing() ||
        c.source.size != c.target.size)
        return false;
    const int64_t apart = static_cast<int64_t>(c.source.lastWrite.tv_sec) -
                          static_cast<int64_t>(c.target.lastWrite.tv_sec);
    const int64_t hours = (apart + (apart < 0 ? -kHour / 2 : kHour / 2)) / kHour;
    if (hours == 0 || hours > 24 || hours < -24) return false;
    timespec shifted = c.source.lastWrite;
    shifted.tv_sec -= static_cast<time_t>(hours * kHour);
    return compareTimes(shifted, c.target.lastWrite, resolution_) == 0;
}

// A double change the last run left open stays one until it is decided, however old both
// versions have become since.
bool Vergleiche::leftOpenBefore(const FileCheck& c) const {
    if (!memoryMatches_ || c.source.missing() || c.target.missing()) return false;
    return memory_.leftOpen(c.path);
}

// What a copy leaves in step. A copy not made leaves the record as it was: a side changed
// since stays changed, so an edit of the other side before the next run meets it as a
// double change.
void Vergleiche::copyKept(const FileCheck& c, bool fromSource, KopieErgebnis result) {
    if (Probelauf()) return;
    if (result != KopieErgebnis::Kopiert) {
        if (c.record) keepRecord(c.path, c.record->source, c.record->target);
        return;
    }
    if (fromSource)
        keepRecord(c.path, c.source.stamp, copiedStamp_);
    else
        keepRecord(c.path, copiedStamp_, c.target.stamp);
}

void Vergleiche::einWeg(const FileCheck& c) {
    // A file the target lacks is copied, unless only changes of the target count and the
    // target never had it.
    const bool missing = c.target.missing() && Doppelt_ != 1;
    if (!missing && !einWegChanged(c)) {
        keepRecord(c.path, c.source.stamp, c.target.stamp);
        return log(6, kKeineAenderung);
    }
    const bool becauseTarget =
        !missing && Doppelt_ != 0 &&
        (c.record ? c.target.stamp != c.record->target : afterLastRun(c.target.lastWrite));
    because(missing ? "fehlt in Ziel" : becauseTarget ? "Ziel geändert" : "Herkunft geändert");
    copyKept(c, true, Kopiere(c.SP, c.TP, c.E.size, &c.target));
    if (becauseTarget) return say(2, "]: Wegen Ziel kopiere ", c.E.name, " aus ", c.Unterverz);
    say(2, "]: Herkunft kopiere ", c.E.name, " aus ", c.Unterverz);
}

// Whether the side the pair's setting names changed since the last run: by the record where
// there is one; a file the recording memory does not know was not carried over (a failed
// copy) and counts as changed; without such a memory, by the time of the last run's start.
bool Vergleiche::einWegChanged(const FileCheck& c) const {
    bool sourceChanged = false;
    bool targetChanged = false;
    if (c.record) {
        sourceChanged = c.source.stamp != c.record->source;
        targetChanged = c.target.stamp != c.record->target;
    } else if (useRecords()) {
        return !sameVersion(c);
    } else {
        sourceChanged = afterLastRun(c.source.lastWrite);
        targetChanged = afterLastRun(c.target.lastWrite);
    }
    return (targetChanged && Doppelt_ != 0) || (sourceChanged && (Doppelt_ == 0 || Doppelt_ == 2));
}

void Vergleiche::archiv(const FileCheck& c) {
    bool changed = Doppelt_ != 0;
    if (!changed && c.record) changed = c.source.stamp != c.record->source;
    if (!changed && !c.record) changed = useRecords() || afterLastRun(c.source.lastWrite);
    if (!changed) {
        keepRecord(c.path, c.source.stamp, 0);
        return log(6, kKeineAenderung);
    }
    because(Doppelt_ == 0 ? "Herkunft geändert" : "Archiv gesamt");
    const KopieErgebnis result = Kopiere(c.SP, c.TP, c.E.size, &c.target);
    if (result == KopieErgebnis::Kopiert) keepRecord(c.path, c.source.stamp, 0);
    if (result != KopieErgebnis::Kopiert && c.record) keepRecord(c.path, c.record->source, 0);
    say(2, "]: Archiv kopiere ", c.E.name, " aus ", c.Unterverz);
}

}  // namespace tandrel
