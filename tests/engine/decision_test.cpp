/*
 * Checks the decision table behind `decide` in two ways: RapidCheck properties over random
 * `Facts`, and fixed situations with the decision each must reach. Both go through `decideWith`,
 * which plays the walk's part and answers the table's questions about bytes and folder content.
 * The generators in namespace rc supply the random states, and `showValue` prints the one that
 * failed. The rows from `situations()` serve twice: one test compares them with their expected
 * decisions, another renders them as the README's table and compares that with the file. A changed
 * row, reason name or wording therefore needs the README written anew as well.
 */
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/decision.h"
#include "engine/filestate.h"

namespace tandrel::decision {

// Printed by RapidCheck when a property fails.
void showValue(const Facts& f, std::ostream& os) {
    // Nanoseconds are printed without padding, so "1000.500" is 1000 seconds and 500 nanoseconds,
    // not half a second. The access time shows seconds alone, because the generator makes it with
    // zero nanoseconds.
    const auto side = [&](const char* name, const Side& s) {
        os << name << "{kind " << int(s.kind) << " stamp " << s.stamp << " size " << s.size
           << " write " << s.lastWrite.tv_sec << "." << s.lastWrite.tv_nsec << " access "
           << s.lastAccess.tv_sec << "} ";
    };
    // The casts to int matter: an int8_t would go to the stream as a character, so `art` 1 would
    // print as a control character instead of a digit.
    os << "art " << int(f.art) << " mode " << int(f.mode) << " subfolders " << f.subfolders
       << " deletion " << int(f.deletion) << " name " << int(f.name) << " ";
    side("source", f.source);
    side("target", f.target);
    os << "pairRoot " << f.pairRoot << " trusted " << f.recordsTrusted;
    // Left out when there is no record, so that an absent one can be told from record{0,0}, which
    // the generator can also produce.
    if (f.record) os << " record{" << f.record->source << "," << f.record->target << "}";
    os << " undone " << int(f.undone) << " leftOpen " << f.leftOpenBefore << " lastRun "
       << f.lastRun.tv_sec << (f.lastRunExact ? " exact" : "") << " resolution " << f.resolution
       << " mountRefused " << f.mountRefused << " walked " << f.walkedByLastRun << " below "
       << int(f.changedBelow) << " bytes " << int(f.sameBytes);
}

}  // namespace tandrel::decision

namespace rc {

using namespace tandrel::decision;

// The specializations have to stand in namespace rc and ahead of the properties that use them.
// `gen::set` with a member alone, as for `Facts::source`, finds its generator through them. The
// weights make half of the sides files, 4 of 8.
template <>
struct Arbitrary<Side> {
    static Gen<Side> arbitrary() {
        // Few values, so that equal stamps, sizes and times meet often.
        return gen::build<Side>(
            gen::set(&Side::kind, gen::weightedElement<Kind>({{1, Kind::Missing},
                                                              {4, Kind::File},
                                                              {1, Kind::Folder},
                                                              {1, Kind::Other},
                                                              {1, Kind::Unknown}})),
            gen::set(&Side::stamp, gen::inRange<uint64_t>(1, 5)),
            gen::set(&Side::size, gen::inRange<int64_t>(0, 3)),
            gen::set(&Side::lastWrite,
                     gen::map(gen::pair(gen::element<time_t>(0, 1000, 1001, 4600, 9000),
                                        gen::element<long>(0, 500)),
                              [](std::pair<time_t, long> t) {
                                  // The seconds are picked around the generated last runs of 0,
                                  // 1000 and 5000: 1001 lies one second after 1000, 4600 exactly
                                  // one hour after it, and 9000 after each last run. The 0 or 500
                                  // nanoseconds add differences smaller than a second.
                                  return timespec{t.first, t.second};
                              })),
            gen::set(&Side::lastAccess,
                     gen::map(gen::element<time_t>(0, 1000, 5000, 9000), [](time_t t) {
                         // An access at 9000 lies after each generated last run, one at 0 after
                         // none of them, so both used and unused files occur.
                         return timespec{t, 0};
                     })));
    }
};

template <>
struct Arbitrary<Record> {
    static Gen<Record> arbitrary() {
        // The upper bound is exclusive, so stamps run from 0 to 4. A side's own stamp starts at 1,
        // which leaves 0 in a record as a value no generated side matches.
        return gen::build<Record>(gen::set(&Record::source, gen::inRange<uint64_t>(0, 5)),
                                  gen::set(&Record::target, gen::inRange<uint64_t>(0, 5)));
    }
};

// The fields `sameBytes` and `changedBelow` are not generated: they keep their defaults until
// `decideWith` fills them in. A field added to `Facts` likewise stays at its default in all
// properties until it gets a line here.
template <>
struct Arbitrary<Facts> {
    static Gen<Facts> arbitrary() {
        // Weights keep the rare values from hiding the rest: `art` is 0 in 1 case of 11, and 12
        // names of 15 are plain, since a special name can settle the decision alone. The ranges
        // for `mode` and `deletion` exclude their upper bound, giving 0 to 6 and 0 to 4.
        return gen::build<Facts>(
            gen::set(&Facts::art, gen::weightedElement<int8_t>({{4, 1}, {3, 2}, {3, 3}, {1, 0}})),
            gen::set(&Facts::mode, gen::inRange<int8_t>(0, 7)), gen::set(&Facts::subfolders),
            gen::set(&Facts::deletion, gen::inRange<int8_t>(0, 5)),
            gen::set(&Facts::name, gen::weightedElement<NameKind>({{12, NameKind::Plain},
                                                                   {1, NameKind::CopyTemp},
                                                                   {1, NameKind::NfsPlaceholder},
                                                                   {1, NameKind::IniTemp}})),
            gen::set(&Facts::source), gen::set(&Facts::target),
            gen::set(&Facts::pairRoot, gen::weightedElement<bool>({{9, false}, {1, true}})),
            gen::set(&Facts::recordsTrusted),
            gen::set(&Facts::record,
                     gen::map(gen::pair(gen::arbitrary<bool>(), gen::arbitrary<Record>()),
                              [](std::pair<bool, Record> r) {
                                  // Half of the states get no record at all. This is drawn apart
                                  // from `recordsTrusted`, so trusted records without an entry for
                                  // the file come up too, as do entries in records that are not
                                  // trusted.
                                  return r.first ? std::optional<Record>(r.second) : std::nullopt;
                              })),
            gen::set(&Facts::undone, gen::weightedElement<Undone>({{6, Undone::None},
                                                                   {1, Undone::NoMemory},
                                                                   {1, Undone::DuringLastRun},
                                                                   {1, Undone::OtherDrive},
                                                                   {1, Undone::Failed},
                                                                   {1, Undone::LeftOpen}})),
            gen::set(&Facts::leftOpenBefore, gen::weightedElement<bool>({{5, false}, {1, true}})),
            gen::set(&Facts::lastRun, gen::map(gen::element<time_t>(0, 1000, 5000),
                                               [](time_t t) {
                                                   // With 0 the access and write times above 0 lie
                                                   // after the last run, which is how the first-run row
                                                   // below is set up too.
                                                   return timespec{t, 0};
                                               })),
            gen::set(&Facts::lastRunExact),
            gen::set(&Facts::resolution, gen::element<int64_t>(1, 2 * tandrel::kSecond)),
            gen::set(&Facts::mountRefused, gen::weightedElement<bool>({{5, false}, {1, true}})),
            gen::set(&Facts::walkedByLastRun));
    }
};

}  // namespace rc

namespace tandrel::decision {
namespace {

// Short names, for the rows' messages and the README's table.
const char* actName(Act a) {
    // There is no default case, so a compiler that checks switches over enums can point out an act
    // added without a name. The "?" after the switch covers a value outside the enum.
    switch (a) {
        case Act::Nothing:
            return "nothing";
        case Act::NoChange:
            return "no-change";
        case Act::Copy:
            return "copy";
        case Act::Delete:
            return "delete";
        case Act::NeverDelete:
            return "never-delete";
        case Act::DoubleChange:
            return "double-change";
        case Act::Walk:
            return "walk";
        case Act::CreateAndWalk:
            return "create-and-walk";
        case Act::PassOver:
            return "pass-over";
        case Act::Refuse:
            return "refuse";
        case Act::Skip:
            return "skip";
        case Act::RemoveLeftover:
            return "remove-leftover";
        case Act::CompareBytes:
            return "compare-bytes";
        case Act::LookBelow:
            return "look-below";
    }
    return "?";
}

// `describe` puts these words into the README's table, so changing one makes the README test fail
// until the file is written anew. The "-" for `None` appears in test messages only, since
// `describe` leaves that reason out.
const char* whyName(Why w) {
    switch (w) {
        case Why::None:
            return "-";
        case Why::Unknown:
            return "unknown";
        case Why::FileFacesFolder:
            return "file-faces-folder";
        case Why::NoFile:
            return "no-file";
        case Why::NoSubfolders:
            return "no-subfolders";
        case Why::PairRoot:
            return "pair-root";
        case Why::Placeholder:
            return "placeholder";
        case Why::SameVersion:
            return "same-version";
        case Why::Unchanged:
            return "unchanged";
        case Why::BothChangedByRecord:
            return "both-changed-by-record";
        case Why::BothChangedByClock:
            return "both-changed-by-clock";
        case Why::ChangedBySource:
            return "changed-in-source";
        case Why::ChangedByTarget:
            return "changed-in-target";
        case Why::ChangedSinceDeleted:
            return "changed-since-deleted";
        case Why::UsedSince:
            return "used-since";
        case Why::KeptNew:
            return "kept-new";
        case Why::DeletedOnOther:
            return "deleted-on-other";
        case Why::NewerSource:
            return "newer-source";
        case Why::NewerTarget:
            return "newer-target";
        case Why::MissingInTarget:
            return "missing-in-target";
        case Why::SourceChanged:
            return "source-changed";
        case Why::TargetChanged:
            return "target-changed";
        case Why::ArchiveAll:
            return "archive-all";
        case Why::BothFolders:
            return "both-folders";
        case Why::NewFolder:
            return "new-folder";
        case Why::FolderKept:
            return "folder-kept";
        case Why::MountRefused:
            return "mount-refused";
    }
    return "?";
}

// Only a regular file counts. A side that is a folder, of another kind or unknown is not present
// in this sense, so the properties that ask make no claim about it.
bool present(const Side& s) {
    return s.kind == Kind::File;
}

bool isFolder(const Side& s) {
    return s.kind == Kind::Folder;
}

// The decision as the walk reaches it: asking for the bytes or the folder's content until the
// table answers with an action.
Decision decideWith(Facts f, bool bytesSame, bool changedBelow) {
    // Three calls are enough for one question about the bytes, one about the folder's content and
    // the final action. Each answer is stored in the local copy of the facts, so the next call of
    // `decide` sees all answers given so far.
    for (int asked = 0; asked < 3; ++asked) {
        const Decision d = decide(f);
        if (d.act == Act::CompareBytes) {
            f.sameBytes = bytesSame ? Answer::Yes : Answer::No;
            continue;
        }
        if (d.act == Act::LookBelow) {
            f.changedBelow = changedBelow ? Answer::Yes : Answer::No;
            continue;
        }
        return d;
    }
    // Reached when the third call still asks. The failure is recorded with the running test and
    // does not end the function, so a default decision has to be returned.
    ADD_FAILURE() << "the table keeps asking";
    return {};
}

// For a copy, `from` is the side read, so the other side is the one written. This holds also when
// that other side has no file yet; callers to whom that matters check `present` first.
bool overwrites(const Decision& d, From side) {
    return d.act == Act::Copy && d.from != side;
}

// For a deletion `from` is the side that still holds the entry, unlike for a copy. `NeverDelete`
// counts as well: it is the same finding, that the entry was deleted on the other side, under a
// policy that keeps it.
bool removes(const Decision& d, From side) {
    return (d.act == Act::Delete || d.act == Act::NeverDelete) && d.from == side;
}

// The record has to be swapped along with the sides. With a record of {1, 2} and stamps 1 and 2,
// swapping the sides alone would make both look changed.
Facts mirrored(Facts f) {
    std::swap(f.source, f.target);
    if (f.record) std::swap(f.record->source, f.record->target);
    return f;
}

// Only the reasons that come in pairs for two-way runs are exchanged. `MissingInTarget`,
// `SourceChanged` and `TargetChanged` name a side too, but the rows below expect them with `art` 2
// or 3 only, while the symmetry property sets `art` to 1.
Why mirrored(Why why) {
    switch (why) {
        case Why::ChangedBySource:
            return Why::ChangedByTarget;
        case Why::ChangedByTarget:
            return Why::ChangedBySource;
        case Why::NewerSource:
            return Why::NewerTarget;
        case Why::NewerTarget:
            return Why::NewerSource;
        default:
            return why;
    }
}

From other(From side) {
    return side == From::Source ? From::Target : From::Source;
}

// Every state has one decision that is an action: the table never asks twice.
RC_GTEST_PROP(DecisionTable, EveryStateEndsInAnAction, (const Facts& f, bool bytes, bool below)) {
    // The work is done in `decideWith`: it returns a decision only if that is no question, and
    // records a failure when three calls bring none.
    const Decision d = decideWith(f, bytes, below);
    RC_ASSERT(d.act != Act::CompareBytes);
    RC_ASSERT(d.act != Act::LookBelow);
}

// A version that differs from its record is never deleted nor overwritten, except as the
// double change it is.
RC_GTEST_PROP(DecisionTable, AChangedVersionIsNeverLost, (Facts f, bool bytes, bool below)) {
    f.art = 1;
    // `RC_PRE` discards a state instead of failing it, and RapidCheck gives up on a property when
    // too many are discarded. About one state in four passes here, so a further condition is
    // better built into the facts than filtered for.
    RC_PRE(f.recordsTrusted && f.record.has_value());
    const Decision d = decideWith(f, bytes, below);
    // With a record of {1, 2} and a source stamped 3, the source may be neither the side written
    // by a copy nor the side of a deletion. `DoubleChange` passes both checks, since it is neither
    // of the two.
    if (present(f.source) && f.source.stamp != f.record->source) {
        RC_ASSERT(!overwrites(d, From::Source));
        RC_ASSERT(!removes(d, From::Source));
    }
    if (present(f.target) && f.target.stamp != f.record->target) {
        RC_ASSERT(!overwrites(d, From::Target));
        RC_ASSERT(!removes(d, From::Target));
    }
}

// Where the records are kept, a file without a record of being in step on both sides is
// never taken as deleted; nor is anything the last run left undone, or anything at all when
// the memory does not fit.
RC_GTEST_PROP(DecisionTable, AFileWithoutARecordIsNeverDeleted, (Facts f, bool bytes, bool below)) {
    // A 0 in either half means that the file was not recorded as in step on both sides. Record{1,
    // 0} is therefore treated like no record.
    const bool recorded = f.record && f.record->source != 0 && f.record->target != 0;
    RC_PRE((f.recordsTrusted && !recorded) || f.undone != Undone::None);
    // Folders are left out because their deletion rests on `walkedByLastRun` and on what lies
    // below them, not on a record of their own. `AFolderGoesOnlyAsTheRecordsLeftIt` covers them.
    RC_PRE(!isFolder(f.source) && !isFolder(f.target));
    const Decision d = decideWith(f, bytes, below);
    RC_ASSERT(d.act != Act::Delete);
    // Ruled out too, although it removes nothing: it would mean that the table had taken the file
    // as deleted on the other side.
    RC_ASSERT(d.act != Act::NeverDelete);
}

// Taken as deleted on the other side: a file or folder the records show unchanged on one side
// only, untouched since, and nothing undone; most random states are not, so this one is made.
Facts deletedOnTheOtherSide(Facts f, bool folder) {
    // Each assignment removes something that would lead to another decision, such as a special
    // name, a refused mount or an undone entry. `deletion` and the write time stay random, so
    // callers can vary the policy, and a write time after the last run must not outweigh the
    // matching record.
    f.art = 1;
    f.name = NameKind::Plain;
    f.pairRoot = false;
    f.subfolders = true;
    f.mountRefused = false;
    f.undone = Undone::None;
    f.recordsTrusted = true;
    f.walkedByLastRun = true;
    f.target.kind = Kind::Missing;
    f.source.kind = folder ? Kind::Folder : Kind::File;
    // An access at the very moment of the last run does not count as use since then. A later one
    // would turn the deletion into a copy with the reason `UsedSince`.
    f.source.lastAccess = f.lastRun;
    // The source half equals the current stamp, so the source is unchanged by its record. The 7
    // belongs to the missing target; it has to be nonzero for the file to count as recorded on
    // both sides.
    f.record = Record{f.source.stamp, 7};
    return f;
}

// A folder goes only where the records show the last run left it, with nothing changed below.
RC_GTEST_PROP(DecisionTable, AFolderGoesOnlyAsTheRecordsLeftIt,
              (Facts f, bool bytes, bool below, bool made)) {
    // Half of the cases are made to order, because purely random facts would seldom reach a
    // folder's deletion and the checks below would have little to test.
    if (made) f = deletedOnTheOtherSide(f, true);
    const Decision d = decideWith(f, bytes, below);
    // A change below outweighs the deletion: the folder is created again on the side that lacks
    // it, and then walked.
    if (made && below) RC_ASSERT(d.act == Act::CreateAndWalk);
    if (d.act != Act::Delete && d.act != Act::NeverDelete) return;
    // `from` names the side holding what is to go. If that is a file, this property has nothing to
    // say about it.
    if (!isFolder(d.from == From::Source ? f.source : f.target)) return;
    RC_ASSERT(f.art == 1);
    // The last run's walk is demanded only where the records are trusted; without them the table
    // may conclude a deletion in another way.
    RC_ASSERT(!f.recordsTrusted || f.walkedByLastRun);
    RC_ASSERT(!below);
    RC_ASSERT(f.undone == Undone::None);
    RC_ASSERT(!f.mountRefused);
}

RC_GTEST_PROP(DecisionTable, NeverDeleteRemovesNothing,
              (Facts f, bool bytes, bool below, bool made, bool folder)) {
    if (made) f = deletedOnTheOtherSide(f, folder);
    const Act act = decideWith(f, bytes, below).act;
    // Policies 1 and 3 make the entry go, as do the rows for deletion and for moving aside. For
    // the other generated values, 0, 2 and 4, a made case has to end in `NeverDelete`.
    const bool removes = f.deletion == 1 || f.deletion == 3;
    // This holds for random and made states alike. The stricter check after it applies to made
    // ones and excepts a folder with changes below, which is kept; for a file `below` plays no
    // part.
    if (!removes) RC_ASSERT(act != Act::Delete);
    // Where the policy removes, what was deleted on the other side goes.
    if (made && !(folder && below)) RC_ASSERT(act == (removes ? Act::Delete : Act::NeverDelete));
}

RC_GTEST_PROP(DecisionTable, NothingBelowARefusedMountIsTouched,
              (Facts f, bool bytes, bool below)) {
    f.mountRefused = true;
    // Fixed because the name can decide by itself: a `CopyTemp` ends in `RemoveLeftover`, whatever
    // the mount says.
    f.name = NameKind::Plain;
    RC_PRE(isFolder(f.source) || isFolder(f.target));
    const Act act = decideWith(f, bytes, below).act;
    RC_ASSERT(act != Act::Walk);
    RC_ASSERT(act != Act::CreateAndWalk);
    RC_ASSERT(act != Act::Delete);
    RC_ASSERT(act != Act::NeverDelete);
}

RC_GTEST_PROP(DecisionTable, WithoutSubfoldersAFolderIsNoEntry, (Facts f, bool bytes, bool below)) {
    f.subfolders = false;
    // Unknown sides are excluded because being passed over comes before the rule on subfolders, as
    // `AnUnknownSideIsPassedOver` demands.
    RC_PRE(f.name == NameKind::Plain && f.source.kind != Kind::Unknown &&
           f.target.kind != Kind::Unknown);
    RC_PRE(isFolder(f.source) || isFolder(f.target));
    const Decision d = decideWith(f, bytes, below);
    RC_ASSERT(d.act == Act::Skip);
    // `pairRoot` stays random here, so either reason may come back, while the act is the same for
    // both.
    RC_ASSERT(d.why == Why::NoSubfolders || d.why == Why::PairRoot);
}

// What cannot be looked at is passed over as a failure, and nothing is done on its account.
RC_GTEST_PROP(DecisionTable, AnUnknownSideIsPassedOver, (Facts f, bool bytes, bool below)) {
    RC_PRE(f.name == NameKind::Plain);
    // Everything else stays random, including the kind of run, a refused mount and subfolders
    // switched off. The unknown side has to outrank them all.
    RC_PRE(f.source.kind == Kind::Unknown || f.target.kind == Kind::Unknown);
    const Decision d = decideWith(f, bytes, below);
    RC_ASSERT(d.act == Act::PassOver);
    RC_ASSERT(d.why == Why::Unknown);
}

// After a run that left a file in step (and recorded it), the next run finds nothing to do.
RC_GTEST_PROP(DecisionTable, AConvergedFileIsLeftAlone, (Facts f, bool bytes, bool below)) {
    // An archive with a mode other than 0 is left out because it copies unchanged files as well;
    // the row "archive complete" shows this.
    RC_PRE(f.name == NameKind::Plain && f.art >= 1 && f.art <= 3 && !(f.art == 3 && f.mode != 0));
    f.pairRoot = false;
    f.source.kind = Kind::File;
    f.target = f.source;
    // Each side has a stamp of its own, so files in step need not have equal ones. What puts them
    // in step is the record, which takes both stamps as they are now. With 2 and 4 the record is
    // {2, 4}, and neither side counts as changed.
    f.target.stamp = *rc::gen::inRange<uint64_t>(1, 5);
    f.record = Record{f.source.stamp, f.target.stamp};
    f.recordsTrusted = true;
    RC_ASSERT(decideWith(f, bytes, below).act == Act::NoChange);
}

RC_GTEST_PROP(DecisionTable, OneWayAndArchiveNeverChangeTheSource,
              (Facts f, bool bytes, bool below)) {
    RC_PRE(f.art == 2 || f.art == 3);
    const Decision d = decideWith(f, bytes, below);
    // For a copy this amounts to demanding that `from` is the source, the only direction these
    // runs may take.
    RC_ASSERT(!overwrites(d, From::Source));
    RC_ASSERT(!removes(d, From::Source));
    // A file found only in the target is not removed either, and is not even reported as deleted
    // on the other side.
    RC_ASSERT(!removes(d, From::Target));
    RC_ASSERT(d.act != Act::DoubleChange);
    if (d.act == Act::CreateAndWalk) RC_ASSERT(d.from == From::Source);
}

// Two-way runs know no direction: swapping the sides mirrors the decision.
RC_GTEST_PROP(DecisionTable, TwoWayIsSymmetric, (Facts f, bool bytes, bool below)) {
    f.art = 1;
    // Two unknown sides, or two of kind `Other`, look the same by kind after the swap. A side
    // chosen by kind would then stay the same instead of being mirrored, and the check on `from`
    // could not hold.
    RC_PRE(!(f.source.kind == f.target.kind &&
             (f.source.kind == Kind::Unknown || f.source.kind == Kind::Other)));
    const Decision d = decideWith(f, bytes, below);
    const Decision m = decideWith(mirrored(f), bytes, below);
    RC_ASSERT(m.act == d.act);
    RC_ASSERT(m.why == mirrored(d.why));
    RC_ASSERT(m.kept == d.kept);
    // `from` is compared only for acts where the side carries meaning. For a double change, a walk
    // or no change there is no such side, and the rows expect `From::Source` there by convention.
    if (d.act == Act::Copy || d.act == Act::Delete || d.act == Act::NeverDelete ||
        d.act == Act::CreateAndWalk || d.act == Act::PassOver)
        RC_ASSERT(m.from == other(d.from));
}

RC_GTEST_PROP(DecisionTable, DoubleChangePoliciesMirror, (int8_t policy, int order)) {
    // Reduced to its sign first, so that `-order` below cannot overflow, as it would for the
    // smallest int.
    order = order > 0 ? 1 : order < 0 ? -1 : 0;
    // Policies 2 and 3 each favour a fixed side, so they change places. Policy 2 with order -1
    // gives `CopySource`; mirrored, this is policy 3 with order 1, which gives `CopyTarget`. The
    // other policies stay, and for them the negated order does the mirroring.
    const int8_t swapped = policy == 2 ? 3 : policy == 3 ? 2 : policy;
    const Resolution r = resolveDoubleChange(policy, order);
    const Resolution m = resolveDoubleChange(swapped, -order);
    const auto mirror = [](Resolution x) {
        return x == Resolution::CopySource   ? Resolution::CopyTarget
               : x == Resolution::CopyTarget ? Resolution::CopySource
                                             : x;
    };
    RC_ASSERT(m == mirror(r));
}

// One-way sub-modes: 0 carries the source's changes, 1 the target's, 2 both; the records tell
// "changed" where they know the file, the clock where they do not.
RC_GTEST_PROP(DecisionTable, OneWayModesCountTheirSides, (Facts f, bool bytes)) {
    f.art = 2;
    f.name = NameKind::Plain;
    f.pairRoot = false;
    // Drawn inside the property, because the generator's modes reach 6 and a precondition on 0 to
    // 2 would discard more than half of the states.
    f.mode = *rc::gen::inRange<int8_t>(0, 3);
    f.source.kind = Kind::File;
    RC_PRE(f.target.kind == Kind::File || f.target.kind == Kind::Missing);
    const Decision d = decideWith(f, bytes, false);
    const bool sourceCounts = f.mode != 1;
    const bool targetCounts = f.mode != 0;
    if (f.target.kind == Kind::Missing) {
        // A file the target lacks counts as a change of the source, whatever its record or clock
        // says. It is copied in modes 0 and 2 and left alone in mode 1.
        RC_ASSERT((d.act == Act::Copy) == sourceCounts);
        return;
    }
    const bool recorded = f.recordsTrusted && f.record;
    const bool inStep =
        recorded && f.source.stamp == f.record->source && f.target.stamp == f.record->target;
    // There are three ways to have nothing to do: both stamps match the record; without a usable
    // record, the sides pass as one version; or they pass as one version or as hours apart, and
    // the bytes are equal. With a record that no longer matches, equal metadata is not enough, and
    // the bytes decide.
    if (inStep || (sameVersion(f) && !recorded) || ((sameVersion(f) || hoursApart(f)) && bytes)) {
        RC_ASSERT(d.act == Act::NoChange);
        return;
    }
    // The clock gives the first answer and trusted records correct it. Without an entry the source
    // counts as changed, while the target keeps the clock's answer. Example: record {1, 2}, stamps
    // 3 and 2, mode 1. The source changed but does not count, the target counts but did not
    // change, so nothing is copied.
    bool sChanged = afterLastRun(f, f.source.lastWrite);
    bool tChanged = afterLastRun(f, f.target.lastWrite);
    if (f.recordsTrusted) {
        sChanged = !recorded || f.source.stamp != f.record->source;
        if (recorded) tChanged = f.target.stamp != f.record->target;
    }
    RC_ASSERT((d.act == Act::Copy) == ((sChanged && sourceCounts) || (tChanged && targetCounts)));
    // Even when the change was made in the target, the source's version goes over it.
    if (d.act == Act::Copy) RC_ASSERT(d.from == From::Source);
}

// The situations of the rules, one row each, with the decision each must reach.
struct Row {
    const char* name;
    Facts facts;
    Act act;
    // The Situations test does not check this for `NoChange` and `Nothing`, where the value is a
    // mere filler.
    From from;
    Why why;
};

// The default access time 0 lies before the usual last run, so a file counts as unused since then
// unless a row gives a later time.
Side file(uint64_t stamp, time_t write, time_t access = 0, int64_t size = 1) {
    Side s;
    s.kind = Kind::File;
    s.stamp = stamp;
    s.size = size;
    s.lastWrite = {write, 0};
    s.lastAccess = {access, 0};
    return s;
}

Side folder() {
    Side s;
    s.kind = Kind::Folder;
    return s;
}

// Trust follows the presence of a record. A row about kept records with no entry for the file has
// to set `recordsTrusted` itself. The last run at 5000 divides the rows' times: 100 is before it,
// 6000 and later are after it.
Facts twoWay(Side source, Side target, std::optional<Record> record = {}, time_t lastRun = 5000) {
    Facts f;
    f.art = 1;
    f.source = source;
    f.target = target;
    f.record = record;
    f.recordsTrusted = record.has_value();
    f.lastRun = {lastRun, 0};
    f.lastRunExact = true;
    return f;
}

// The parameter is a plain function pointer, so only lambdas without captures fit. The facts are
// taken by value, which leaves the caller's untouched.
Facts with(Facts f, void (*change)(Facts&)) {
    change(f);
    return f;
}

std::vector<Row> situations() {
    // A default `Side` serves as the missing one. In rows with Record{1, 2}, stamp 1 in the source
    // and 2 in the target mean unchanged. So `file(3, 6000)` facing `file(2, 100)` is a change of
    // the source alone and gives a copy from there. The order of the rows is also the order of the
    // README's table.
    const Side none;
    return {
        {"one version on both sides", twoWay(file(1, 100), file(2, 100)), Act::NoChange,
         From::Source, Why::SameVersion},
        {"by record: only the source changed", twoWay(file(3, 6000), file(2, 100), Record{1, 2}),
         Act::Copy, From::Source, Why::ChangedBySource},
        {"by record: only the target changed, though the source's clock is newer",
         twoWay(file(1, 9000), file(3, 6000), Record{1, 2}), Act::Copy, From::Target,
         Why::ChangedByTarget},
        {"by record: both changed", twoWay(file(3, 6000), file(4, 7000), Record{1, 2}),
         Act::DoubleChange, From::Source, Why::BothChangedByRecord},
        {"by record: both saved within one tick of the clock, other bytes",
         twoWay(file(3, 6000), file(4, 6000), Record{1, 2}), Act::DoubleChange, From::Source,
         Why::BothChangedByRecord},
        {"by record: a target dated 2050 and unchanged does not beat the source's edit",
         twoWay(file(3, 6000), file(2, 2524608000), Record{1, 2}), Act::Copy, From::Source,
         Why::ChangedBySource},
        {"by record: unchanged, deleted on the other side",
         twoWay(file(1, 100), none, Record{1, 2}), Act::Delete, From::Source, Why::DeletedOnOther},
        {"by record: deleted on the other side, but used since",
         twoWay(file(1, 100, 6000), none, Record{1, 2}), Act::Copy, From::Source, Why::UsedSince},
        {"by record: deleted on the other side, but changed since",
         twoWay(none, file(3, 6000), Record{1, 2}), Act::Copy, From::Target,
         Why::ChangedSinceDeleted},
        {"by record: deleted, but the last run failed there",
         with(twoWay(file(1, 100), none, Record{1, 2}),
              [](Facts& f) { f.undone = Undone::Failed; }),
         Act::Copy, From::Source, Why::KeptNew},
        {"by record: deleted, policy never",
         with(twoWay(file(1, 100), none, Record{1, 2}), [](Facts& f) { f.deletion = 2; }),
         Act::NeverDelete, From::Source, Why::DeletedOnOther},
        {"by record: deleted, policy move aside",
         with(twoWay(file(1, 100), none, Record{1, 2}), [](Facts& f) { f.deletion = 3; }),
         Act::Delete, From::Source, Why::DeletedOnOther},
        {"records kept, but none of this file: new, copied",
         with(twoWay(file(1, 100), none), [](Facts& f) { f.recordsTrusted = true; }), Act::Copy,
         From::Source, Why::KeptNew},
        {"a memory without records: a one-sided file untouched since counts as deleted",
         twoWay(none, file(1, 100)), Act::Delete, From::Target, Why::DeletedOnOther},
        {"the same, made while the last run went on",
         with(twoWay(none, file(1, 100)), [](Facts& f) { f.undone = Undone::DuringLastRun; }),
         Act::Copy, From::Target, Why::KeptNew},
        {"no fitting memory: nothing is deleted",
         with(twoWay(none, file(1, 100)), [](Facts& f) { f.undone = Undone::NoMemory; }), Act::Copy,
         From::Target, Why::KeptNew},
        {"first run: everything one-sided is copied", twoWay(file(1, 100, 100), none, {}, 0),
         Act::Copy, From::Source, Why::UsedSince},
        {"by clock: both written since the last run", twoWay(file(1, 6000), file(2, 7000)),
         Act::DoubleChange, From::Source, Why::BothChangedByClock},
        {"by clock: the newer goes over", twoWay(file(1, 6000), file(2, 100)), Act::Copy,
         From::Source, Why::NewerSource},
        {"by clock: equal times, other sizes", twoWay(file(1, 100, 0, 1), file(2, 100, 0, 2)),
         Act::DoubleChange, From::Source, Why::BothChangedByClock},
        {"by clock: left open by the last run",
         with(twoWay(file(1, 100), file(2, 200)), [](Facts& f) { f.leftOpenBefore = true; }),
         Act::DoubleChange, From::Source, Why::BothChangedByClock},
        {"a file facing a folder", twoWay(file(1, 100), folder()), Act::PassOver, From::Target,
         Why::FileFacesFolder},
        {"folders on both sides", twoWay(folder(), folder()), Act::Walk, From::Source,
         Why::BothFolders},
        {"a folder on one side, never walked",
         with(twoWay(folder(), none), [](Facts& f) { f.recordsTrusted = true; }),
         Act::CreateAndWalk, From::Source, Why::NewFolder},
        {"a folder the last run walked, deleted on the other side",
         with(twoWay(none, folder()),
              [](Facts& f) {
                  f.recordsTrusted = true;
                  f.walkedByLastRun = true;
                  f.changedBelow = Answer::No;
              }),
         Act::Delete, From::Target, Why::DeletedOnOther},
        {"the same, with a file below changed since",
         with(twoWay(none, folder()),
              [](Facts& f) {
                  f.recordsTrusted = true;
                  f.walkedByLastRun = true;
                  // Set in advance because both users of the rows call `decideWith` with
                  // `changedBelow` false. If the table had to ask, it would be told No, and this
                  // row would turn into a deletion.
                  f.changedBelow = Answer::Yes;
              }),
         Act::CreateAndWalk, From::Target, Why::FolderKept},
        {"the same, policy never: the folder stays, nothing is copied back",
         with(twoWay(none, folder()),
              [](Facts& f) {
                  f.recordsTrusted = true;
                  f.walkedByLastRun = true;
                  f.changedBelow = Answer::No;
                  // The folder still counts as deleted on the other side, and the policy alone
                  // turns `Delete` into `NeverDelete`. It is not created again, unlike in the row
                  // before.
                  f.deletion = 2;
              }),
         Act::NeverDelete, From::Target, Why::DeletedOnOther},
        {"a mount point gone",
         with(twoWay(folder(), none), [](Facts& f) { f.mountRefused = true; }), Act::Refuse,
         From::Source, Why::MountRefused},
        {"subfolders off: a folder is no entry, in two-way",
         with(twoWay(folder(), none), [](Facts& f) { f.subfolders = false; }), Act::Skip,
         From::Source, Why::NoSubfolders},
        {"subfolders off: in an archive",
         with(twoWay(folder(), none),
              [](Facts& f) {
                  f.subfolders = false;
                  f.art = 3;
                  f.mode = 1;
              }),
         Act::Skip, From::Source, Why::NoSubfolders},
        {"a pipe", twoWay(Side{Kind::Other}, none), Act::Skip, From::Source, Why::NoFile},
        {"an unreadable target", twoWay(file(1, 100), Side{Kind::Unknown}), Act::PassOver,
         From::Target, Why::Unknown},
        {"a copy's leftover",
         with(twoWay(file(1, 100), none), [](Facts& f) { f.name = NameKind::CopyTemp; }),
         Act::RemoveLeftover, From::Source, Why::None},
        {"one-way mode 1: the source changed by its record, the target not",
         with(twoWay(file(3, 6000), file(2, 100), Record{1, 2}),
              [](Facts& f) {
                  f.art = 2;
                  // Mode 1 counts the target's changes only. The source's stamp 3 differs from its
                  // recorded 1, but the target still has its recorded 2, so nothing is copied.
                  f.mode = 1;
              }),
         Act::NoChange, From::Source, Why::Unchanged},
        {"one-way mode 1: the source changed by its clock, no records",
         with(twoWay(file(3, 6000), file(2, 100)),
              [](Facts& f) {
                  f.art = 2;
                  // The same outcome by the clock: the source was written at 6000, after the last
                  // run at 5000, and the target at 100, before it.
                  f.mode = 1;
              }),
         Act::NoChange, From::Source, Why::Unchanged},
        {"one-way mode 1: the target changed",
         with(twoWay(file(1, 100), file(3, 6000), Record{1, 2}),
              [](Facts& f) {
                  f.art = 2;
                  // The target's stamp 3 differs from its recorded 2, so this change counts, and
                  // the unchanged source is copied over it.
                  f.mode = 1;
              }),
         Act::Copy, From::Source, Why::TargetChanged},
        {"one-way mode 1: the target lacks it",
         with(twoWay(file(1, 100), none),
              [](Facts& f) {
                  f.art = 2;
                  f.mode = 1;
              }),
         Act::NoChange, From::Source, Why::Unchanged},
        {"one-way mode 0: the target lacks it",
         with(twoWay(file(1, 100), none), [](Facts& f) { f.art = 2; }), Act::Copy, From::Source,
         Why::MissingInTarget},
        {"one-way mode 0: only the target changed",
         with(twoWay(file(1, 100), file(3, 6000), Record{1, 2}), [](Facts& f) { f.art = 2; }),
         Act::NoChange, From::Source, Why::Unchanged},
        {"archive incremental: unchanged by its record",
         with(twoWay(file(1, 9000), none, Record{1, 0}), [](Facts& f) { f.art = 3; }),
         Act::NoChange, From::Source, Why::Unchanged},
        {"archive incremental: not archived before",
         with(twoWay(file(1, 100), none),
              [](Facts& f) {
                  f.art = 3;
                  // Trusted records without an entry mean that the file was not archived yet. It
                  // is copied although its write time, 100, lies before the last run.
                  f.recordsTrusted = true;
              }),
         Act::Copy, From::Source, Why::SourceChanged},
        {"archive complete",
         with(twoWay(file(1, 100), none, Record{1, 0}),
              [](Facts& f) {
                  f.art = 3;
                  // The record matches the source's stamp, so an incremental run would leave the
                  // file alone. Mode 1 copies it all the same.
                  f.mode = 1;
              }),
         Act::Copy, From::Source, Why::ArchiveAll},
        {"another kind of run", with(twoWay(file(1, 100), none), [](Facts& f) { f.art = 4; }),
         Act::Nothing, From::Source, Why::None},
    };
}

TEST(DecisionTable, Situations) {
    for (const Row& row : situations()) {
        // Bytes that differ and nothing changed below are the fixed answers for all rows. The
        // README test passes the same two, so both tests look at the same decisions.
        const Decision d = decideWith(row.facts, false, false);
        // One operand is made a `std::string` so that the text is compared; two `const char*`
        // would be compared by address.
        EXPECT_EQ(actName(d.act), std::string(actName(row.act))) << row.name;
        EXPECT_EQ(whyName(d.why), std::string(whyName(row.why))) << row.name;
        if (d.act != Act::NoChange && d.act != Act::Nothing)
            EXPECT_EQ(d.from, row.from) << row.name;
    }
}

std::string kindOf(const Facts& f) {
    std::string kind;
    switch (f.art) {
        case 1:
            kind = "two-way";
            break;
        case 2:
            // `std::to_string` takes the int8_t as an int, so mode 1 becomes "sub-mode 1" and not
            // a control character.
            kind = "one-way, sub-mode " + std::to_string(f.mode);
            break;
        case 3:
            kind = f.mode == 0 ? "archive, incremental" : "archive, complete";
            break;
        default:
            kind = "kind " + std::to_string(f.art);
            break;
    }
    // Only departures from the usual settings are mentioned. A two-way row with deletion policy 2
    // reads "two-way, Loeschen=2", while one with policy 1 reads just "two-way".
    if (!f.subfolders) kind += ", no subfolders";
    if (f.deletion != 1) kind += ", Loeschen=" + std::to_string(f.deletion);
    return kind;
}

std::string describe(const Decision& d) {
    // Whether this is the origin or the place depends on the act: a copy from the source writes
    // the target, while a deletion from the source takes place in the source.
    const bool source = d.from == From::Source;
    std::string text;
    switch (d.act) {
        case Act::Nothing:
            text = "nothing";
            break;
        case Act::NoChange:
            text = "nothing to carry over";
            break;
        case Act::Copy:
            text = source ? "copy source → target" : "copy target → source";
            break;
        case Act::Delete:
            text = source ? "delete in source" : "delete in target";
            break;
        case Act::NeverDelete:
            text = source ? "leave in source" : "leave in target";
            break;
        case Act::DoubleChange:
            text = "double change, the pair's policy decides";
            break;
        case Act::Walk:
            text = "walk both";
            break;
        case Act::CreateAndWalk:
            text = source ? "create in target, walk as new" : "create in source, walk as new";
            break;
        case Act::PassOver:
            text = "pass over (a failure)";
            break;
        case Act::Refuse:
            text = "refuse (a failure)";
            break;
        case Act::Skip:
            text = "skip";
            break;
        case Act::RemoveLeftover:
            text = "remove the leftover";
            break;
        // This case and the next keep the switch complete. `decideWith` answers both questions
        // itself and does not hand them on.
        case Act::CompareBytes:
            text = "compare the bytes";
            break;
        case Act::LookBelow:
            text = "look below";
            break;
    }
    // Reason and kept state are added only when set. A deletion in the source comes out as "delete
    // in source (deleted-on-other)".
    if (d.why != Why::None) text += std::string(" (") + whyName(d.why) + ")";
    if (d.kept != Undone::None) text += std::string(": ") + undoneText(d.kept);
    return text;
}

// The README shows the situations above with the decision the table makes for each.
TEST(DecisionTable, TheReadmeShowsTheTable) {
    std::string table = "| Pair | Situation | Decision |\n|---|---|---|\n";
    for (const Row& row : situations())
        table += "| " + kindOf(row.facts) + " | " + row.name + " | " +
                 describe(decideWith(row.facts, false, false)) + " |\n";
    const std::string path = std::string(TANDREL_SOURCE_DIR) + "/README.md";
    // The newline belongs to the marker, so the text cut out below starts with the table's first
    // line. The end marker has none before it, because the table's last row brings its own.
    const std::string begin = "<!-- decision table begin -->\n";
    const std::string end = "<!-- decision table end -->";
    // Binary mode keeps line ends as they are in the file, so that the comparison and a later
    // rewrite work on the exact bytes.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as the
    // declaration of a function.
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t from = readme.find(begin);
    const size_t to = readme.find(end);
    // Both markers must be found before the positions are used for arithmetic. These assertions
    // end the test at once. A README that could not be opened reads as empty and stops here as
    // well.
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The start skips the begin marker, and the length leaves it out again. With the 30-character
    // marker at 100 and the end marker at 500, the text starts at 130 and is 370 characters long.
    // This relies on the end marker coming second.
    const std::string shown = readme.substr(from + begin.size(), to - from - begin.size());
    // Only the presence of the variable matters, not its value. A README that already agrees is
    // not written, so its modification time stays.
    if (std::getenv("TANDREL_WRITE_README") && shown != table) {
        readme.replace(from + begin.size(), to - from - begin.size(), table);
        // The temporary stream empties the file on opening and closes it at the end of the
        // statement. The whole text, including what surrounds the markers, is therefore written
        // back.
        std::ofstream(path, std::ios::binary) << readme;
        return;
    }
    EXPECT_EQ(shown, table) << "README.md differs from the table; TANDREL_WRITE_README=1 "
                               "on this test writes it anew";
}

TEST(DecisionTable, DoubleChangePolicies) {
    // Policy 1 follows the order: 1 copies the source, -1 the target, and 0 leaves the pair open.
    // Policies 2 and 3 are tested with the order that policy 1 would decide the other way, which
    // shows that they ignore it. Numbers outside 1 to 5, here 0 and 7, have no outcome.
    const struct {
        int8_t policy;
        int order;
        Resolution expected;
    } rows[] = {
        {1, 1, Resolution::CopySource}, {1, -1, Resolution::CopyTarget},
        {1, 0, Resolution::LeaveOpen},  {2, -1, Resolution::CopySource},
        {3, 1, Resolution::CopyTarget}, {4, 0, Resolution::KeepBoth},
        {5, 1, Resolution::LeaveOpen},  {0, 1, Resolution::NoOutcome},
        {7, 1, Resolution::NoOutcome},
    };
    for (const auto& row : rows)
        EXPECT_EQ(resolveDoubleChange(row.policy, row.order), row.expected)
            << int(row.policy) << " " << row.order;
}

}  // namespace
}  // namespace tandrel::decision
