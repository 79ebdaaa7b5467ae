#include "engine/decision.h"

#include "engine/filestate.h"

namespace tandrel::decision {
namespace {

bool present(const Side& side) {
    return side.kind == Kind::File;
}

const Side& sideOf(const Facts& f, From from) {
    return from == From::Source ? f.source : f.target;
}

bool usedSince(const Facts& f, const Side& side) {
    return afterLastRun(f, side.lastAccess);
}

Decision act(Act what, From from, Why why, Undone kept = Undone::None) {
    return Decision{what, from, why, kept};
}

// Deleted on the other side: removed through the policy, or left where it is when the policy
// removes nothing (0 and values past 3 included).
Decision deletion(const Facts& f, From from) {
    const bool removes = f.deletion == 1 || f.deletion == 3;
    return act(removes ? Act::Delete : Act::NeverDelete, from, Why::DeletedOnOther);
}

Decision nameDecision(const Facts& f) {
    switch (f.name) {
        case NameKind::CopyTemp:
            return act(Act::RemoveLeftover, present(f.source) ? From::Source : From::Target,
                       Why::None);
        case NameKind::NfsPlaceholder:
            return act(Act::Nothing, From::Source, Why::Placeholder);
        case NameKind::IniTemp:
        case NameKind::Plain:
            break;
    }
    return act(Act::Nothing, From::Source, Why::None);
}

// A folder on one side only of a two-way pair is deleted on the other only where the last
// run left it so and nothing below it changed since: by the records where they are kept (the
// last run walked it), else by the access rule of the files below it.
Decision oneSidedFolder(const Facts& f, From from) {
    if (f.art != 1) {
        if (from == From::Target) return act(Act::Nothing, from, Why::None);
        return act(Act::CreateAndWalk, from, Why::NewFolder);
    }
    if (f.undone != Undone::None) return act(Act::CreateAndWalk, from, Why::NewFolder, f.undone);
    if (f.recordsTrusted && !f.walkedByLastRun)
        return act(Act::CreateAndWalk, from, Why::NewFolder, Undone::NotLastRun);
    if (!f.recordsTrusted && usedSince(f, sideOf(f, from)))
        return act(Act::CreateAndWalk, from, Why::NewFolder);
    switch (f.changedBelow) {
        case Answer::Unasked:
            return act(Act::LookBelow, from, Why::None);
        case Answer::Yes:
            return act(Act::CreateAndWalk, from, Why::FolderKept);
        case Answer::No:
            break;
    }
    return deletion(f, from);
}

Decision oneWayOrArchive(const Facts& f);

Decision folderDecision(const Facts& f) {
    const bool sFolder = f.source.kind == Kind::Folder;
    const bool tFolder = f.target.kind == Kind::Folder;
    if (sFolder && tFolder) {
        if (f.mountRefused) return act(Act::Refuse, From::Source, Why::MountRefused);
        return act(Act::Walk, From::Source, Why::BothFolders);
    }
    const From folder = sFolder ? From::Source : From::Target;
    const Side& other = sFolder ? f.target : f.source;
    // One-way and archive runs try the copy onto a folder in the target, which says why not.
    if (tFolder && f.art != 1) return oneWayOrArchive(f);
    if (other.kind != Kind::Missing) return act(Act::PassOver, folder, Why::FileFacesFolder);
    if (f.mountRefused) return act(Act::Refuse, folder, Why::MountRefused);
    return oneSidedFolder(f, folder);
}

// Both present and one version: the same size and time, or told apart only by the hours of
// a time zone, where only the bytes can tell. Without a record equal sizes and times are
// enough; where a record shows a side changed, only equal bytes are (a save within the
// clock's tick keeps the time).
std::optional<Decision> sameOnBothSides(const Facts& f, bool recorded) {
    const bool same = sameVersion(f);
    if (same && !recorded) return act(Act::NoChange, From::Source, Why::SameVersion);
    if (!same && !hoursApart(f)) return std::nullopt;
    switch (f.sameBytes) {
        case Answer::Unasked:
            return act(Act::CompareBytes, From::Source, Why::None);
        case Answer::Yes:
            return act(Act::NoChange, From::Source, Why::SameVersion);
        case Answer::No:
            break;
    }
    return std::nullopt;
}

// A file on one side only that no record shows in step before. Where the records are kept,
// the last run never saw it: it is new. A memory written before records were kept leaves the
// access rule: a file untouched since the last run counts as deleted on the other side.
Decision oneSidedByClock(const Facts& f, From from) {
    if (usedSince(f, sideOf(f, from))) return act(Act::Copy, from, Why::UsedSince);
    if (f.undone != Undone::None) return act(Act::Copy, from, Why::KeptNew, f.undone);
    if (f.recordsTrusted) return act(Act::Copy, from, Why::KeptNew, Undone::NotLastRun);
    return deletion(f, from);
}

Decision twoWayByRecord(const Facts& f, const Record& r) {
    const bool sChanged = f.source.stamp != r.source;
    const bool tChanged = f.target.stamp != r.target;
    if (present(f.source) && present(f.target)) {
        if (!sChanged && !tChanged) return act(Act::NoChange, From::Source, Why::SameVersion);
        if (auto same = sameOnBothSides(f, true)) return *same;
        if (sChanged && tChanged)
            return act(Act::DoubleChange, From::Source, Why::BothChangedByRecord);
        if (sChanged) return act(Act::Copy, From::Source, Why::ChangedBySource);
        return act(Act::Copy, From::Target, Why::ChangedByTarget);
    }
    const From from = present(f.source) ? From::Source : From::Target;
    const bool changed = from == From::Source ? sChanged : tChanged;
    // A record without the other side was never in step there: nothing was deleted.
    const bool otherRecorded = (from == From::Source ? r.target : r.source) != 0;
    if (changed) return act(Act::Copy, from, Why::ChangedSinceDeleted);
    if (usedSince(f, sideOf(f, from))) return act(Act::Copy, from, Why::UsedSince);
    if (f.undone != Undone::None) return act(Act::Copy, from, Why::KeptNew, f.undone);
    if (!otherRecorded) return act(Act::Copy, from, Why::KeptNew, Undone::NotLastRun);
    return deletion(f, from);
}

Decision twoWayByClock(const Facts& f) {
    if (present(f.source) && present(f.target)) {
        if (auto same = sameOnBothSides(f, false)) return *same;
        const bool bothSince =
            afterLastRun(f, f.source.lastWrite) && afterLastRun(f, f.target.lastWrite);
        const int newer = order(f);
        if (bothSince || f.leftOpenBefore || newer == 0)
            return act(Act::DoubleChange, From::Source, Why::BothChangedByClock);
        if (newer > 0) return act(Act::Copy, From::Source, Why::NewerSource);
        return act(Act::Copy, From::Target, Why::NewerTarget);
    }
    return oneSidedByClock(f, present(f.source) ? From::Source : From::Target);
}

Decision twoWay(const Facts& f) {
    if (f.recordsTrusted && f.record) return twoWayByRecord(f, *f.record);
    return twoWayByClock(f);
}

// One-way: the sub-mode says whose changes count, 0 the source's, 1 the target's, 2 both
// (values past 2 count the target's, as the rules of the sub-modes read).
Decision oneWay(const Facts& f) {
    if (!present(f.source)) return act(Act::Nothing, From::Source, Why::None);
    const bool targetCounts = f.mode != 0;
    const bool sourceCounts = f.mode == 0 || f.mode == 2;
    if (!present(f.target)) {
        if (sourceCounts) return act(Act::Copy, From::Source, Why::MissingInTarget);
        return act(Act::NoChange, From::Source, Why::Unchanged);
    }
    const bool recorded = f.recordsTrusted && f.record;
    if (recorded && f.source.stamp == f.record->source && f.target.stamp == f.record->target)
        return act(Act::NoChange, From::Source, Why::SameVersion);
    if (auto same = sameOnBothSides(f, recorded)) return *same;
    bool sChanged = afterLastRun(f, f.source.lastWrite);
    bool tChanged = afterLastRun(f, f.target.lastWrite);
    if (recorded) {
        sChanged = f.source.stamp != f.record->source;
        tChanged = f.target.stamp != f.record->target;
    } else if (f.recordsTrusted) {
        // Not left in step by the last run: the source's version has not been carried over.
        sChanged = true;
    }
    if (tChanged && targetCounts) return act(Act::Copy, From::Source, Why::TargetChanged);
    if (sChanged && sourceCounts) return act(Act::Copy, From::Source, Why::SourceChanged);
    return act(Act::NoChange, From::Source, Why::Unchanged);
}

Decision archive(const Facts& f) {
    if (!present(f.source)) return act(Act::Nothing, From::Source, Why::None);
    if (f.mode != 0) return act(Act::Copy, From::Source, Why::ArchiveAll);
    bool changed = afterLastRun(f, f.source.lastWrite);
    if (f.recordsTrusted) changed = !f.record || f.source.stamp != f.record->source;
    if (changed) return act(Act::Copy, From::Source, Why::SourceChanged);
    return act(Act::NoChange, From::Source, Why::Unchanged);
}

Decision oneWayOrArchive(const Facts& f) {
    return f.art == 2   ? oneWay(f)
           : f.art == 3 ? archive(f)
                        : act(Act::Nothing, From::Source, Why::None);
}

}  // namespace

Decision decide(const Facts& f) {
    if (f.name != NameKind::Plain) return nameDecision(f);
    if (f.source.kind == Kind::Unknown) return act(Act::PassOver, From::Source, Why::Unknown);
    if (f.target.kind == Kind::Unknown) return act(Act::PassOver, From::Target, Why::Unknown);
    if (f.pairRoot)
        return act(Act::Skip, f.source.kind == Kind::Folder ? From::Source : From::Target,
                   Why::PairRoot);
    const bool sFolder = f.source.kind == Kind::Folder;
    const bool tFolder = f.target.kind == Kind::Folder;
    if ((sFolder || tFolder) && !f.subfolders)
        return act(Act::Skip, sFolder ? From::Source : From::Target, Why::NoSubfolders);
    if (f.source.kind == Kind::Other || f.target.kind == Kind::Other)
        return act(Act::Skip, f.source.kind == Kind::Other ? From::Source : From::Target,
                   Why::NoFile);
    if (sFolder || tFolder) return folderDecision(f);
    if (!present(f.source) && !present(f.target)) return act(Act::Nothing, From::Source, Why::None);
    switch (f.art) {
        case 1:
            return twoWay(f);
        case 2:
            return oneWay(f);
        case 3:
            return archive(f);
        default:
            return act(Act::Nothing, From::Source, Why::None);
    }
}

Resolution resolveDoubleChange(int8_t policy, int order) {
    switch (policy) {
        case 1:
            // Versions the file systems cannot tell apart in time are not ordered by a guess.
            if (order == 0) return Resolution::LeaveOpen;
            return order < 0 ? Resolution::CopyTarget : Resolution::CopySource;
        case 2:
            return Resolution::CopySource;
        case 3:
            return Resolution::CopyTarget;
        case 4:
            return Resolution::KeepBoth;
        case 5:
            return Resolution::LeaveOpen;
        default:
            return Resolution::NoOutcome;
    }
}

bool afterLastRun(const Facts& f, const timespec& time) {
    return f.lastRunExact ? isAfter(time, f.lastRun) : time.tv_sec > f.lastRun.tv_sec;
}

int order(const Facts& f) {
    if (!present(f.source) || !present(f.target)) return present(f.source) ? 1 : -1;
    return compareTimes(f.source.lastWrite, f.target.lastWrite, f.resolution);
}

bool sameVersion(const Facts& f) {
    return present(f.source) && present(f.target) && f.source.size == f.target.size &&
           compareTimes(f.source.lastWrite, f.target.lastWrite, f.resolution) == 0;
}

bool hoursApart(const Facts& f) {
    constexpr int64_t kHour = 3600;
    if (f.resolution < 2 * kSecond || !present(f.source) || !present(f.target) ||
        f.source.size != f.target.size)
        return false;
    const int64_t apart = static_cast<int64_t>(f.source.lastWrite.tv_sec) -
                          static_cast<int64_t>(f.target.lastWrite.tv_sec);
    const int64_t hours = (apart + (apart < 0 ? -kHour / 2 : kHour / 2)) / kHour;
    if (hours == 0 || hours > 24 || hours < -24) return false;
    timespec shifted = f.source.lastWrite;
    shifted.tv_sec -= static_cast<time_t>(hours * kHour);
    return compareTimes(shifted, f.target.lastWrite, f.resolution) == 0;
}

const char* undoneText(Undone undone) {
    switch (undone) {
        case Undone::NoMemory:
            return "kein passendes Gedächtnis des letzten Laufs";
        case Undone::OtherDrive:
            return "anderes Laufwerk als beim letzten Lauf";
        case Undone::Failed:
            return "beim letzten Lauf nicht übertragen";
        case Undone::LeftOpen:
            return "beim letzten Lauf offen geblieben";
        case Undone::NotLastRun:
            return "beim letzten Lauf nicht vorhanden";
        case Undone::DuringLastRun:
            return "nach Beginn des letzten Laufs angelegt";
        case Undone::None:
            break;
    }
    return "";
}

}  // namespace tandrel::decision
