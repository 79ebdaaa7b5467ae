#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "engine/vergleiche.h"
#include "support/filecopy.h"
#include "support/inifile.h"

namespace tandrel {
namespace {

constexpr const char* kPassOver = "übergehen";

std::string normalised(const std::string& Unterverz) {
    if (Unterverz.empty()) return "/";
    return Unterverz.back() == '/' ? Unterverz : Unterverz + "/";
}

}  // namespace

void Vergleiche::Vergleich(const std::string& UnterverzIn) {
    if (stopRequested()) return;
    log(6, "]: **** Verzeichnis: " + UnterverzIn);

    const std::string level = VonDir_ + UnterverzIn;
    FileInfo info;
    if (files_.stat(level, info) == PathState::Missing && !Probelauf()) {
        if (const int error = files_.createFolder(level); error != 0) {
            log(1, "]: Verzeichnis nicht angelegt: " + level + " (" + errorText(error) + ")");
            failed(directionOf(level), "Verzeichnis anlegen", level, errorText(error));
            noteFailed(level);
            return;
        }
    }

    const std::string Unterverz = normalised(UnterverzIn);
    // Folders kept open for the level above may have been moved or replaced meanwhile.
    files_.forgetFolders();
    Kopie->VerzAusgabe(Unterverz);
    FolderListing targets;
    FolderListing sources;
    const Listed listed = listLevel(Unterverz, sources, targets);
    // A listing cut short by a stop tells nothing of the level.
    if (!stopRequested() && countTargets(Unterverz, targets, listed.targetError)) {
        // The level's state is the walker's; the walks below it have their own.
        const FolderListing* const outerTargets = targets_;
        const bool outerRenamed = renamedInLevel_;
        const bool outerTargetPass = inTargetPass_;
        const FolderRecords* const outerRecords = records_;
        std::vector<FileRecord>* const outerNew = newRecords_;
        // The last run's records of the level, and what this run leaves in step there.
        const uint64_t levelKey = pathHash(UnterverzIn);
        FolderRecords records;
        std::vector<FileRecord> inStep;
        if (writer_.isOpen()) inStep.reserve(std::max(sources.size(), targets.size()));
        if (useRecords()) memory_.recordsOf(levelKey, records);
        targets_ = &targets;
        renamedInLevel_ = false;
        inTargetPass_ = false;
        records_ = &records;
        newRecords_ = writer_.isOpen() ? &inStep : nullptr;
        const bool walked = sourcePass(Unterverz, sources, listed.sourceError);
        if (walked && Art_ == 1) targetPass(Unterverz, sources, targets);
        // A level cut short is left without records: the next run takes its files as new.
        if (walked && newRecords_ && !stopRequested()) writer_.addFolder(levelKey, inStep);
        targets_ = outerTargets;
        renamedInLevel_ = outerRenamed;
        inTargetPass_ = outerTargetPass;
        records_ = outerRecords;
        newRecords_ = outerNew;
    }
    // The level above goes on with its own folders, looked up anew.
    files_.forgetFolders();
    if (ctx_.levelWalked) ctx_.levelWalked(Unterverz);
    log(6, "]: **** Verzeichnis fertig: " + Unterverz);
}

// Both sides of the level at once: the target on the lister's thread, the source here. Below
// a folder one side just created, that side is empty and the hand-over would cost more than
// it saves, most of all when other runs keep both processors busy.
Vergleiche::Listed Vergleiche::listLevel(const std::string& Unterverz, FolderListing& sources,
                                         FolderListing& targets) {
    Listed listed;
    FileHandle target;
    listed.targetError = files_.openFolder(NachDir_ + Unterverz, target);
    if (inNewFolder_ || listed.targetError != 0) {
        if (listed.targetError == 0) listed.targetError = targets.list(std::move(target), stop_);
        listed.sourceError = listSide(VonDir_ + Unterverz, sources);
        return listed;
    }
    lister_.start(std::move(target), targets, stop_);
    listed.sourceError = listSide(VonDir_ + Unterverz, sources);
    listed.targetError = lister_.wait();
    return listed;
}

int Vergleiche::listSide(const std::string& folder, FolderListing& into) const {
    FileHandle opened;
    if (const int error = files_.openFolder(folder, opened); error != 0) {
        into = FolderListing();
        return error;
    }
    return into.list(std::move(opened), stop_);
}

// False when the target level exists but cannot be read: without it no file of the level can
// be judged, so the level is passed over.
bool Vergleiche::countTargets(const std::string& Unterverz, const FolderListing& level, int error) {
    if (error != 0 && error != ENOENT) return unreadableLevel(NachDir_ + Unterverz, error);
    for (size_t i = 0; i < level.size(); ++i)
        if (level.type(i) != EntryType::Folder && !isTransientName(level.name(i))) ++targetFiles_;
    return true;
}

// False when the source level could not be read: then the target must not be judged against
// it, or every file there would look deleted in the source.
bool Vergleiche::sourcePass(const std::string& Unterverz, const FolderListing& sources, int error) {
    if (error != 0 && error != ENOENT) return unreadableLevel(VonDir_ + Unterverz, error);
    if (sources.empty() || stopRequested()) return true;
    FileInfo E;
    for (size_t i = 0; i < sources.size() && !stopRequested(); ++i) {
        sources.entry(i, E);
        if (E.type != EntryType::Folder && !isTransientName(E.name)) ++sourceFiles_;
        sourceEntry(E, Unterverz);
    }
    return true;
}

// Nothing of a level that cannot be read is judged, now or by the next run.
bool Vergleiche::unreadableLevel(const std::string& folder, int error) {
    log(1, "]: Verzeichnis nicht lesbar: " + folder + " (" + errorText(error) + ")");
    failed(sideOf(folder), kPassOver, folder.substr(0, folder.size() - 1),
           "Verzeichnis nicht lesbar: " + errorText(error));
    noteFailed(folder.substr(0, folder.size() - 1));
    return false;
}

// The target as listed before the first pass, unless a rename of that pass made new names.
void Vergleiche::targetPass(const std::string& Unterverz, const FolderListing& sources,
                            const FolderListing& level) {
    FolderListing relisted;
    if (renamedInLevel_) listSide(NachDir_ + Unterverz, relisted);
    const FolderListing& entries = renamedInLevel_ ? relisted : level;
    if (entries.empty() || stopRequested()) return;
    inTargetPass_ = true;
    FileInfo E;
    for (size_t i = 0; i < entries.size() && !stopRequested(); ++i) {
        if (sources.find(entries.name(i)) != FolderListing::npos) continue;
        entries.entry(i, E);
        targetEntry(E, Unterverz);
    }
}

// A folder new on one side: created on the other and walked as if the pair never ran, so
// nothing below it counts as deleted. Once its content is complete it takes the time of the
// folder it copies, as every file in it does.
void Vergleiche::walkNewFolder(const std::string& folder, const std::string& below,
                               const std::string& Unterverz, const FileInfo& origin,
                               bool fromSource) {
    if (nameRefused(folder, "Verzeichnis anlegen")) return noteFailed(folder);
    if (Probelauf()) {
        plan(directionOf(folder), "Verzeichnis anlegen", folder, "neu");
    } else if (const int error = files_.createFolder(folder, (origin.mode & 0777) | S_IRWXU);
               error != 0) {
        log(1, "]: Verzeichnis nicht angelegt: " + folder + " (" + errorText(error) + ")");
        failed(directionOf(folder), "Verzeichnis anlegen", folder, errorText(error));
        noteFailed(folder);
        return;
    }
    acted(ActionResult::Done, directionOf(folder), "Verzeichnis anlegen", folder, "neu");
    const DosDateTime saved = LetztDat_;
    const timespec savedLastRun = lastRun_;
    const bool savedNew = inNewFolder_;
    LetztDat_ = 0;
    lastRun_ = {};
    inNewFolder_ = true;
    // The new side lies on the file system of its parent.
    walkLevel(below, fromSource ? origin.device : levelDevice_[0],
              fromSource ? levelDevice_[1] : origin.device);
    LetztDat_ = saved;
    lastRun_ = savedLastRun;
    inNewFolder_ = savedNew;
    if (!Probelauf()) keepFolder(folder, origin, fromSource ? VonDir_ + below : NachDir_ + below);
    Kopie->VerzAusgabe(Unterverz);
}

// A folder's time says nothing to the rules, so one that cannot be set is only logged. Its
// rights are the origin's, which may have kept the run from writing into it before.
void Vergleiche::keepFolder(const std::string& folder, const FileInfo& origin,
                            const std::string& originPath) {
    if (const int error = files_.setLastWriteTime(folder, origin.lastWrite); error != 0)
        log(1, "]: Verzeichnisdatum nicht gesetzt: " + folder + " (" + errorText(error) + ")");
    if (const int error = files_.setPermissions(folder, origin.mode & 0777); error != 0)
        log(1, "]: Verzeichnisrechte nicht gesetzt: " + folder + " (" + errorText(error) + ")");
    FileHandle from;
    FileHandle to;
    if (files_.openFolder(originPath, from) == 0 && files_.openFolder(folder, to) == 0)
        keepAttributes(from.fd(), to.fd(), folder);
}

void Vergleiche::walkLevel(const std::string& below, uint64_t vonDevice, uint64_t nachDevice) {
    const uint64_t outer[2] = {levelDevice_[0], levelDevice_[1]};
    levelDevice_[0] = vonDevice;
    levelDevice_[1] = nachDevice;
    Vergleich(below);
    levelDevice_[0] = outer[0];
    levelDevice_[1] = outer[1];
}

bool Vergleiche::isPairRoot(const FileInfo& E) const {
    const auto same = [&](const FolderId& id) {
        return id.known && id.device == E.device && id.inode == E.inode;
    };
    return same(vonRoot_) || same(nachRoot_);
}

// A name of the target level: as listed, or, when the listing could not describe every
// entry, as the file system tells now, so that it is never taken for missing by mistake.
PathState Vergleiche::lookupTarget(const std::string& name, const std::string& path, FileInfo& info,
                                   int& error) const {
    if (const size_t i = targets_->find(name); i != FolderListing::npos) {
        targets_->entry(i, info);
        error = info.statError;
        return error == 0 ? PathState::Exists : PathState::Unknown;
    }
    if (targets_->complete()) return PathState::Missing;
    return files_.stat(path, info, &error);
}

// A temporary file of a copy is never synced; one that no running copy holds is what an
// interrupted run left, and goes.
void Vergleiche::leftover(const std::string& path) {
    if (!Probelauf()) removeStaleTemp(path);
}

// What an NFS client keeps of a removed file while a program still has it open: no one's
// data, neither copied nor deleted; it goes once the program closes the file.
void Vergleiche::placeholder(const std::string& path) {
    log(6, "]: Übergangen, NFS-Platzhalter einer gelöschten, noch geöffneten Datei: " + path);
}

// An entry whose state cannot be told is neither copied nor deleted on its account.
void Vergleiche::passOver(const std::string& path, int error) {
    log(1, "]: Übergangen, Zustand unbekannt: " + path + " (" + errorText(error) + ")");
    failed(sideOf(path), kPassOver, path, "Zustand unbekannt: " + errorText(error));
    noteFailed(path);
}

}  // namespace tandrel
