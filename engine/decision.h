#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace tandrel::decision {

// What one side holds under an entry's name. Links count as files: they are compared by
// their own time and copied as links.
enum class Kind : uint8_t { Missing, File, Folder, Other, Unknown };

// Names that are no entry of the pair: a copy's temporary file, an NFS client's placeholder of
// a removed file still open, the ini writer's temporary file.
enum class NameKind : uint8_t { Plain, CopyTemp, NfsPlaceholder, IniTemp };

// A fact the walk finds only when the decision asks for it, since it costs reading.
enum class Answer : uint8_t { Unasked, Yes, No };

// Why a file or folder of one side only is not taken as deleted on the other.
enum class Undone : uint8_t {
    None,
    NoMemory,       // the pair ran before, but its memory does not fit: nothing is deleted
    OtherDrive,     // a root lies on another drive than at the last run
    Failed,         // the last run could not carry it (or a folder above it) over
    LeftOpen,       // the last run left its double change open
    NotLastRun,     // the last run never saw it: new since
    DuringLastRun,  // made while the last run went on, after it had passed (no records)
};

struct Side {
    Kind kind = Kind::Missing;
    uint64_t stamp = 0;  // of a file: changes with every write, replace or touch
    int64_t size = 0;
    timespec lastWrite{};
    timespec lastAccess{};
};

// The stamps of a file on each side when the last run left it in step; 0 for nothing there.
struct Record {
    uint64_t source = 0;
    uint64_t target = 0;
};

// Everything that decides what becomes of one name below the roots: the pair's settings,
// what each side holds, and what the walk found out about the last run.
struct Facts {
    // The pair.
    int8_t art = 1;   // 1 two-way, 2 one-way, 3 archive
    int8_t mode = 0;  // Doppelt: policy, one-way sub-mode or archive sub-mode
    bool subfolders = true;
    int8_t deletion = 1;  // LoeArt: 1 delete, 2 never, 3 move aside

    // The entry.
    NameKind name = NameKind::Plain;
    Side source;
    Side target;
    bool pairRoot = false;  // a folder that is one of the pair's roots

    // The last run, as the walk knows it. Without records kept and with nothing undone, the
    // memory fits but predates records: the access rule decides what was deleted.
    bool recordsTrusted = false;  // the memory holds a record of every file it left in step
    std::optional<Record> record;
    Undone undone = Undone::None;
    bool leftOpenBefore = false;   // its double change was left open, however old both are
    timespec lastRun{};            // the moment changes count from; 0: never ran
    bool lastRunExact = false;     // known to the nanosecond, not only to the second
    int64_t resolution = 1;        // finest step of last-write times of both roots, ns
    bool mountRefused = false;     // a mount point below the roots is gone or another drive
    bool walkedByLastRun = false;  // a folder whose files the last run left in step
    Answer changedBelow = Answer::Unasked;  // anything below a one-sided folder changed or used
    Answer sameBytes = Answer::Unasked;     // both files hold the same bytes
};

enum class Act : uint8_t {
    Nothing,         // no action and no record: not a file of the pair, or another kind of run
    NoChange,        // nothing to carry over: the record keeps both sides as they are now
    Copy,            // from `from` to the other side
    Delete,          // `from`'s entry, through the deletion policy (delete or move aside)
    NeverDelete,     // taken as deleted on the other side, but the policy deletes nothing
    DoubleChange,    // changed on both sides: the pair's policy decides (resolveDoubleChange)
    Walk,            // a folder on both sides: its level is walked
    CreateAndWalk,   // a folder new on `from`: created on the other side and walked as new
    PassOver,        // cannot be judged: a failure, nothing done on its account
    Refuse,          // a drive below the roots is not the one the last run saw
    Skip,            // not part of the pair (a folder without subfolders, a pipe, a root)
    RemoveLeftover,  // an interrupted copy's temporary file
    CompareBytes,    // ask again with sameBytes
    LookBelow,       // ask again with changedBelow
};

enum class From : uint8_t { Source, Target };

// Why, as the log and the plan give it.
enum class Why : uint8_t {
    None,
    Unknown,              // an entry that cannot be looked at (PassOver)
    FileFacesFolder,      // a file and a folder of one name (PassOver)
    NoFile,               // a pipe, socket or device (Skip)
    NoSubfolders,         // a folder of a pair without subfolders (Skip)
    PairRoot,             // one of the pair's roots met inside the other (Skip)
    Placeholder,          // an NFS placeholder (Nothing)
    SameVersion,          // NoChange: one version on both sides
    Unchanged,            // NoChange: the side that counts did not change
    BothChangedByRecord,  // DoubleChange
    BothChangedByClock,   // DoubleChange
    ChangedBySource,      // by record, both present
    ChangedByTarget,
    ChangedSinceDeleted,  // by record, one side: changed although deleted on the other
    UsedSince,            // one side, accessed after the last run
    KeptNew,              // one side, kept: Undone says why
    DeletedOnOther,       // one side, unchanged, not used: deleted (or kept by the policy)
    NewerSource,          // by clock
    NewerTarget,
    MissingInTarget,  // one-way: the target lacks it
    SourceChanged,    // one-way or archive incremental
    TargetChanged,    // one-way sub-modes 1 and 2
    ArchiveAll,       // archive complete
    BothFolders,      // Walk
    NewFolder,        // CreateAndWalk
    FolderKept,       // CreateAndWalk: deleted on the other side, but used below since
    MountRefused,
};

struct Decision {
    Act act = Act::Nothing;
    From from = From::Source;  // the side copied from, deleted on, or new on
    Why why = Why::None;
    Undone kept = Undone::None;  // for KeptNew and FolderKept with an undone reason
};

// What the run does with one entry. Pure: no file system, no clock, no state.
Decision decide(const Facts& facts);

// What a double change's policy does, once asked (policy 0 is the user's answer, or 0 when
// the question was closed unanswered); order is the two versions' order in time, source
// against target (-1, 0, 1).
enum class Resolution : uint8_t { CopySource, CopyTarget, KeepBoth, LeaveOpen, NoOutcome };
Resolution resolveDoubleChange(int8_t policy, int order);

// Whether the file was written after the last run, as exactly as the last run's time is known.
bool afterLastRun(const Facts& facts, const timespec& time);
// The two versions' order in time at the roots' resolution: -1 source older, 1 newer.
int order(const Facts& facts);
// The same size and time on both sides, as exactly as both keep it.
bool sameVersion(const Facts& facts);
// The same size and times whole hours apart on a root that keeps local time (FAT): the same
// version seen from another time zone or across summer time, unless the bytes differ.
bool hoursApart(const Facts& facts);

// The text of a reason a one-sided file is kept, for the log.
const char* undoneText(Undone undone);

}  // namespace tandrel::decision
