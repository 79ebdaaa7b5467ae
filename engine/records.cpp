#include "engine/vergleiche.h"
#include "support/filecopy.h"

namespace tandrel {

void Vergleiche::keepRecord(uint64_t path, uint64_t source, uint64_t target) {
    if (newRecords_) newRecords_->push_back({path, source, target});
}

// Anything below a folder of one side that is not as the last run left it in step: a file it
// has no record of, one changed or used since, a subfolder it never walked, an entry that
// cannot be looked at.
bool Vergleiche::changedBelow(const std::string& folder, bool fromSource) const {
    const auto relative = relativeOf(folder);
    if (!relative) return true;
    const std::string below(*relative);
    FolderRecords records;
    if (!memory_.recordsOf(pathHash(below), records)) return true;
    std::vector<FileInfo> entries;
    if (listOf(folder, entries) != 0) return true;
    for (const FileInfo& E : entries) {
        if (isTransientName(E.name)) continue;
        if (E.statError != 0) return true;
        if (E.type == EntryType::Folder) {
            if (changedBelow(folder + "/" + E.name, fromSource)) return true;
            continue;
        }
        const FileRecord* r = records.find(pathHash(below + "/" + E.name));
        if (!r || (fromSource ? r->source : r->target) != stampOf(E)) return true;
        if (afterLastRun(E.lastAccess)) return true;
    }
    return false;
}

// A folder that was a mount point at the last run and is no longer mounted, or mounted but
// empty, is a drive missing; another drive there never had the files the last run saw. Below
// it nothing is copied or deleted on either side this time, since every file the drive lacks
// would count as deleted. The next run finds the files below without records (new: copied,
// never deleted) once a drive is there. Mount points met now are remembered. Empty when the
// folder may be walked.
std::string Vergleiche::mountProblem(const std::string& below, const FileInfo* von,
                                     const FileInfo* nach) {
    const uint64_t folder = pathHash(below);
    const FileInfo* sides[2] = {von, nach};
    const std::string roots[2] = {VonDir_, NachDir_};
    std::string problem;
    for (int side = 0; side < 2; ++side) {
        auto& mounts = side == 0 ? record_.sourceMounts : record_.targetMounts;
        const std::string path = roots[side] + below;
        const bool mounted = sides[side] && sides[side]->device != levelDevice_[side];
        const uint64_t fs = mounted ? fileSystemId(path) : 0;
        if (mounted) mounts.push_back({folder, fs});
        const uint64_t was = memoryMatches_ ? memory_.mountedAt(side == 0, folder) : 0;
        if (was == 0) continue;
        if (mounted && fs != was && fs != 0) {
            problem = path +
                      " ist ein anderes Laufwerk als beim letzten Lauf, darin wird in "
                      "diesem Lauf nichts abgeglichen";
            continue;
        }
        if (mounted && mountHolds(path)) continue;
        // Still the place of that drive for the runs to come.
        if (!mounted) mounts.push_back({folder, was});
        problem = path +
                  " war beim letzten Lauf ein eingehängtes Laufwerk und ist jetzt nicht "
                  "eingehängt oder leer, darin wird in diesem Lauf nichts abgeglichen";
    }
    return problem;
}

bool Vergleiche::sameBytes(const std::string& a, const std::string& b) const {
    FileHandle first;
    FileHandle second;
    return files_.openRead(a, first) == 0 && files_.openRead(b, second) == 0 &&
           sameContents(first.fd(), second.fd(), stop_);
}

bool Vergleiche::mountHolds(const std::string& folder) {
    FileHandle opened;
    return files_.openFolder(folder, opened) != 0 || holdsEntries(std::move(opened));
}

// Said once a run as a message; every such part is logged and makes the run incomplete.
void Vergleiche::refuse(const std::string& problem) {
    log(1, "]: " + problem);
    ++Ergebnis.verweigert;
    if (refusedShown_ || !WarnungZeigen_) return;
    refusedShown_ = true;
    ctx_.dialogs.showWarning("Warnung", problem);
}

}  // namespace tandrel
