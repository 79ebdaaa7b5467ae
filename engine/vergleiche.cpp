#include "engine/vergleiche.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>

#include "engine/texthelpers.h"
#include "support/filecopy.h"
#include "support/folderpath.h"
#include "support/mounttable.h"
#include "support/sharedflags.h"

namespace tandrel {
namespace {

// How often a run waiting for its pair looks again; a stop request waits no longer.
constexpr auto kPairPoll = std::chrono::milliseconds(100);

std::string backupFolderSetting(const std::string& LoeVerz) {
    // An empty setting names no folder; with "/" appended it would name the root, and a
    // backup there would land on the file itself.
    if (LoeVerz.empty() || LoeVerz.back() == '/') return LoeVerz;
    return LoeVerz + "/";
}

enum class RootState { Folder, Missing, Unreadable, Relative, FileSystemRoot, ProgramFolder };

// Where no pair may work, however the folder is spelled or linked: the whole file system, and
// the folder of the program's settings, memories and log. A folder that only holds the program
// folder (a home folder) is fine. Empty and relative folders are refused like missing ones: an
// empty target would be the root, a relative one depends on where the program was started.
RootState placeOf(const std::string& folder, const std::string& programFolder) {
    if (!isAbsolute(folder)) return RootState::Relative;
    const std::string real = resolvedFolder(folder);
    if (real == "/") return RootState::FileSystemRoot;
    if (!programFolder.empty() && real == programFolder) return RootState::ProgramFolder;
    return RootState::Folder;
}

RootState rootState(const std::string& folder, const std::string& programFolder) {
    if (const RootState place = placeOf(folder, programFolder); place != RootState::Folder)
        return place;
    FileInfo info;
    switch (statFollow(folder, info)) {
        case PathState::Exists:
            return info.type == EntryType::Folder ? RootState::Folder : RootState::Missing;
        case PathState::Missing:
            return RootState::Missing;
        case PathState::Unknown:
            break;
    }
    return RootState::Unreadable;
}

std::string problemOf(const char* side, const std::string& folder, RootState state) {
    switch (state) {
        case RootState::Relative:
            return std::string(side) + " \"" + folder + "\" ist kein absoluter Pfad";
        case RootState::Missing:
            return folder + " Verzeichnis nicht gefunden";
        case RootState::Unreadable:
            return folder + " Verzeichnis nicht lesbar";
        case RootState::FileSystemRoot:
            return std::string(side) + " \"" + folder + "\" ist das Wurzelverzeichnis";
        case RootState::ProgramFolder:
            return std::string(side) + " \"" + folder + "\" ist der Programmordner";
        case RootState::Folder:
            break;
    }
    return {};
}

}  // namespace

std::string version2() {
    return "1.1.6.2";
}

Vergleiche* Vergleiche::Create(const RunContext& context, const VergleicheParams& params) {
    return new Vergleiche(++NrThread, context, params);
}

Vergleiche::Vergleiche(int32_t number, const RunContext& context, const VergleicheParams& p)
    : ctx_(context),
      logPrefix_("Vergl[" + std::to_string(number)),
      LetztDat_(dosDateTime(p.Letzte)),
      Zaehler_(p.Anz),
      ZaehlerArt_(p.AnzArt),
      Rekursion_(p.uv),
      LVerz_(backupFolderSetting(p.LoeVerz)),
      Schnell_(p.sn),
      Art_(p.Wahl),
      LArt_(p.LoeArt),
      Doppelt_(static_cast<int8_t>(p.W2 & 7)),
      WarnungZeigen_((p.W2 & 8) == 0),
      FehlerZeigen_((p.W2 & 16) == 0),
      VonVerz_(shownFolder(p.VonVerz)),
      NachVerz_(shownFolder(p.NachVerz)),
      LoeVerz_(shownFolder(p.LoeVerz)),
      VonDir_(VonVerz_),
      NachDir_(NachVerz_),
      AktThread_(number),
      programFolder_(p.programFolder),
      Letzte_(p.Letzte) {
    ignoreFileSizeSignal();
    end_->run = this;
}

bool Vergleiche::Start(std::string& failure) {
    try {
        auto work = [this] { body(); };
        thread_ = ctx_.startThread ? ctx_.startThread(work) : std::thread(work);
        return true;
    } catch (const std::exception& error) {  // std::system_error, or no memory for it
        failure = error.what();
    }
    delete this;
    return false;
}

// The run's thread: the work, then the end handed to the main thread. The posted call holds
// the shared end state only, so it may run after the run was finished and freed.
void Vergleiche::body() {
    Execute();
    MainThread& mainThread = ctx_.mainThread;
    std::shared_ptr<EndState> end = end_;
    {
        std::lock_guard lock(end->mutex);
        end->bodyEnded = true;
    }
    end->ended.notify_all();
    mainThread.post([end] { finishOnce(end); });
}

bool Vergleiche::waitForEnd(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(end_->mutex);
    return end_->ended.wait_until(lock, deadline, [this] { return end_->bodyEnded; });
}

void Vergleiche::finishNow() {
    finishOnce(end_);
}

void Vergleiche::finishOnce(const std::shared_ptr<EndState>& end) {
    Vergleiche* run = nullptr;
    {
        std::lock_guard lock(end->mutex);
        std::swap(run, end->run);
    }
    if (run) run->finish();
}

void Vergleiche::finish() {
    if (OnTerminate_) OnTerminate_(*this);
    if (thread_.joinable()) thread_.join();
    delete this;
}

void Vergleiche::log(int32_t level, const std::string& text) const {
    if (logs(level)) ctx_.log.MainLog(level, logPrefix_ + text);
}

void Vergleiche::Execute() {
    Kopie = std::make_shared<TKopie>(ctx_.textWidth, AktThread_);
    Kopie->fill(Verzeichnisausgabe(VonVerz_, TKopie::kFolderFieldWidth, ctx_.textWidth),
                Verzeichnisausgabe(NachVerz_, TKopie::kFolderFieldWidth, ctx_.textWidth),
                Rekursion_, Kopie->art(), Zaehler_);

    log(6, "]: *********** Startet Rekursion: ************");
    log(6, "]: Herkunft: " + VonVerz_);
    log(6, "]: Ziel:     " + NachVerz_);

    std::string problem = checkFolders();
    if (problem.empty()) problem = claimPair();

    log(6, "]: Optionen:  " + Kopie->art());
    log(6, "]: Threating: AUS");
    log(6, "]: Löschen:   Art:" + std::to_string(LArt_) + " Verz:" + LVerz_);

    if (!problem.empty()) {
        cannotStart(problem);
    } else {
        startWalk();
    }

    endRun();
    pairLock_.close();  // the memory is saved: the pair's next run may read it
    if (ctx_.display) ctx_.display->closeProgress(Kopie.get());
    Kopie.reset();
    log(9, "]: ***********    Beendet    ***********");
}

void Vergleiche::cannotStart(const std::string& problem) {
    Kopie->Abgebrochen = true;
    log(1, "]: " + problem);
    if (WarnungZeigen_)
        ctx_.dialogs.showError("Fehler", "Kann Vorgang nicht durchführen,\r" + problem);
}

// The archive folder is made only once the pair is this run's: a run that waited in vain, or
// was refused, leaves no empty archive behind.
void Vergleiche::startWalk() {
    log(9, "]: ... und show.");
    if (ctx_.display) ctx_.display->showProgress(Kopie);
    log(9, "]: ... und los.");
    if (!waitForPair()) {
        Kopie->Abgebrochen = true;
        return;
    }
    if (const std::string problem = createArchiveFolder(); !problem.empty()) {
        cannotStart(problem);
        return;
    }
    rememberRoots();
    loadMemory();
    if (const std::string emptied = emptiedSide();
        !emptied.empty() && !allowedToGoOn(emptied, "Trotzdem abgleichen?")) {
        Kopie->Abgebrochen = true;
        return;
    }
    Vergleich("");
    executeDeletions();
}

// A run that completed moves the pair's last run on and leaves its memory for the next; one
// that was cancelled or ended early leaves both as they were.
void Vergleiche::endRun() {
    Abbrecher = Kopie->Abgebrochen || (Terminated() && !Probelauf());
    FileSumme = Kopie->fort();
    // Every copy is made: the orders make room for the memory, which is about as large.
    Auftraege_.clear();
    if (staleTemps_ > 0)
        log(2, "]: Reste abgebrochener Kopien entfernt: " + std::to_string(staleTemps_));
    if (!Abbrecher && !Probelauf()) {
        Ende = ctx_.clock.now();
        saveMemory();
    }
    writer_.discard();
    Kopie->setErgebnis(Ergebnis);
}

// The folder checks by kind, and the kind label of the window; the problem text when the
// run cannot start. The source is named when both folders are missing. Nothing is created
// here: a pair refused by its folders leaves no trace.
std::string Vergleiche::checkFolders() {
    // A kind that none of the walks knows would run with unchecked folders.
    if (Art_ < 1 || Art_ > 3) return "Unbekannte Art " + std::to_string(Art_);
    normaliseRoots();
    std::string problem = backupProblem();
    // Only a two-way run needs its target to be there already.
    const RootState nach =
        Art_ == 1 ? rootState(NachDir_, programFolder_) : placeOf(NachDir_, programFolder_);
    if (nach != RootState::Folder) problem = problemOf("Ziel", NachVerz_, nach);
    if (const RootState von = rootState(VonDir_, programFolder_); von != RootState::Folder)
        problem = problemOf("Herkunft", VonVerz_, von);
    setKindLabel();
    if (Art_ == 3) NachDir_ += "/" + archiveFolderName(ctx_.clock.now());
    return problem;
}

// "//", "/./", "/tmp/.." and a trailing slash name the same folders as their plain forms, and
// must not get past the checks that the plain forms do not pass. Done on the run's thread:
// ".." is resolved through the file system, which may be slow to answer.
void Vergleiche::normaliseRoots() {
    VonDir_ = normalFolder(VonDir_);
    NachDir_ = normalFolder(NachDir_);
    if (isAbsolute(LVerz_)) LVerz_ = backupFolderSetting(normalFolder(LVerz_));
    if (!programFolder_.empty()) programFolder_ = resolvedFolder(programFolder_);
}

// Only a two-way run that moves deleted files aside uses the backup folder. As the file system's
// root it would put each file back onto itself; as the program folder it would mix the pair's
// files with the program's settings and memories.
std::string Vergleiche::backupProblem() const {
    if (Art_ != 1 || LArt_ != 3 || !isAbsolute(LVerz_)) return {};
    return problemOf("Sicherungsverzeichnis", LoeVerz_, placeOf(LVerz_, programFolder_));
}

void Vergleiche::setKindLabel() {
    if (Art_ == 1) Kopie->setArt("Abgleich, kopieren neuerer Dateien");
    if (Art_ == 2 && Doppelt_ == 0) Kopie->setArt("Herkunft auf Ziel (neuere Herkunft)");
    if (Art_ == 2 && Doppelt_ == 1) Kopie->setArt("Herkunft auf Ziel (neueres Ziel)");
    if (Art_ == 2 && Doppelt_ == 2) Kopie->setArt("Herkunft auf Ziel (Herkunft oder Ziel neuer)");
    if (Art_ == 3 && Doppelt_ == 0) Kopie->setArt("Archivieren inkrementell");
    if (Art_ == 3 && Doppelt_ == 1) Kopie->setArt("Archivieren gesamt");
}

// One run of a pair at a time, across programs too: a second run would take the first one's
// half-done copies for changes and failures. A free pair is taken here; a busy one is refused
// where nobody could wait, else waited for once the window shows (waitForPair).
std::string Vergleiche::claimPair() {
    if (memoryFile_.empty() || Probelauf()) return {};
    if (lockPair() != EWOULDBLOCK) return {};
    if (ctx_.whenPairBusy == WhenPairBusy::Wait) {
        pairBusy_ = true;
        return {};
    }
    ++Ergebnis.verweigert;
    return VonVerz_ + " -> " + NachVerz_ + " läuft bereits";
}

// 0 once the pair's lock is held, EWOULDBLOCK while another run holds it. A lock that cannot
// be made is said; the run goes on without it, as its memory will fail to save and say so too.
int Vergleiche::lockPair() {
    const std::string file = runLockFile(memoryFile_);
    int error = lockFile(file, pairLock_);
    if (error == ENOENT) {
        createFolder(file.substr(0, file.rfind('/')));
        error = lockFile(file, pairLock_);
    }
    if (error != 0 && error != EWOULDBLOCK)
        say(1, "]: Sperre des Paares nicht angelegt: ", file, " (", errorText(error), ")");
    return error;
}

// Waits on the run's own thread and looks again at short intervals, so that a termination or
// the cancel button ends the wait at once.
bool Vergleiche::waitForPair() {
    if (!pairBusy_) return true;
    say(2, "]: ", VonVerz_, " -> ", NachVerz_, " läuft bereits, dieser Lauf wartet auf sein Ende");
    while (!stopRequested()) {
        std::this_thread::sleep_for(kPairPoll);
        if (lockPair() != EWOULDBLOCK) return true;
    }
    return false;
}

// An archive run that could not create its subfolder does not start: every copy would fail
// and the pair's last run would still move on, so later increments would miss these files.
// A run never writes into an archive folder that is there already: two runs in one local
// second (the hour that comes twice at the end of summer time) would mix their versions. The
// later one's name gets a number, as a backup name does.
std::string Vergleiche::createArchiveFolder() {
    if (Art_ != 3 || Probelauf()) return {};  // a dry run creates nothing, its folder neither
    const std::string base = NachDir_;
    int error = 0;
    for (int number = 1; number <= 100; ++number) {
        NachDir_ = number == 1 ? base : base + " (" + std::to_string(number) + ")";
        error = mkdir(NachDir_.c_str(), 0777) == 0 ? 0 : errno;
        if (error != EEXIST) break;
    }
    if (error != 0) {
        log(1, "]: Verzeichnis nicht angelegt: " + NachDir_ + " (" + errorText(error) + ")");
        return NachDir_ + " Verzeichnis nicht angelegt";
    }
    return {};
}

// The roots as folders and file systems: which drive each lies on, and how exactly it keeps
// times.
void Vergleiche::rememberRoots() {
    files_.addRoot(VonDir_);
    files_.addRoot(NachDir_);
    if (isAbsolute(LVerz_)) files_.addRoot(shownFolder(LVerz_));
    FileInfo info;
    if (statFollow(VonDir_, info) == PathState::Exists) vonRoot_ = {info.device, info.inode, true};
    // For an archive run the pair's target, not the run's subfolder: the walk must not
    // archive earlier archives either.
    const std::string target = Art_ == 3 ? NachDir_.substr(0, NachDir_.rfind('/')) : NachDir_;
    if (statFollow(target, info) == PathState::Exists) nachRoot_ = {info.device, info.inode, true};
    levelDevice_[0] = vonRoot_.device;
    levelDevice_[1] = nachRoot_.device;
    if (statFollow(NachDir_, info) == PathState::Exists) levelDevice_[1] = info.device;
    record_.sourceFs = fileSystemId(VonDir_);
    record_.targetFs = fileSystemId(target);
    resolution_ = std::max(timeResolution(VonDir_), timeResolution(target));
    for (const auto& [root, device] :
         {std::pair{VonDir_, vonRoot_.device}, {target, nachRoot_.device}})
        if (onUserSpaceFileSystem(root)) renumbering_.push_back(device);
}

}  // namespace tandrel
