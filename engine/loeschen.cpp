#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <unordered_set>

#include "engine/vergleiche.h"
#include "support/filecopy.h"

namespace tandrel {
namespace {

// The actions as a dry run's plan names them.
constexpr const char* kMoveAside = "in Sicherungsverzeichnis verschieben";
constexpr const char* kRemoveFolder = "Verzeichnis löschen";

// The longest name a Linux file system takes, in bytes.
constexpr size_t kNameMax = 255;

// At most size bytes of text, never cutting a UTF-8 character.
std::string cutTo(const std::string& text, size_t size) {
    if (text.size() <= size) return text;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    return text.substr(0, size);
}

// "name <time>.ext", and a number after the time for the second and later of one second; a
// name that starts with its only dot has no extension. A name too long with the time added is
// shortened before its extension, so the move is still made.
std::string stampedName(const std::string& name, const std::string& time, int number) {
    const size_t dot = name.rfind('.');
    const size_t split = dot == std::string::npos || dot == 0 ? name.size() : dot;
    const std::string count = number > 1 ? " (" + std::to_string(number) + ")" : "";
    const std::string stamp = " " + time + count;
    const std::string extension = cutTo(name.substr(split), kNameMax / 2);
    const size_t room = kNameMax - stamp.size() - extension.size();
    return cutTo(name.substr(0, split), room) + stamp + extension;
}

}  // namespace

void Vergleiche::DelFile(const std::string& Datei) {
    switch (LArt_) {
        case 1:
            removeFile(Datei);
            break;
        case 2:
            log(8, "]: Inieinstellung verhindert Delete von " + Datei);
            break;
        case 3:
            moveToBackup(Datei);
            break;
        default:
            break;
    }
}

void Vergleiche::moveToBackup(const std::string& Datei) {
    log(8, "]: Kopie statt Löschen von " + Datei);
    const std::string backup = backupPath(Datei);
    if (backup.empty()) {
        log(1, "]: Kein Sicherungsverzeichnis, nicht gelöscht: " + Datei);
        return failed(sideOf(Datei), kMoveAside, Datei, "kein Sicherungsverzeichnis");
    }
    createBackupFolders(backup);
    FileInfo info;
    files_.stat(Datei, info);
    const uint64_t copied = stampOf(info);
    switch (Kopiere(Datei, backup, info.size)) {
        case KopieErgebnis::Kopiert:
            break;
        case KopieErgebnis::Abgelehnt:
            // Copied earlier in this run; without that copy in place the file stays.
            if (files_.stat(backup, info) != PathState::Exists) return;
            break;
        case KopieErgebnis::Uebersprungen:
        case KopieErgebnis::Fehler:
        case KopieErgebnis::Verschwunden:
        case KopieErgebnis::ZielGeaendert:
            return;
    }
    // Saved again while it was copied: the backup holds the version before.
    if (files_.stat(Datei, info) != PathState::Exists || stampOf(info) != copied)
        return log(2, "]: Nicht gelöscht, seit der Prüfung verändert: " + Datei);
    removeFile(Datei, kMoveAside);
}

// A deletion that did not happen is said, with the reason, and counted as a failure.
void Vergleiche::removeFile(const std::string& Datei, const char* action) {
    moment(RunMoment::Delete, Datei);
    if (const int error = files_.remove(Datei); error != 0) {
        log(1, "]: Löschfehler: " + Datei + " (" + errorText(error) + ")");
        return failed(sideOf(Datei), action, Datei, errorText(error));
    }
    ++Ergebnis.geloescht;
    acted(ActionResult::Done, sideOf(Datei), action, Datei);
}

// The backup folder followed by the file's path without its leading "/"; empty when there
// is no usable backup folder, so that nothing is deleted without a copy elsewhere. A name
// that an earlier version holds there already gets the time of this move, so that every
// version moved aside stays.
std::string Vergleiche::backupPath(const std::string& Datei) const {
    if (LVerz_.empty() || LVerz_.front() != '/') return {};
    const std::string backup = LVerz_ + (Datei.front() == '/' ? Datei.substr(1) : Datei);
    if (backup == Datei) return {};
    FileInfo info;
    if (files_.stat(backup, info) == PathState::Missing) return backup;
    const size_t slash = backup.rfind('/') + 1;
    const std::string folder = backup.substr(0, slash);
    const std::string name = backup.substr(slash);
    const std::string time = archiveFolderName(ctx_.clock.now());
    for (int number = 1; number <= 100; ++number) {
        const std::string stamped = folder + stampedName(name, time, number);
        if (files_.stat(stamped, info) == PathState::Missing) return stamped;
    }
    return {};
}

// The folders below the backup folder mirror their origins, rights included: a file of a
// folder only its owner may enter stays where only its owner may go.
void Vergleiche::createBackupFolders(const std::string& backup) {
    FileInfo info;
    // Mostly the backup's folder is there already: one look instead of one per level.
    if (files_.stat(backup.substr(0, backup.rfind('/') + 1), info) == PathState::Exists) return;
    for (size_t slash = backup.find('/', 1); slash != std::string::npos;
         slash = backup.find('/', slash + 1)) {
        const std::string folder = backup.substr(0, slash + 1);
        if (files_.stat(folder, info) != PathState::Missing) continue;
        if (files_.createFolder(folder, originRights(folder)) == 0)
            log(9, "]: Verzeichnis angelegt:" + folder);
    }
}

// The rights of the folder a backup folder mirrors, with its owner's to fill it; the usual
// ones for the levels of the backup folder itself.
mode_t Vergleiche::originRights(const std::string& backupFolder) const {
    constexpr mode_t kUsual = 0777;
    if (backupFolder.size() <= LVerz_.size()) return kUsual;
    FileInfo origin;
    const std::string path = "/" + backupFolder.substr(LVerz_.size());
    if (statPath(path, origin) != PathState::Exists || origin.type != EntryType::Folder)
        return kUsual;
    return (origin.mode & 0777) | S_IRWXU;
}

// Takes only what the walk checked (checked, by path below the folder removed): an entry
// saved into the folder since stays, and so does the folder, which is then reported.
void Vergleiche::DelDir(const std::string& Verz, const FolderContents& checked,
                        const std::string& below) {
    if (stopRequested()) return;
    log(9, "]: Verzeichnis löschen: " + Verz);
    if (files_.removeFolder(Verz) == 0) {
        log(2, "]: Verzeichnis inkl. Unterverzeichnisse gelöscht: " + Verz);
        return acted(ActionResult::Done, sideOf(Verz), kRemoveFolder, Verz);
    }
    log(9, "]: Verzeichnis löschen läuft rekursiv.");
    const std::string folder = Verz.back() == '/' ? Verz : Verz + "/";
    std::vector<FileInfo> entries;
    if (const int error = listOf(folder, entries); error != 0) return unlistedFolder(folder, error);
    moment(RunMoment::FolderRemoval, folder);
    for (const FileInfo& E : entries) {
        if (stopRequested()) break;
        removeEntry(E, folder + E.name, checked, below);
    }
    if (const int error = files_.removeFolder(folder); error != 0) {
        log(2, "]: Verzeichnis nicht vollständig gelöscht: " + folder);
        // What stayed inside was kept on purpose or has been counted as it failed, unless it
        // was saved there since the folder was listed.
        if (error == ENOTEMPTY) {
            reportAppeared(folder, entries);
            return rememberEmptied(folder);
        }
        log(1, "]: Löschfehler: " + folder + " (" + errorText(error) + ")");
        return failed(sideOf(folder), kRemoveFolder, folder, errorText(error));
    }
    log(2, "]: Verzeichnis inkl. Unterverzeichnisse gelöscht: " + folder);
    acted(ActionResult::Done, sideOf(folder), kRemoveFolder, folder);
}

// A folder whose entries cannot be listed is not removed: a failure, and the next run tries
// again, as it does a file whose deletion failed.
void Vergleiche::unlistedFolder(const std::string& folder, int error) {
    if (stopRequested()) return;
    log(1, "]: Löschfehler: " + folder + " (" + errorText(error) + ")");
    failed(sideOf(folder), kRemoveFolder, folder, "nicht lesbar: " + errorText(error));
    const std::string path = folder.substr(0, folder.size() - 1);
    if (const auto relative = relativeOf(path)) keepFolderRecords(path, std::string(*relative));
}

void Vergleiche::reportAppeared(const std::string& folder, const std::vector<FileInfo>& listed) {
    std::unordered_set<std::string_view> known;
    for (const FileInfo& L : listed) known.insert(L.name);
    std::vector<FileInfo> now;
    listOf(folder, now);
    for (const FileInfo& E : now)
        if (!known.count(E.name) && !isTransientName(E.name)) keptAsNewer(folder + E.name);
}

// A folder that stays after its removal is remembered as walked and empty: what is left in
// it and comes and goes by itself (an NFS placeholder, a running copy's file) then lets the
// next run remove it, while anything else there keeps it as new.
void Vergleiche::rememberEmptied(const std::string& folder) {
    const std::string path = folder.substr(0, folder.size() - 1);
    const auto relative = relativeOf(path);  // a view into path
    if (!relative) return;
    std::vector<FileRecord> none;
    writer_.addFolder(pathHash(*relative), none);
}

// Counted as a failure, so that the run does not end as complete while a folder it was to
// remove still stands.
void Vergleiche::keptAsNewer(const std::string& path) {
    log(1, "]: Nicht gelöscht, seit der Prüfung neu oder verändert: " + path);
    failed(sideOf(path), "löschen", path, "seit der Prüfung neu oder verändert");
    noteFailed(path);
}

void Vergleiche::removeEntry(const FileInfo& E, const std::string& path,
                             const FolderContents& checked, const std::string& below) {
    if (isCopyTempName(E.name)) return removeStaleTemp(path);
    if (isNfsPlaceholderName(E.name)) return placeholder(path);  // its folder stays, not empty
    if (E.statError != 0) return passOver(path, E.statError);
    const auto known = checked.find(pathHash(below + E.name));
    if (known == checked.end() || known->second != entryStamp(E, numbersLast(E.device)))
        return keptAsNewer(path);
    if (E.type == EntryType::Folder) return DelDir(path, checked, below + E.name + "/");
    if (E.type == EntryType::Other) return log(2, "]: Übergangen, keine Datei: " + path);
    DelFile(path);
}

// A copy's leftover that no running copy holds; one of a copy still running stays.
void Vergleiche::removeStaleTemp(const std::string& path) {
    RootedFolders::Place at;
    if (files_.placeOf(path, at) != 0 || removeStaleCopyTemp(at.folder, at.name) != 0) return;
    ++staleTemps_;
}

}  // namespace tandrel
