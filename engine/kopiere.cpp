#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/vergleiche.h"
#include "support/attributes.h"
#include "support/filecopy.h"
#include "support/mounttable.h"
#include "support/windowsnames.h"

namespace tandrel {
namespace {

enum CopyErrorKind { kSourceOpen, kTargetCreate, kCopy, kAttribute };

constexpr int64_t kStepThreshold = 100000;
constexpr int kSteps = 99;
// Step ends of a large copy fall on whole MiB: a copy call that ends inside one of the page
// cache's large blocks of the target makes the kernel's next call piece that block together,
// which cost 36 ms per GiB on ext4 (99 calls at size/99 against one call; at MiB ends the
// same as one call).
constexpr int64_t kStepAlignment = 1 << 20;

// Where step i of the 99 ends: i equal shares of the size, rounded down to a whole MiB when
// a share is larger than that.
int64_t stepEnd(int64_t Groesse, int i) {
    const int64_t end = Groesse / kSteps * i;
    if (Groesse / kSteps < kStepAlignment) return end;
    return end / kStepAlignment * kStepAlignment;
}

// The copy carries the access rights over, but never set-user-ID, set-group-ID or sticky
// bits: the copy belongs to whoever runs the program, not to the source's owner.
constexpr mode_t kCopiedBits = 0777;

// Removes the temporary file of a copy unless the copy put it in place.
class TempFile {
public:
    TempFile(RootedFolders& files, std::string path) : files_(files), path_(std::move(path)) {}
    ~TempFile() {
        if (!path_.empty()) files_.remove(path_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    void placed() { path_.clear(); }

private:
    RootedFolders& files_;
    std::string path_;
};

// A read-only destination must be replaceable, so its owner gets the right to write while
// the copy runs; unless the copy replaces it, it gets its rights back.
class DestinationRights {
public:
    explicit DestinationRights(RootedFolders& files) : files_(files) {}
    DestinationRights(const DestinationRights&) = delete;
    DestinationRights& operator=(const DestinationRights&) = delete;
    ~DestinationRights() {
        if (!path_.empty()) files_.setPermissions(path_, mode_);
    }
    void makeWritable(const std::string& path, mode_t mode) {
        if ((mode & S_IWUSR) != 0 || files_.setPermissions(path, mode | S_IWUSR) != 0) return;
        path_ = path;
        mode_ = mode;
    }
    void replaced() { path_.clear(); }

private:
    RootedFolders& files_;
    std::string path_;
    mode_t mode_ = 0;
};

// Readies the destination for the copy and tells whether it is a folder. One the file check
// has just found missing is not looked at again.
bool prepareDestination(RootedFolders& files, const std::string& Nach, const Vergleiche::Age* known,
                        DestinationRights& rights) {
    if (known && !known->unknown && !known->folder && known->value == kDosMissing) return false;
    FileInfo info;
    if (files.stat(Nach, info) != PathState::Exists) return false;
    // A file with other names keeps its rights: they are the other names' rights too, and
    // the copy replaces the name by a rename, which needs none.
    if (info.type == EntryType::File && info.links <= 1) rights.makeWritable(Nach, info.mode);
    return info.type == EntryType::Folder;
}

}  // namespace

// A version saved at the destination while the copy ran must not be overwritten unseen: the
// copy is put in place only while the destination is still as the file check found it.
bool Vergleiche::changedSinceChecked(const std::string& Nach, const Age* known) {
    if (!known || known->unknown || known->folder || known->missing()) return false;
    FileInfo now;
    switch (files_.stat(Nach, now)) {
        case PathState::Missing:
            return true;
        case PathState::Exists:
            return stampOf(now) != known->stamp;
        case PathState::Unknown:
            break;
    }
    return true;
}

KopieErgebnis Vergleiche::Kopiere(const std::string& Von, const std::string& Nach, int64_t Groesse,
                                  const Age* nachAge) {
    if (logs(9)) log(9, "]: Kopie: Prüfe ob schon kopiert:" + Von + " bzw. " + Nach);
    if (Auftraege_.contains(Von, Nach)) return KopieErgebnis::Abgelehnt;
    log(9, "]: Kopie: Darf kopieren");
    Auftraege_.add(Von, Nach);
    copiedStamp_ = 0;
    if (stopRequested()) return KopieErgebnis::Uebersprungen;
    if (nameRefused(Nach, "kopieren")) {
        tally(KopieErgebnis::Fehler, Nach);
        return KopieErgebnis::Fehler;
    }
    if (Probelauf()) {
        plan(directionOf(Nach), "kopieren", Nach, reason_);
        tally(KopieErgebnis::Kopiert, Nach);
        return KopieErgebnis::Kopiert;
    }

    Kopie->KopieAusgabe(Von, Groesse);
    const KopieErgebnis result = copyFile(Von, Nach, Groesse, nachAge);
    ++Kopie->ToDo;
    Kopie->ProgMaxAusgabe();
    log(9, "]: Kopie abgeschlossen");
    tally(result, Nach);
    return result;
}

// Copies into the pair's folders count and are remembered; a backup copy elsewhere is part
// of a deletion and counts there. A failed copy was counted where it failed (copyError).
void Vergleiche::tally(KopieErgebnis result, const std::string& Nach) {
    if (result == KopieErgebnis::Fehler) noteFailed(Nach);
    if (result != KopieErgebnis::Kopiert || !relativeOf(Nach)) return;
    ++Ergebnis.kopiert;
    ++(isBelow(Nach, NachDir_) ? copiedIntoTarget_ : copiedIntoSource_);
    acted(ActionResult::Done, directionOf(Nach), "kopieren", Nach, reason_);
}

KopieErgebnis Vergleiche::destinationChanged(const std::string& Nach) {
    log(2, "]: Nicht kopiert, Ziel seit der Prüfung verändert: " + Nach);
    return KopieErgebnis::ZielGeaendert;
}

// A new destination's name taken all the same: by a file made since the look, or, where the
// file system folds case (FAT, exFAT, SMB), by another file whose name differs in case only.
// That one is never replaced: the copy fails, and is tried again next run.
KopieErgebnis Vergleiche::refusedPlace(const std::string& Nach) {
    if (listedByName(Nach)) return destinationChanged(Nach);
    log(1,
        "]: Nicht kopiert, Name im Ziel schon an eine andere Datei vergeben (Groß- und "
        "Kleinschreibung werden dort nicht unterschieden): " +
            Nach);
    failed(directionOf(Nach), "kopieren", Nach, "Name schon an eine andere Datei vergeben");
    return KopieErgebnis::Fehler;
}

// Whether the folder lists an entry of exactly this name; true when it cannot be told.
bool Vergleiche::listedByName(const std::string& path) {
    const size_t slash = path.rfind('/');
    FileHandle folder;
    if (files_.openFolder(path.substr(0, slash + 1), folder) != 0) return true;
    const std::string name = path.substr(slash + 1);
    bool listed = false;
    const int error = visitNames(std::move(folder), [&](int, const char* entry, unsigned char) {
        listed = name == entry;
        return !listed;
    });
    return listed || error != 0;
}

// A name the destination's file system cannot hold fails on its own, before anything is
// written there: some refuse it, others store it under another name (a stripped dot, a
// shortened or mangled name that may be another file's) or drop their connection over it.
bool Vergleiche::nameRefused(const std::string& path, const char* action) {
    const size_t slash = path.rfind('/');
    if (holdsWindowsName(std::string_view(path).substr(slash + 1))) return false;
    if (!windowsNamesAt(path.substr(0, slash))) return false;
    log(1,
        "]: Nicht angelegt, Name im Ziel nicht möglich (dort nicht erlaubt: \\ : * ? \" < > | "
        "und Punkt oder Leerzeichen am Ende): " +
            path);
    failed(directionOf(path), action, path, "Name im Ziel nicht möglich");
    return true;
}

// Asked once a run for each file system met: a mount may lie anywhere below a root.
bool Vergleiche::windowsNamesAt(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return false;  // nothing is made there either
    const auto [known, fresh] = windowsNames_.try_emplace(st.st_dev, false);
    if (fresh) known->second = keepsWindowsNames(folder);
    return known->second;
}

std::string Vergleiche::directionOf(const std::string& Nach) const {
    if (isBelow(Nach, NachDir_)) return "Herkunft -> Ziel";
    if (isBelow(Nach, VonDir_)) return "Ziel -> Herkunft";
    return "Sicherung";
}

KopieErgebnis Vergleiche::copyFile(const std::string& Von, const std::string& Nach, int64_t Groesse,
                                   const Age* nachAge) {
    moment(RunMoment::Copy, Nach);
    DestinationRights destination(files_);
    const bool destinationIsFolder = prepareDestination(files_, Nach, nachAge, destination);
    FileHandle from;
    int error = files_.openRead(Von, from);
    if (error == ELOOP) {
        FileInfo source;
        if (files_.stat(Von, source) == PathState::Exists && source.type == EntryType::Link) {
            if (destinationIsFolder) return copyError(kTargetCreate, Von, Nach, EISDIR);
            const KopieErgebnis result = copyLink(Von, Nach, nachAge);
            if (result == KopieErgebnis::Kopiert) destination.replaced();
            return result;
        }
    }
    // Gone since the walk listed it: as missing now, which is no failure of the copy.
    if (error == ENOENT || error == ENOTDIR) {
        log(2, "]: Nicht kopiert, nicht mehr vorhanden: " + Von);
        return KopieErgebnis::Verschwunden;
    }
    struct stat st {};
    if (error == 0 && fstat(from.fd(), &st) != 0) error = errno;
    if (error == 0 && !S_ISREG(st.st_mode)) error = EISDIR;
    if (error != 0) return copyError(kSourceOpen, Von, Nach, error);

    if (destinationIsFolder) return copyError(kTargetCreate, Von, Nach, EISDIR);
    const mode_t rights = st.st_mode & kCopiedBits;
    CopyTarget to(closeReports_);
    RootedFolders::Place at;
    if ((error = files_.placeOf(Nach, at)) != 0 ||
        (error = to.create(at.folder, Nach, rights)) != 0)
        return copyError(kTargetCreate, Von, Nach, error);

    const bool sparse = st.st_blocks * 512 < st.st_size;
    if ((error = copyContents(from.fd(), to.fd(), Von, Groesse, st.st_size, sparse)) != 0)
        return copyError(kCopy, Von, Nach, error);
    if ((error = setDate(st.st_mtim, to.fd())) != 0) return copyError(kAttribute, Von, Nach, error);
    to.keepLastWrite(st.st_mtim);
    // The file was created with the source's rights unless the creation mask took some away.
    if ((rights & creationMask()) != 0 && fchmod(to.fd(), rights) != 0)
        return copyError(kAttribute, Von, Nach, errno);
    keepAttributes(from.fd(), to.fd(), Nach);
    if (st.st_nlink > 1) hardLinkMet(Von);
    // What the copy is, for the pair's memory: the file keeps its inode when it takes its name.
    struct stat written {};
    if (fstat(to.fd(), &written) != 0) return copyError(kAttribute, Von, Nach, errno);
    from.close();

    // A cancelled or stopped copy leaves the destination as it was.
    if (stopRequested()) return KopieErgebnis::Uebersprungen;
    // A destination found missing, or never looked at, is placed only while still missing,
    // which the placing itself tells; one found present is looked at again.
    moment(RunMoment::Place, Nach);
    const bool onlyNew = !nachAge || nachAge->missing();
    if (!onlyNew && changedSinceChecked(Nach, nachAge)) return destinationChanged(Nach);
    if ((error = to.place(onlyNew)) == EEXIST && onlyNew) return refusedPlace(Nach);
    if (error != 0) return copyError(kCopy, Von, Nach, error);
    if (to.lastWriteLost()) log(1, "]: Nach der Kopie Datum nicht gesetzt: " + Nach);
    destination.replaced();
    copiedStamp_ = placedStamp(Nach, written, to.placedByRename());
    return KopieErgebnis::Kopiert;
}

// What the copy is as its file system shows it once placed: a copy renamed into place after
// its close may have had its time changed on the way (FAT keeps 2 s in local time, a
// user-space file system may set it at the close); one linked into place is what was written.
// Where the name leads to another file by now, what was written.
uint64_t Vergleiche::placedStamp(const std::string& Nach, const struct stat& written,
                                 bool renamed) {
    FileInfo placed;
    if (renamed && files_.stat(Nach, placed) == PathState::Exists &&
        (placed.inode == written.st_ino || numbersByName(Nach, placed, written)))
        return stampOf(placed);
    FileInfo copy;
    copy.type = EntryType::File;
    copy.size = written.st_size;
    copy.lastWrite = written.st_mtim;
    copy.inode = written.st_ino;
    copy.device = written.st_dev;
    return stampOf(copy);
}

// Some user-space file systems number a file by its name (rclone), so a rename gives it
// another number: there the file of the same size and time under the name is taken for the
// copy.
bool Vergleiche::numbersByName(const std::string& Nach, const FileInfo& placed,
                               const struct stat& written) {
    RootedFolders::Place at;
    return placed.type == EntryType::File && placed.size == written.st_size &&
           compareTimes(placed.lastWrite, written.st_mtim, resolution_) == 0 &&
           files_.placeOf(Nach, at) == 0 && onUserSpaceFileSystem(at.folder);
}

// A link is copied as a link, with its own time; what it points at is never read.
KopieErgebnis Vergleiche::copyLink(const std::string& Von, const std::string& Nach,
                                   const Age* nachAge) {
    std::string target;
    FileInfo source;
    int error = files_.readLink(Von, target);
    if (error == 0) files_.stat(Von, source, &error);
    if (error != 0) return copyError(kSourceOpen, Von, Nach, error);
    std::string tempName;
    RootedFolders::Place at;
    if ((error = files_.placeOf(Nach, at)) != 0 ||
        (error = createLinkTemp(at.folder, target, tempName)) != 0)
        return copyError(kTargetCreate, Von, Nach, error);
    TempFile temp(files_, Nach.substr(0, Nach.rfind('/') + 1) + tempName);

    log(8, "]: Kopiere direkt " + Von);
    // A user-space file system may set the time of what the link points at instead of its
    // own (sshfs): there the link keeps the time it was made at.
    if (!onUserSpaceFileSystem(at.folder) &&
        (error = files_.setLastWriteTime(temp.path(), source.lastWrite)) != 0)
        return copyError(kAttribute, Von, Nach, error);
    FileInfo copied;
    if (logs(9) && files_.stat(temp.path(), copied) == PathState::Exists)
        log(9, "]: Setzte Datum " + logTimeStamp(fromTimespec(copied.lastWrite)));

    if (stopRequested()) return KopieErgebnis::Uebersprungen;
    const bool onlyNew = !nachAge || nachAge->missing();
    if (!onlyNew && changedSinceChecked(Nach, nachAge)) return destinationChanged(Nach);
    error = onlyNew ? files_.rename(temp.path(), Nach) : files_.replace(temp.path(), Nach);
    if (error == EEXIST && onlyNew) return refusedPlace(Nach);
    if (error != 0) return copyError(kCopy, Von, Nach, error);
    temp.placed();
    if (files_.stat(Nach, copied) == PathState::Exists) copiedStamp_ = stampOf(copied);
    return KopieErgebnis::Kopiert;
}

// Attributes and ACLs are no content: a destination that cannot take them keeps the copy,
// and the log says so once a run.
void Vergleiche::keepAttributes(int from, int to, const std::string& Nach) {
    const int error = copyAttributes(from, to);
    if (error == 0 || attributesSaid_) return;
    attributesSaid_ = true;
    log(2, "]: Erweiterte Attribute oder Zugriffslisten (ACL) nicht übernommen, zuerst bei: " +
               Nach + " (" + errorText(error) + ")");
}

// A file with more than one name is copied once for each: said once a run.
void Vergleiche::hardLinkMet(const std::string& Von) {
    if (hardLinkSaid_) return;
    hardLinkSaid_ = true;
    log(2,
        "]: Mehrfach verknüpfte Dateien (harte Links) werden als eigene Dateien kopiert, "
        "zuerst: " +
            Von);
}

// Small files in one go; from 100000 bytes on in 99 equal steps and a rest, so that the
// per-file bar moves by one per step. A stop ends the copy within a MiB; the remaining steps
// copy nothing, and the caller discards what was copied.
int Vergleiche::copyContents(int from, int to, const std::string& Von, int64_t Groesse,
                             int64_t size, bool sparse) {
    int64_t offset = 0;
    // A copy cut short by a stop is no copy error.
    const auto copy = [&](int64_t count) {
        const int error = copyBytes(from, to, offset, count, size, sparse, stop_);
        return error == ECANCELED && stopRequested() ? 0 : error;
    };
    int error = 0;
    if (Groesse < kStepThreshold) {
        if (logs(8)) log(8, "]: Kopiere direkt " + Von);
        error = copy(-1);
    } else {
        if (logs(8)) log(8, "]: Kopiere mit Status " + Von);
        for (int i = 1; i <= kSteps && error == 0; ++i) {
            const int64_t step = std::max<int64_t>(0, stepEnd(Groesse, i) - offset);
            moment(RunMoment::CopyStep, Von);
            if (!stopRequested()) error = copy(step);
            Kopie->ProgProgAusgabe();
        }
        if (error == 0 && !stopRequested()) error = copy(-1);
    }
    // Holes at the end of a sparse source are not written; the size makes them.
    if (error == 0 && sparse && ftruncate(to, offset) != 0) error = errno;
    return error;
}

// The copy keeps the source's time to the nanosecond. Runs still compare times packed to
// even seconds, and a time and its exact copy pack the same, so no decision changes.
int Vergleiche::setDate(const timespec& sourceTime, int to) {
    const timespec times[2] = {{0, UTIME_OMIT}, sourceTime};
    if (futimens(to, times) != 0) return errno;
    struct stat st {};
    if (logs(9) && fstat(to, &st) == 0)
        log(9, "]: Setzte Datum " + logTimeStamp(fromTimespec(st.st_mtim)));
    return 0;
}

KopieErgebnis Vergleiche::copyError(int kind, const std::string& Von, const std::string& Nach,
                                    int error) {
    std::string what;
    std::string message;
    std::string line;
    switch (kind) {
        case kSourceOpen:
            what = "Fehler beim Öffnen der Quelldatei";
            message = what + "\r" + Von;
            line = "]: Kopierfehler: Quelldatei nicht erzeugt: " + Von;
            break;
        case kTargetCreate:
            what = "Fehler beim Erzeugen der Zieldatei";
            message = what + "\r" + Nach;
            line = "]: Kopierfehler: Zieldatei nicht erzeugt: " + Nach;
            break;
        case kCopy:
            what = "Fehler beim Kopieren der Datei";
            message = what + "\r" + Von + "\rnach\r" + Nach;
            line = "]: Kopierfehler: " + Von + " nach " + Nach;
            break;
        default:
            what = "Fehler beim Setzen der Attribute";
            message = what + "\r" + Nach;
            line = "]: Kopierfehler: Nach der Kopie Attribute nicht gesetzt: " + Nach;
            break;
    }
    failed(directionOf(Nach), "kopieren", Nach, what + ": " + errorText(error));
    const bool named = ctx_.display && ctx_.display->namesFailures();
    if (FehlerZeigen_ && !named) ctx_.dialogs.showError("Fehler", message);
    log(1, line + " (" + errorText(error) + ")");
    return KopieErgebnis::Fehler;
}

}  // namespace tandrel
