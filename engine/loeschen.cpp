#include <cerrno>

#include "engine/vergleiche.h"
#include "support/filecopy.h"

namespace tandrel {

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
        ++Ergebnis.fehler;
        return;
    }
    createBackupFolders(backup);
    FileInfo info;
    statPath(Datei, info);
    switch (Kopiere(Datei, backup, info.size)) {
        case KopieErgebnis::Kopiert:
            break;
        case KopieErgebnis::Abgelehnt:
            // Copied earlier in this run; without that copy in place the file stays.
            if (statPath(backup, info) != PathState::Exists) return;
            break;
        case KopieErgebnis::Uebersprungen:
        case KopieErgebnis::Fehler:
        case KopieErgebnis::Verschwunden:
        case KopieErgebnis::ZielGeaendert:
            return;
    }
    removeFile(Datei);
}

// A deletion that did not happen is said, with the reason, and counted as a failure.
void Vergleiche::removeFile(const std::string& Datei) {
    if (const int error = deleteFile(Datei); error != 0) {
        log(1, "]: Löschfehler: " + Datei + " (" + errorText(error) + ")");
        ++Ergebnis.fehler;
        return;
    }
    ++Ergebnis.geloescht;
}

// The backup folder followed by the file's path without its leading "/"; empty when there
// is no usable backup folder, so that nothing is deleted without a copy elsewhere.
std::string Vergleiche::backupPath(const std::string& Datei) const {
    if (LVerz_.empty() || LVerz_.front() != '/') return {};
    const std::string backup = LVerz_ + (Datei.front() == '/' ? Datei.substr(1) : Datei);
    return backup == Datei ? std::string() : backup;
}

void Vergleiche::createBackupFolders(const std::string& backup) {
    FileInfo info;
    // Mostly the backup's folder is there already: one look instead of one per level.
    if (statPath(backup.substr(0, backup.rfind('/') + 1), info) == PathState::Exists) return;
    for (size_t slash = backup.find('/', 1); slash != std::string::npos;
         slash = backup.find('/', slash + 1)) {
        const std::string folder = backup.substr(0, slash + 1);
        if (statPath(folder, info) != PathState::Missing) continue;
        if (createFolder(folder) == 0) log(9, "]: Verzeichnis angelegt:" + folder);
    }
}

void Vergleiche::DelDir(const std::string& Verz) {
    if (Terminated()) return;
    log(9, "]: Verzeichnis löschen: " + Verz);
    if (removeEmptyFolder(Verz) == 0) {
        log(2, "]: Verzeichnis inkl. Unterverzeichnisse gelöscht: " + Verz);
        return;
    }
    log(9, "]: Verzeichnis löschen läuft rekursiv.");
    const std::string folder = Verz.back() == '/' ? Verz : Verz + "/";
    std::vector<FileInfo> entries;
    listFolder(folder, entries);
    for (const FileInfo& E : entries) {
        const std::string path = folder + E.name;
        if (isCopyTempName(E.name)) {
            removeStaleCopyTemp(path);
        } else if (E.statError != 0) {
            passOver(path, E.statError);
        } else if (E.type == EntryType::Folder) {
            DelDir(path);
        } else if (E.type == EntryType::Other) {
            log(2, "]: Übergangen, keine Datei: " + path);
        } else {
            DelFile(path);
        }
    }
    if (const int error = removeEmptyFolder(folder); error != 0) {
        log(2, "]: Verzeichnis nicht vollständig gelöscht: " + folder);
        // What stayed inside was kept on purpose or has been counted as it failed.
        if (error == ENOTEMPTY) return;
        log(1, "]: Löschfehler: " + folder + " (" + errorText(error) + ")");
        ++Ergebnis.fehler;
        return;
    }
    log(2, "]: Verzeichnis inkl. Unterverzeichnisse gelöscht: " + folder);
}

}  // namespace tandrel
