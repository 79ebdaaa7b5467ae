#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/copyorders.h"
#include "engine/decision.h"
#include "engine/filestate.h"
#include "engine/plan.h"
#include "engine/progress.h"
#include "engine/progressdisplay.h"
#include "engine/runmemory.h"
#include "engine/textwidth.h"
#include "support/clock.h"
#include "support/datetime.h"
#include "support/dialogs.h"
#include "support/filecopy.h"
#include "support/fileio.h"
#include "support/folderlister.h"
#include "support/folderlisting.h"
#include "support/logwriter.h"
#include "support/mainthread.h"
#include "support/rootedfolders.h"
#include "support/stoprequest.h"

namespace tandrel {

// The engine's version text, shown in the About box.
std::string version2();

// Starts a run's body on a thread of its own; throws std::system_error as std::thread does
// when no thread can be made.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// The moments where a run changes what it looked at before: a copy about to read its origin,
// a large copy about to write its next step, one about to take its destination's name, a
// file about to be deleted, a folder about to have its entries removed.
enum class RunMoment { Copy, CopyStep, Place, Delete, FolderRemoval };

// What a run does when another run of its pair, in this program or another, holds the pair:
// wait for its end where someone can stop the wait, refuse at once where nobody can.
enum class WhenPairBusy { Wait, Refuse };

// What a run needs from outside; everything here outlives the run.
//
// Threads: the run calls log, dialogs, clock, textWidth and display on its own thread.
// A question (dialogs) blocks only the asking run until it is answered; the GUI answers it
// without a nested event loop on its own thread. The progress display never waits for the
// GUI thread: it only hands the run's progress state over. mainThread receives the run's end
// notification (post).
struct RunContext {
    LogWriter& log;
    Dialogs& dialogs;
    const Clock& clock;
    const TextWidth& textWidth;
    MainThread& mainThread;
    ProgressDisplay* display = nullptr;  // none: the run shows no window
    PlanSink* plan = nullptr;            // set: every run is a dry run that changes nothing
    // Called after the walk has listed and judged a level; lets tests change a folder behind
    // the walk's back.
    std::function<void(const std::string& Unterverz)> levelWalked;
    // Empty: std::thread. Lets tests make a thread fail to start.
    ThreadStarter startThread;
    // Called at each such moment with the path about to change; lets tests change the file
    // system between the look and the change.
    std::function<void(RunMoment moment, const std::string& path)> beforeChange;
    WhenPairBusy whenPairBusy = WhenPairBusy::Wait;
};

// The values a run is created with: the pair's, and the run settings.
struct VergleicheParams {
    std::string VonVerz;
    std::string NachVerz;
    std::string LoeVerz;   // backup folder of the deletion policy "move"
    int8_t Wahl = 1;       // kind: 1 two-way, 2 one-way, 3 archive
    int8_t W2 = 0;         // policy (low 3 bits), +8 warnings off, +16 error boxes off
    int8_t LoeArt = 1;     // deletion policy
    TDateTime Letzte = 0;  // the pair's last completed run; 0 never
    int32_t Anz = 0;       // entries counted by the last complete run
    bool AnzArt = true;    // Anz is a count of entries
    bool uv = true;        // subfolders take part
    bool sn = false;       // fast mode
    // Holds the settings, the memories and the log, so no root may be it; empty: not checked.
    std::string programFolder{};
};

// Verschwunden: the origin was gone when the copy opened it (removed since it was listed).
// ZielGeaendert: the destination changed since the file check looked at it; left as it is.
enum class KopieErgebnis { Kopiert, Abgelehnt, Uebersprungen, Fehler, Verschwunden, ZielGeaendert };

// One sync run of one pair, on a thread of its own. Created on the main thread, started once
// its end notification is attached; after the notification has run on the main thread the
// run frees itself.
//
// Threads: Create, setOnTerminate, Start, waitForEnd and finishNow are called on the main
// thread only; Terminate from any thread. The end notification runs once, on the main
// thread: from the call the run posts when its body has ended, or from finishNow, whichever
// comes first; the other then does nothing, so a posted call may outlive the run.
class Vergleiche {
public:
    using EndNotification = std::function<void(Vergleiche&)>;

    static Vergleiche* Create(const RunContext& context, const VergleicheParams& params);
    Vergleiche(const Vergleiche&) = delete;
    Vergleiche& operator=(const Vergleiche&) = delete;

    void setOnTerminate(EndNotification notification) { OnTerminate_ = std::move(notification); }
    // False when no thread could be made: the run is freed at once and its end notification
    // never runs. The text says why.
    bool Start(std::string& failure);
    // Waits until the body has ended or the deadline has passed; true when it has ended.
    bool waitForEnd(std::chrono::steady_clock::time_point deadline);
    // After waitForEnd returned true: runs the end notification now and frees the run.
    void finishNow();
    // The termination request: the run stops wherever it is, as it does when cancelled.
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    // The pair's memory of its last completed run: read before the walk, replaced at the end
    // of a run that completes. Without one, a pair that has run before deletes nothing. Its
    // lock (runLockFile) lets one run of the pair at a time read and replace it; a run without
    // a memory takes no lock.
    void setMemory(const std::string& file, const std::string& key);

    // Results, set when the body ends; read by the end notification.
    bool Abbrecher = false;
    int64_t FileSumme = 0;
    RunCounts Ergebnis;
    TDateTime Ende = 0;  // the pair's new last-run time, when the run completed
    bool Probelauf() const { return ctx_.plan != nullptr; }

    int32_t AktThread() const { return AktThread_; }
    int8_t Art() const { return Art_; }
    int8_t Doppelt() const { return Doppelt_; }
    bool WarnungZeigen() const { return WarnungZeigen_; }
    bool FehlerZeigen() const { return FehlerZeigen_; }
    const std::string& VonDir() const { return VonDir_; }
    const std::string& NachDir() const { return NachDir_; }
    const std::string& LVerz() const { return LVerz_; }

    // The age of one side of an entry: -1 for a missing file or a folder.
    struct Age {
        DosDateTime value = kDosMissing;
        bool folder = false;
        bool other = false;  // neither file, link nor folder
        bool unknown = false;
        int error = 0;
        int64_t size = 0;
        timespec lastWrite{};
        timespec lastAccess{};
        uint64_t stamp = 0;  // fileStamp; 0 for nothing there
        bool missing() const { return !unknown && !folder && value == kDosMissing; }
        // As the file system described the entry (listed or looked at); the stamp without
        // the file's number where numbers do not last.
        static Age of(const FileInfo& info, bool numbersLast);
    };

private:
    Vergleiche(int32_t number, const RunContext& context, const VergleicheParams& params);
    ~Vergleiche() = default;

    // The hand-over of the run's end to the main thread, shared with the posted call.
    struct EndState {
        std::mutex mutex;
        std::condition_variable ended;
        bool bodyEnded = false;
        Vergleiche* run = nullptr;  // none once the end notification has run
    };
    static void finishOnce(const std::shared_ptr<EndState>& end);
    void body();
    void finish();
    void Execute();
    void cannotStart(const std::string& problem);
    std::string checkFolders();
    void normaliseRoots();
    std::string backupProblem() const;
    void setKindLabel();
    std::string claimPair();
    int lockPair();
    bool waitForPair();
    std::string createArchiveFolder();
    void rememberRoots();
    void startWalk();
    void endRun();

    // The memory of the last run (runmemory.cpp's rules, memoryrules.cpp).
    void loadMemory();
    void trustRecords();
    bool sameRoots() const;
    void startRecording();
    bool memoryMatches(const RunMemory& memory) const;
    void saveMemory();
    std::string emptiedSide();
    bool allowedToGoOn(const std::string& problem, const std::string& question);
    std::optional<std::string_view> relativeOf(const std::string& path) const;
    static bool isBelow(const std::string& path, const std::string& root);
    bool numbersLast(uint64_t device) const;
    Age ageOf(const FileInfo& info) const;
    uint64_t stampOf(const FileInfo& info) const;
    void note(std::vector<uint64_t>& set, const std::string& path);
    void noteFailed(const std::string& path);
    void noteOpen(const std::string& path);
    // The records of the files in step (records.cpp).
    bool useRecords() const { return recordsTrusted_ && !inNewFolder_; }
    bool recording() const { return newRecords_ != nullptr; }
    void keepRecord(uint64_t path, uint64_t source, uint64_t target);
    bool changedBelow(const std::string& folder, bool fromSource) const;
    bool mountHolds(const std::string& folder);
    bool sameBytes(const std::string& a, const std::string& b) const;
    void refuse(const std::string& problem);
    void plan(const std::string& direction, const std::string& action, const std::string& path,
              const std::string& reason);
    // What a real run did, or a double change it left open, for the display; a dry run's plan
    // says that already.
    void acted(ActionResult result, const std::string& direction, const std::string& action,
               const std::string& path, const std::string& reason = "");
    // Counts a failure and names it, with its reason, to the display.
    void failed(const std::string& direction, const std::string& action, const std::string& path,
                const std::string& reason);
    // "Herkunft" or "Ziel" for a path below that root, else "Sicherung".
    std::string sideOf(const std::string& path) const;

    // Deletions wait until the walk is complete, so that the run knows all it would delete
    // before it deletes anything (deletionplan.cpp).
    // The entries below a folder to be removed: pathHash of the path below it, entryStamp.
    using FolderContents = std::unordered_map<uint64_t, uint64_t>;
    struct Deletion {
        std::string path;
        std::string other;  // the same name on the other side, which must still be missing
        std::string name;
        bool folder = false;
        bool fromSource = false;
        timespec lastWrite{};
        timespec lastAccess{};
        FolderContents contents;  // of a folder, as the walk checked it
    };
    void planDeletion(const FileInfo& E, const std::string& path, const std::string& other,
                      bool fromSource);
    void executeDeletions();
    bool massDeletionAllowed();
    bool stillAsPlanned(const Deletion& d);
    bool unchangedSincePlanned(const Deletion& d, const FileInfo& now);
    int64_t takeContents(const std::string& folder, const std::string& below,
                         FolderContents& contents);
    int listOf(const std::string& folder, std::vector<FileInfo>& entries) const;
    bool usedBelow(const std::string& folder, bool fromSource) const;
    // The walk (walk.cpp).
    void Vergleich(const std::string& Unterverz);
    struct Listed {
        int sourceError = 0;
        int targetError = 0;
    };
    Listed listLevel(const std::string& Unterverz, FolderListing& sources, FolderListing& targets);
    int listSide(const std::string& folder, FolderListing& into) const;
    bool countTargets(const std::string& Unterverz, const FolderListing& level, int error);
    bool sourcePass(const std::string& Unterverz, const FolderListing& sources, int error);
    void targetPass(const std::string& Unterverz, const FolderListing& sources,
                    const FolderListing& level);
    void walkLevel(const std::string& below, uint64_t vonDevice, uint64_t nachDevice);
    void walkNewFolder(const std::string& folder, const std::string& below,
                       const std::string& Unterverz, const FileInfo& origin, bool fromSource);
    void keepFolder(const std::string& folder, const FileInfo& origin,
                    const std::string& originPath);
    bool isPairRoot(const FileInfo& E) const;
    std::string mountProblem(const std::string& below, const FileInfo* von, const FileInfo* nach);
    PathState lookupTarget(const std::string& name, const std::string& path, FileInfo& info,
                           int& error) const;
    void passOver(const std::string& path, int error);
    void leftover(const std::string& path);
    void placeholder(const std::string& path);
    bool unreadableLevel(const std::string& folder, int error);

    // The file check (pruefedatei.cpp): the walk gathers what one name is on each side, the
    // decision table decides, and the check carries the decision out.
    struct FileCheck {
        FileCheck(const FileInfo& entry, const std::string& von, const std::string& nach,
                  const std::string& unterverz, bool fromSourcePass)
            : E(entry),
              Von(von),
              Nach(nach),
              Unterverz(unterverz),
              SP(von + unterverz + entry.name),
              TP(nach + unterverz + entry.name),
              sourcePass(fromSourcePass) {}
        DosDateTime As() const { return source.value; }
        DosDateTime At() const { return target.value; }
        const std::string& pathOf(decision::From from) const {
            return from == decision::From::Source ? SP : TP;
        }
        const std::string& rootOf(decision::From from) const {
            return from == decision::From::Source ? Von : Nach;
        }
        const std::string& otherRootOf(decision::From from) const {
            return from == decision::From::Source ? Nach : Von;
        }

        const FileInfo& E;  // the entry of the side being walked
        const std::string& Von;
        const std::string& Nach;
        const std::string& Unterverz;
        const std::string SP;  // source path
        const std::string TP;  // target path
        const bool sourcePass;
        Age source;
        Age target;
        FileInfo other;                      // the other side's entry, when there is one
        uint64_t path = 0;                   // pathHash below the roots
        const FileRecord* record = nullptr;  // what it was when last in step
        std::string refusal;                 // why a mount point below is not walked
        decision::Facts facts;
    };
    void sourceEntry(const FileInfo& E, const std::string& Unterverz);
    void targetEntry(const FileInfo& E, const std::string& Unterverz);
    Age targetOf(const FileCheck& c, FileInfo& info) const;
    void countEntry(const FileCheck& c);
    void PruefeDatei(FileCheck& c);
    void gatherFacts(FileCheck& c);
    decision::Side sideFacts(const Age& age) const;
    decision::Undone undoneAt(const std::string& path) const;
    bool madeDuringLastRun(const std::string& path, const timespec& lastAccess) const;
    decision::Decision decideAll(FileCheck& c);
    void carryOut(const FileCheck& c, const decision::Decision& d);
    void copyDecided(const FileCheck& c, const decision::Decision& d);
    void folderDecided(const FileCheck& c, const decision::Decision& d);
    void skipped(const FileCheck& c, const decision::Decision& d);
    void noChange(const FileCheck& c);
    void deletionDecided(const FileCheck& c, const decision::Decision& d);
    void keepFolderRecords(const std::string& folder, const std::string& below);
    bool sayCopied(const FileCheck& c, bool fromSource, KopieErgebnis result);
    void copyOver(const FileCheck& c, bool fromSource, const char* reason, const std::string& why);
    bool afterLastRun(const timespec& time) const;
    void decided(const FileCheck& c, KopieErgebnis result, bool fromSource);
    void leftOpen(const std::string& path);
    void because(const char* reason) { reason_ = reason; }
    void doppeltGeaendert(const FileCheck& c);
    int8_t askUser(const FileCheck& c);
    void beideBehalten(const FileCheck& c);
    void copyKept(const FileCheck& c, bool fromSource, KopieErgebnis result);

    // The copy (kopiere.cpp).
    // nachAge, when given, is what the file check just found at Nach.
    KopieErgebnis Kopiere(const std::string& Von, const std::string& Nach, int64_t Groesse,
                          const Age* nachAge = nullptr);
    KopieErgebnis copyFile(const std::string& Von, const std::string& Nach, int64_t Groesse,
                           const Age* nachAge);
    KopieErgebnis copyLink(const std::string& Von, const std::string& Nach, const Age* nachAge);
    int copyContents(int from, int to, const std::string& Von, int64_t Groesse, int64_t size,
                     bool sparse);
    int setDate(const timespec& sourceTime, int to);
    void keepAttributes(int from, int to, const std::string& Nach);
    void hardLinkMet(const std::string& Von);
    KopieErgebnis copyError(int kind, const std::string& Von, const std::string& Nach, int error);
    KopieErgebnis destinationChanged(const std::string& Nach);
    KopieErgebnis refusedPlace(const std::string& Nach);
    uint64_t placedStamp(const std::string& Nach, const struct stat& written, bool renamed);
    bool changedSinceChecked(const std::string& Nach, const Age* known);
    bool numbersByName(const std::string& Nach, const FileInfo& placed, const struct stat& written);
    bool listedByName(const std::string& path);
    bool nameRefused(const std::string& path, const char* action);
    bool windowsNamesAt(const std::string& folder);
    void tally(KopieErgebnis result, const std::string& Nach);
    std::string directionOf(const std::string& Nach) const;

    // Deletion (loeschen.cpp).
    void DelFile(const std::string& Datei);
    void removeFile(const std::string& Datei, const char* action = "löschen");
    void DelDir(const std::string& Verz, const FolderContents& checked,
                const std::string& below = "");
    void removeEntry(const FileInfo& E, const std::string& path, const FolderContents& checked,
                     const std::string& below);
    void removeStaleTemp(const std::string& path);
    void unlistedFolder(const std::string& folder, int error);
    void reportAppeared(const std::string& folder, const std::vector<FileInfo>& listed);
    void keptAsNewer(const std::string& path);
    void rememberEmptied(const std::string& folder);
    void moveToBackup(const std::string& Datei);
    std::string backupPath(const std::string& Datei) const;
    void createBackupFolders(const std::string& backup);
    mode_t originRights(const std::string& backupFolder) const;

    // The run should stop: the program asked it to end, or the user cancelled it. The walk,
    // the copy, deletions and long listings look at it, so that either reaches the run within
    // a fraction of a second wherever it is.
    bool stopRequested() const { return Terminated() || (Kopie && Kopie->Abgebrochen); }

    void moment(RunMoment which, const std::string& path) const {
        if (ctx_.beforeChange) ctx_.beforeChange(which, path);
    }
    void log(int32_t level, const std::string& text) const;
    // The same, with the text put together only when the line is written.
    template <typename... Parts>
    void say(int32_t level, const Parts&... parts) const {
        if (!logs(level)) return;
        std::string text;
        (text += ... += parts);
        log(level, text);
    }
    bool logs(int32_t level) const { return ctx_.log.logs(level); }

    RunContext ctx_;
    const std::string logPrefix_;  // "Vergl[n" ; texts start with "]: "
    std::thread thread_;
    std::shared_ptr<EndState> end_ = std::make_shared<EndState>();
    std::atomic<bool> terminated_{false};
    // stopRequested, for the work below the run that asks it, also on the lister's thread.
    const StopRequest stop_{[this] { return stopRequested(); }};
    EndNotification OnTerminate_;

    DosDateTime LetztDat_ = 0;
    int64_t Zaehler_ = 0;
    bool ZaehlerArt_ = true;
    bool Rekursion_ = true;
    std::shared_ptr<TKopie> Kopie;
    CopyOrders Auftraege_;
    CloseReports closeReports_;  // of the folders this run copies into
    // Every change below the roots and the backup folder goes through here; the checks that
    // lead to one look through here too, so they see what the change will act on.
    mutable RootedFolders files_;
    std::string LVerz_;
    bool Schnell_ = false;
    int8_t Art_ = 1;
    int8_t LArt_ = 1;
    int8_t Doppelt_ = 0;
    bool WarnungZeigen_ = true;
    bool FehlerZeigen_ = true;
    // The folders as the pair names them, for texts; VonDir_, NachDir_ and LVerz_ are their
    // normal forms once checked, which every action uses.
    const std::string VonVerz_;
    const std::string NachVerz_;
    const std::string LoeVerz_;
    std::string VonDir_;
    std::string NachDir_;
    int32_t AktThread_ = 0;
    std::string programFolder_;  // resolved once checked
    FileHandle pairLock_;        // held from the checks until the memory is saved
    bool pairBusy_ = false;      // another run held the pair at the checks: wait for it

    // The two roots as folders, so that the walk never enters one root from the other.
    struct FolderId {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool known = false;
    };
    FolderId vonRoot_;
    FolderId nachRoot_;

    // The target side of the level being walked, listed once: the file check and the walk
    // look its entries up instead of asking the file system again for each. A name missing
    // from a listing that could not describe every entry is looked for again, so that it
    // counts as unknown rather than missing.
    const FolderListing* targets_ = nullptr;
    FolderLister lister_;       // the target side of each level, beside the source side
    bool inNewFolder_ = false;  // walking below a folder this run created
    bool inTargetPass_ = false;
    bool renamedInLevel_ = false;  // a rename made a new name in the target level

    const char* reason_ = "";   // why the next copy is made, for a dry run's plan
    uint64_t copiedStamp_ = 0;  // of the last copy put in place: what its destination is now
    std::string memoryFile_;
    std::string memoryKey_;
    TDateTime Letzte_ = 0;
    RunMemory memory_;  // the last run's, when it matches the job file
    bool memoryMatches_ = false;
    decision::Undone noDelete_ = decision::Undone::None;  // why nothing is deleted in this run
    bool recordsTrusted_ = false;  // the memory records every file in step, on these roots
    RunMemory record_;             // what this run leaves for the next
    RunMemoryWriter writer_;
    int writerError_ = 0;
    // The level being walked: the last run's records of its files, and this run's.
    const FolderRecords* records_ = nullptr;
    std::vector<FileRecord>* newRecords_ = nullptr;
    uint64_t levelDevice_[2] = {0, 0};  // the file system of the level, source and target
    timespec lastRun_{};         // real time: the end of the last run (its start for one-way runs)
    bool lastRunExact_ = false;  // from the memory; the job file keeps whole seconds
    int64_t resolution_ = 1;     // of last-write times, the coarser of both roots
    std::unordered_map<uint64_t, bool> windowsNames_;  // by device: names kept as Windows does
    std::vector<uint64_t> renumbering_;  // devices of roots whose file numbers do not last
    bool refusedShown_ = false;
    timespec runStart_{};
    std::vector<Deletion> deletions_;
    int64_t sourceFiles_ = 0;  // files met on each side, for the mass-deletion guard
    int64_t targetFiles_ = 0;
    int64_t copiedIntoSource_ = 0;
    int64_t copiedIntoTarget_ = 0;
    int64_t deletedFromSource_ = 0;
    int64_t deletedFromTarget_ = 0;
    int64_t staleTemps_ = 0;       // leftovers of interrupted copies removed
    bool attributesSaid_ = false;  // that some could not be kept, once a run
    bool hardLinkSaid_ = false;
};

}  // namespace tandrel
