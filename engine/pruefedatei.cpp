#include "engine/vergleiche.h"

#include <algorithm>

#include "support/filecopy.h"
#include "support/inifile.h"

namespace tandrel {

using decision::Act;
using decision::Decision;
using decision::From;
using decision::Why;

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
    age.other = info.type == EntryType::Other;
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

decision::NameKind nameKindOf(const std::string& name) {
    if (isCopyTempName(name)) return decision::NameKind::CopyTemp;
    if (isNfsPlaceholderName(name)) return decision::NameKind::NfsPlaceholder;
    if (isIniTempName(name)) return decision::NameKind::IniTemp;
    return decision::NameKind::Plain;
}

const std::string kKeineAenderung = "]:              ... Keine Änderung";
const std::string kZugriffNachSync =
    "]:                Zugriff nach letztem Sync, trotz gelöscht unter ";
const std::string kNichtGeloescht = "]:                Nicht gelöscht, ";
const std::string kGedaechtnis = "]:              Laut Gedächtnis des letzten Laufs: ";

}  // namespace

decision::Side Vergleiche::sideFacts(const Age& age) const {
    decision::Side side;
    side.kind = age.unknown     ? decision::Kind::Unknown
                : age.folder    ? decision::Kind::Folder
                : age.other     ? decision::Kind::Other
                : age.missing() ? decision::Kind::Missing
                                : decision::Kind::File;
    side.stamp = age.stamp;
    side.size = age.size;
    side.lastWrite = age.lastWrite;
    side.lastAccess = age.lastAccess;
    return side;
}

// What the last run left undone at path or a folder above it, or why this run deletes
// nothing at all.
decision::Undone Vergleiche::undoneAt(const std::string& path) const {
    if (noDelete_ != decision::Undone::None) return noDelete_;
    if (!memoryMatches_) return decision::Undone::None;
    const std::optional<std::string_view> below = relativeOf(path);
    if (!below) return decision::Undone::None;
    // A folder the last run could not read or create leaves everything below it untried.
    for (std::string_view p = *below;; p = p.substr(0, p.rfind('/'))) {
        const uint64_t hash = pathHash(p);
        if (memory_.failedAt(hash)) return decision::Undone::Failed;
        if (memory_.leftOpen(hash)) return decision::Undone::LeftOpen;
        if (p.empty()) break;
    }
    return decision::Undone::None;
}

// Whether a file of one side only was made while the last run went on, after it had passed:
// the access rule of a memory without records would take it as deleted.
bool Vergleiche::madeDuringLastRun(const std::string& path, const timespec& lastAccess) const {
    if (!memoryMatches_ || recordsTrusted_) return false;
    const std::optional<std::string_view> below = relativeOf(path);
    return below && isAfter(lastAccess, memory_.start) && !memory_.wrote(pathHash(*below));
}

// The other side of a source entry: as the target level was listed.
Vergleiche::Age Vergleiche::targetOf(const FileCheck& c, FileInfo& info) const {
    int error = 0;
    switch (lookupTarget(c.E.name, c.TP, info, error)) {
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

void Vergleiche::sourceEntry(const FileInfo& E, const std::string& Unterverz) {
    FileCheck c(E, VonDir_, NachDir_, Unterverz, true);
    c.facts.name = nameKindOf(E.name);
    c.source = ageOf(E);
    const bool plain = c.facts.name == decision::NameKind::Plain && E.statError == 0;
    if (plain) c.target = targetOf(c, c.other);
    if (plain && !(c.source.folder && Rekursion_) && E.type != EntryType::Other &&
        (ZaehlerArt_ || (!c.target.unknown && !c.target.folder && !c.target.missing())))
        Kopie->Progress();
    PruefeDatei(c);
}

// A name of the target level that the source level did not list.
void Vergleiche::targetEntry(const FileInfo& E, const std::string& Unterverz) {
    FileCheck c(E, VonDir_, NachDir_, Unterverz, false);
    c.facts.name = nameKindOf(E.name);
    c.target = ageOf(E);
    const bool plain = c.facts.name == decision::NameKind::Plain && E.statError == 0;
    if (plain) {
        int error = 0;
        switch (files_.stat(c.SP, c.other, &error)) {
            case PathState::Unknown:
                c.source.unknown = true;
                c.source.error = error;
                break;
            case PathState::Exists:
                // A file saved in the source since it was listed: the next run judges it.
                if (c.other.type != EntryType::Folder) return;
                c.source = ageOf(c.other);
                break;
            case PathState::Missing:
                break;
        }
    }
    if (plain && !c.target.folder && !c.target.other && !ZaehlerArt_) Kopie->Progress();
    PruefeDatei(c);
}

void Vergleiche::gatherFacts(FileCheck& c) {
    decision::Facts& f = c.facts;
    f.art = Art_;
    f.mode = Doppelt_;
    f.subfolders = Rekursion_;
    f.deletion = LArt_;
    f.source = sideFacts(c.source);
    f.target = sideFacts(c.target);
    f.lastRun = lastRun_;
    f.lastRunExact = lastRunExact_;
    f.resolution = resolution_;
    if (f.name != decision::NameKind::Plain || c.source.unknown || c.target.unknown) return;
    if (const auto relative = relativeOf(c.TP)) c.path = pathHash(*relative);
    f.recordsTrusted = useRecords();
    if (useRecords() && records_) c.record = records_->find(c.path);
    if (c.record) f.record = decision::Record{c.record->source, c.record->target};
    // What the last run left undone matters only to a name on one side; its look-ups walk the
    // path's folders, too dear for every file of a rescan.
    const bool oneSided = c.source.missing() || c.target.missing();
    const bool folder = c.source.folder || c.target.folder;
    if (oneSided || folder) f.undone = undoneAt(c.TP);
    // A folder's access time moves on whenever a run lists it: it tells nothing of the user.
    if (f.undone == decision::Undone::None && !useRecords() && oneSided && !folder &&
        madeDuringLastRun(c.source.missing() ? c.TP : c.SP,
                          c.source.missing() ? c.target.lastAccess : c.source.lastAccess))
        f.undone = decision::Undone::DuringLastRun;
    if (!oneSided && !c.record) f.leftOpenBefore = memoryMatches_ && memory_.leftOpen(c.path);
    if (!Rekursion_ || (!c.source.folder && !c.target.folder)) return;
    f.pairRoot = c.E.type == EntryType::Folder && isPairRoot(c.E);
    if (f.pairRoot) return;
    const FileInfo& von = c.sourcePass ? c.E : c.other;
    const FileInfo& nach = c.sourcePass ? c.other : c.E;
    c.refusal = mountProblem(c.Unterverz + c.E.name, c.source.folder ? &von : nullptr,
                             c.target.folder ? &nach : nullptr);
    f.mountRefused = !c.refusal.empty();
    f.walkedByLastRun = useRecords() && memory_.walked(c.path);
}

// Decides, finding the facts the table asks for on the way. A comparison cut short by a stop
// tells nothing: the entry is left for the next run.
Decision Vergleiche::decideAll(FileCheck& c) {
    for (;;) {
        const Decision d = decision::decide(c.facts);
        if (d.act == Act::CompareBytes) {
            const bool same = sameBytes(c.SP, c.TP);
            if (stopRequested()) return {};
            c.facts.sameBytes = same ? decision::Answer::Yes : decision::Answer::No;
            continue;
        }
        if (d.act == Act::LookBelow) {
            const bool changed = usedBelow(c.pathOf(d.from), d.from == From::Source);
            c.facts.changedBelow = changed ? decision::Answer::Yes : decision::Answer::No;
            continue;
        }
        return d;
    }
}

void Vergleiche::PruefeDatei(FileCheck& c) {
    gatherFacts(c);
    const bool fileEntry = c.facts.name == decision::NameKind::Plain && c.E.statError == 0 &&
                           c.E.type != EntryType::Other &&
                           !(c.E.type == EntryType::Folder && Rekursion_);
    if (fileEntry) {
        say(6, "]: Prüfe Datei: ", c.E.name);
        if (logs(7))
            say(7, "]: Herkunftsfile: ", dateText(c.As()), " Zielfile: ", dateText(c.At()),
                " Vergleichsdatum: ", dateText(LetztDat_));
    }
    carryOut(c, decideAll(c));
}

void Vergleiche::carryOut(const FileCheck& c, const Decision& d) {
    switch (d.act) {
        case Act::Nothing:
            if (d.why == Why::Placeholder)
                placeholder(c.pathOf(c.sourcePass ? From::Source : From::Target));
            return;
        case Act::RemoveLeftover:
            return leftover(c.sourcePass ? c.SP : c.TP);
        case Act::PassOver:
        case Act::Skip:
            return skipped(c, d);
        case Act::NoChange:
            return noChange(c);
        case Act::Copy:
            return copyDecided(c, d);
        case Act::Delete:
        case Act::NeverDelete:
            return deletionDecided(c, d);
        case Act::DoubleChange:
            say(1, "]: Doppelt geändert: ", c.TP, " und ", c.SP);
            if (d.why == Why::BothChangedByRecord)
                log(7, kGedaechtnis + "auf beiden Seiten geändert");
            return doppeltGeaendert(c);
        case Act::Walk:
        case Act::CreateAndWalk:
        case Act::Refuse:
            return folderDecided(c, d);
        case Act::CompareBytes:
        case Act::LookBelow:
            return;
    }
}

// Entries that are no part of the pair, and those that cannot be judged (failures).
void Vergleiche::skipped(const FileCheck& c, const Decision& d) {
    const std::string& path = c.pathOf(d.from);
    switch (d.why) {
        case Why::Unknown: {
            const Age& age = d.from == From::Source ? c.source : c.target;
            return passOver(path, age.error);
        }
        case Why::FileFacesFolder:
            noteFailed(c.TP);
            if (d.from == From::Source) {
                log(1, "]: Übergangen, kein Verzeichnis: " + c.TP);
                return failed(sideOf(c.TP), "übergehen", c.TP, "kein Verzeichnis");
            }
            failed("Herkunft, Ziel", "übergehen", c.TP, "Datei und Verzeichnis gleichen Namens");
            return say(1, "]: Übergangen, Datei und Verzeichnis gleichen Namens: ", c.TP, " und ",
                       c.SP);
        case Why::NoFile:
            return say(2, "]: Übergangen, keine Datei: ", path);
        case Why::PairRoot:
            return log(6, "]: Übergangen, Verzeichnis des Paares: " + path);
        case Why::NoSubfolders:
            return say(6, "]: Übergangen, Verzeichnis ohne Unterverzeichnisse: ", path);
        default:
            return;
    }
}

void Vergleiche::noChange(const FileCheck& c) {
    keepRecord(c.path, c.source.stamp, Art_ == 3 ? 0 : c.target.stamp);
    log(6, kKeineAenderung);
}

void Vergleiche::copyDecided(const FileCheck& c, const Decision& d) {
    const bool fromSource = d.from == From::Source;
    const std::string& otherRoot = c.otherRootOf(d.from);
    const char* const newHere = fromSource ? "neu in Herkunft" : "neu in Ziel";
    switch (d.why) {
        case Why::ChangedBySource:
            return copyOver(c, true, "geändert in Herkunft",
                            kGedaechtnis + "nur in Herkunft geändert");
        case Why::ChangedByTarget:
            return copyOver(c, false, "geändert in Ziel", kGedaechtnis + "nur in Ziel geändert");
        case Why::ChangedSinceDeleted:
            return copyOver(
                c, fromSource, "seit dem letzten Lauf geändert",
                kGedaechtnis + "seit dem letzten Lauf geändert, trotz gelöscht unter " + otherRoot);
        case Why::UsedSince:
            return copyOver(c, fromSource, newHere, kZugriffNachSync + otherRoot);
        case Why::KeptNew:
            return copyOver(c, fromSource, newHere, kNichtGeloescht + decision::undoneText(d.kept));
        case Why::NewerSource:
            return copyOver(c, true, "neuer in Herkunft",
                            "]:              Andere Version vor letztem Sync geändert");
        case Why::NewerTarget:
            return copyOver(c, false, "neuer in Ziel",
                            "]:                Andere Version nach letztem Sync geändert");
        default:
            break;
    }
    if (Art_ == 3) {
        because(d.why == Why::ArchiveAll ? "Archiv gesamt" : "Herkunft geändert");
        const KopieErgebnis result = Kopiere(c.SP, c.TP, c.E.size, &c.target);
        if (result == KopieErgebnis::Kopiert) keepRecord(c.path, c.source.stamp, 0);
        if (result != KopieErgebnis::Kopiert && c.record) keepRecord(c.path, c.record->source, 0);
        return say(2, "]: Archiv kopiere ", c.E.name, " aus ", c.Unterverz);
    }
    because(d.why == Why::MissingInTarget ? "fehlt in Ziel"
            : d.why == Why::TargetChanged ? "Ziel geändert"
                                          : "Herkunft geändert");
    copyKept(c, true, Kopiere(c.SP, c.TP, c.source.size, &c.target));
    if (d.why == Why::TargetChanged)
        return say(2, "]: Wegen Ziel kopiere ", c.E.name, " aus ", c.Unterverz);
    say(2, "]: Herkunft kopiere ", c.E.name, " aus ", c.Unterverz);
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

// Deleted on the other side since the last run left it in step. The record stays until the
// deletion is made, so a deletion left for later, or never made by the policy, is judged
// again by the next run.
void Vergleiche::deletionDecided(const FileCheck& c, const Decision& d) {
    const bool fromSource = d.from == From::Source;
    const std::string& path = c.pathOf(d.from);
    const std::string& other = c.pathOf(fromSource ? From::Target : From::Source);
    if (c.E.type == EntryType::Folder) {
        if (d.act == Act::Delete) return planDeletion(c.E, path, other, fromSource);
        log(8, "]: Inieinstellung verhindert Delete von " + path);
        plan(fromSource ? "Herkunft" : "Ziel", "Verzeichnis nicht löschen (Einstellung Loeschen)",
             path, "nicht in " + c.otherRootOf(d.from) + " gefunden");
        return keepFolderRecords(path, c.Unterverz + c.E.name);
    }
    if (c.record) keepRecord(c.path, c.record->source, c.record->target);
    log(7, kGedaechtnis + "unverändert, gelöscht unter " + c.otherRootOf(d.from));
    planDeletion(c.E, path, other, fromSource);
}

// A folder kept on one side by the policy stays as the records knew it: its files, still
// unchanged, stay taken as deleted on the other side instead of turning new.
void Vergleiche::keepFolderRecords(const std::string& folder, const std::string& below) {
    if (!writer_.isOpen()) return;
    const uint64_t key = pathHash(below);
    FolderRecords records;
    if (!memory_.recordsOf(key, records)) return;
    std::vector<FileRecord> kept = records.all();
    writer_.addFolder(key, kept);
    std::vector<FileInfo> entries;
    if (listOf(folder, entries) != 0) return;
    for (const FileInfo& E : entries)
        if (E.type == EntryType::Folder && E.statError == 0)
            keepFolderRecords(folder + "/" + E.name, below + "/" + E.name);
}

void Vergleiche::folderDecided(const FileCheck& c, const Decision& d) {
    const std::string below = c.Unterverz + c.E.name;
    if (d.act == Act::Refuse) return refuse(c.refusal);
    if (d.act == Act::Walk) {
        const FileInfo& von = c.sourcePass ? c.E : c.other;
        const FileInfo& nach = c.sourcePass ? c.other : c.E;
        walkLevel(below, von.device, nach.device);
        return Kopie->VerzAusgabe(c.Unterverz);
    }
    const bool fromSource = d.from == From::Source;
    if (d.why == Why::FolderKept)
        log(2, "]: Nicht gelöscht, darin seit dem letzten Lauf verwendet: " + c.pathOf(d.from));
    walkNewFolder(c.pathOf(fromSource ? From::Target : From::Source), below, c.Unterverz, c.E,
                  fromSource);
}

// The access rule may keep a file, never delete one; in real time, to the nanosecond.
bool Vergleiche::afterLastRun(const timespec& time) const {
    return lastRunExact_ ? isAfter(time, lastRun_) : time.tv_sec > lastRun_.tv_sec;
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

}  // namespace tandrel
