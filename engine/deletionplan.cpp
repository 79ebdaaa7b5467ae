#include "engine/vergleiche.h"
#include "support/filecopy.h"

namespace tandrel {
namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Deleting more than half of a side's files, and at least this many, is asked first.
constexpr int64_t kMassDeletion = 10;

bool isMassDeletion(int64_t deleted, int64_t files) {
    return deleted >= kMassDeletion && deleted * 2 > files;
}

}  // namespace

void Vergleiche::planDeletion(const FileInfo& E, const std::string& path, const std::string& other,
                              bool fromSource) {
    Deletion d{path,       other,       E.name,       E.type == EntryType::Folder,
               fromSource, E.lastWrite, E.lastAccess, {}};
    int64_t files = 1;
    if (d.folder) {
        // The walk does not enter a folder it removes: its files count here, and its times
        // are taken after counting, which may have read it.
        files = takeContents(path, "", d.contents);
        (fromSource ? sourceFiles_ : targetFiles_) += files;
        FileInfo now;
        if (files_.stat(path, now) == PathState::Exists) {
            d.lastWrite = now.lastWrite;
            d.lastAccess = now.lastAccess;
        }
    }
    if (LArt_ == 1 || LArt_ == 3) (fromSource ? deletedFromSource_ : deletedFromTarget_) += files;
    const char* action = LArt_ == 1   ? "löschen"
                         : LArt_ == 3 ? "in Sicherungsverzeichnis verschieben"
                                      : "nicht löschen (Einstellung Loeschen)";
    plan(fromSource ? "Herkunft" : "Ziel", d.folder ? std::string("Verzeichnis ") + action : action,
         path, "nicht in " + (fromSource ? NachDir_ : VonDir_) + " gefunden");
    deletions_.push_back(std::move(d));
}

// The deletions the walk planned, once it is complete: asked first when they would empty
// most of a side, and each only while its file is still as the walk found it.
void Vergleiche::executeDeletions() {
    if (deletions_.empty() || stopRequested()) return;
    if (!massDeletionAllowed()) {
        Kopie->Abgebrochen = true;
        return;
    }
    // A dry run counts what it would remove, files inside removed folders included, as a run
    // that removes them counts each.
    if (Probelauf()) {
        Ergebnis.geloescht += deletedFromSource_ + deletedFromTarget_;
        return;
    }
    // The folders are looked up anew: the walk that opened them may be long past.
    files_.forgetFolders();
    for (const Deletion& d : deletions_) {
        if (stopRequested()) return;
        if (!stillAsPlanned(d)) continue;
        if (d.folder) {
            DelDir(d.path, d.contents);
            continue;
        }
        DelFile(d.path);
        say(2, "]: Gelöscht: ", d.name, " aus Verzeichnis ", d.fromSource ? VonDir_ : NachDir_);
        say(7, "]:                weil nicht in ", d.fromSource ? NachDir_ : VonDir_, " gefunden");
    }
}

bool Vergleiche::massDeletionAllowed() {
    const struct {
        int64_t deleted;
        int64_t files;
        const std::string& root;
    } sides[] = {{deletedFromSource_, sourceFiles_, VonDir_},
                 {deletedFromTarget_, targetFiles_, NachDir_}};
    for (const auto& side : sides) {
        if (!isMassDeletion(side.deleted, side.files)) continue;
        const std::string problem = "Der Abgleich würde " + std::to_string(side.deleted) + " von " +
                                    std::to_string(side.files) + " Dateien in " + side.root +
                                    " löschen";
        if (!allowedToGoOn(problem, "Trotzdem abgleichen?")) return false;
    }
    return true;
}

// A file changed, used or recreated on the other side since the walk saw it is left for the
// next run to judge; one that cannot be looked at any more is passed over as a failure.
bool Vergleiche::stillAsPlanned(const Deletion& d) {
    FileInfo now;
    int error = 0;
    const PathState state = files_.stat(d.path, now, &error);
    if (state == PathState::Unknown) {
        passOver(d.path, error);
        return false;
    }
    if (state == PathState::Exists && d.folder && now.type == EntryType::Folder) {
        std::vector<FileInfo> entries;
        if (const int listError = listOf(d.path, entries); listError != 0) {
            unlistedFolder(d.path + "/", listError);
            return false;
        }
    }
    if (state == PathState::Exists && unchangedSincePlanned(d, now)) return true;
    log(2, "]: Nicht gelöscht, seit der Prüfung verändert: " + d.path);
    return false;
}

bool Vergleiche::unchangedSincePlanned(const Deletion& d, const FileInfo& now) {
    if ((now.type == EntryType::Folder) != d.folder) return false;
    if (!sameTime(now.lastWrite, d.lastWrite) || !sameTime(now.lastAccess, d.lastAccess))
        return false;
    FileInfo other;
    if (files_.stat(d.other, other) != PathState::Missing) return false;
    return !d.folder || !usedBelow(d.path, d.fromSource);
}

// What a folder to be removed holds, each entry by its path below the folder, and the
// number of its files. Its removal takes only these entries, as they are now.
int64_t Vergleiche::takeContents(const std::string& folder, const std::string& below,
                                 FolderContents& contents) {
    std::vector<FileInfo> entries;
    listOf(folder, entries);
    int64_t files = 0;
    for (const FileInfo& E : entries) {
        if (isTransientName(E.name)) continue;
        const std::string path = below + E.name;
        contents[pathHash(path)] = entryStamp(E, numbersLast(E.device));
        if (E.type == EntryType::Folder)
            files += takeContents(folder + "/" + E.name, path + "/", contents);
        else
            ++files;
    }
    return files;
}

// A folder's entries, listed through the pair's roots.
int Vergleiche::listOf(const std::string& folder, std::vector<FileInfo>& entries) const {
    FileHandle opened;
    if (const int error = files_.openFolder(folder, opened); error != 0) {
        entries.clear();
        return error;
    }
    return listFolder(std::move(opened), entries, stop_);
}

// A folder's own times tell nothing of a file saved deeper down: a file below it that the
// rules would keep keeps the whole folder. A subfolder's times are not asked, since listing it
// (the last run did) moves its access time on.
bool Vergleiche::usedBelow(const std::string& folder, bool fromSource) const {
    if (recordsTrusted_) return changedBelow(folder, fromSource);
    std::vector<FileInfo> entries;
    if (listOf(folder, entries) != 0) return true;
    for (const FileInfo& E : entries) {
        if (isTransientName(E.name)) continue;
        const std::string path = folder + "/" + E.name;
        if (E.statError != 0) return true;
        if (E.type == EntryType::Folder) {
            if (usedBelow(path, fromSource)) return true;
            continue;
        }
        if (afterLastRun(E.lastAccess)) return true;
        if (undoneAt(path) != decision::Undone::None) return true;
        if (madeDuringLastRun(path, E.lastAccess)) return true;
    }
    return false;
}

}  // namespace tandrel
