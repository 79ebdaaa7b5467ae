#include "support/logwriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "support/buildinfo.h"
#include "support/fileio.h"
#include "support/inifile.h"
#include "support/settings.h"
#include "support/settingskeys.h"
#include "support/sharedflags.h"

namespace tandrel {
namespace {

constexpr const char* kTitle = "Tandrel - Logdatei";
constexpr const char* kStars = "*******************************";
constexpr int32_t kHighestPlainLevel = 7;

// Holds InUse for one scope and keeps how many counted waits it took.
class InUseHold {
public:
    explicit InUseHold(const InUseWait& wait) {
        while (!(wait ? wait() : InUse.try_lock_for(std::chrono::milliseconds(100)))) ++waits_;
    }
    ~InUseHold() { release(); }
    InUseHold(const InUseHold&) = delete;
    InUseHold& operator=(const InUseHold&) = delete;

    void release() {
        if (held_) InUse.unlock();
        held_ = false;
    }
    int waits() const { return waits_; }

private:
    int waits_ = 0;
    bool held_ = true;
};

// Opens the log for appending, or gives -1. Only a regular file is opened, and without
// waiting, so that a pipe or device named as the log can never stall a line.
int openAppend(const std::string& path, bool create) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return -1;
    const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = open(path.c_str(), flags | (create ? O_CREAT : 0), 0666);
    if (fd < 0) return -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, O_APPEND) == 0) return fd;
    close(fd);
    return -1;
}

bool writeLines(int fd, std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return writeAll(fd, text.data(), text.size()) == 0;
}

bool appendLines(const std::string& path, std::initializer_list<std::string> lines) {
    FileHandle file(openAppend(path, false));
    return file.isOpen() && writeLines(file.fd(), lines) && file.close() == 0;
}

bool isFile(const std::string& path, FileInfo& info) {
    return statPath(path, info) == PathState::Exists && info.type == EntryType::File;
}

int64_t sizeOf(const std::string& path) {
    FileInfo info;
    return isFile(path, info) ? info.size : 0;
}

std::string archiveName(const std::string& stem, int n, const std::string& extension) {
    return stem + " V" + std::to_string(n) + extension;
}

// The highest n up to limit for which an archive exists, 0 for none. Shifting the
// archives starts above it, so a huge "LAnz" costs one folder listing and no more.
int highestArchive(const std::string& stem, const std::string& extension, int limit) {
    const size_t slash = stem.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : stem.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? stem : stem.substr(slash + 1)) + " V";
    std::vector<FileInfo> entries;
    listFolder(folder, entries);
    int highest = 0;
    for (const FileInfo& e : entries) {
        const std::string& name = e.name;
        if (name.size() <= prefix.size() + extension.size() ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        const std::string digits =
            name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
        int32_t n = 0;
        if (digits.find_first_not_of("0123456789") == std::string::npos &&
            parseIniInteger(digits, n) && n <= limit)
            highest = std::max(highest, static_cast<int>(n));
    }
    return highest;
}

}  // namespace

TDateTime monthRule(TDateTime moment) {
    const DateTimeParts p = decodeDateTime(moment);
    int year = p.year;
    int month = p.month + 1;
    int day = p.day;
    if (month == 13) {
        month = 1;
        ++year;
    }
    if (day == 31) day = 30;
    if (month == 2 && day > 28) day = 28;
    return encodeDateTime(year, month, day);
}

void splitExtension(const std::string& path, std::string& stem, std::string& extension) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        stem = path;
        extension.clear();
        return;
    }
    stem = path.substr(0, dot);
    extension = path.substr(dot);
}

LogWriter::LogWriter(const Clock& clock, Dialogs& dialogs, std::string tag, InUseWait wait)
    : clock_(clock), dialogs_(dialogs), buildTag_(std::move(tag)), wait_(std::move(wait)) {}

std::string LogWriter::Datei() const {
    InUseHold hold(wait_);
    return Datei_;
}

int32_t LogWriter::MaxP() const {
    InUseHold hold(wait_);
    return MaxP_;
}

int32_t LogWriter::AnzP() const {
    InUseHold hold(wait_);
    return AnzP_;
}

void LogWriter::MainLog(int32_t log, const std::string& Text) {
    if (log > LogLevel_.load(std::memory_order_relaxed)) return;

    // The line is put together before the guard is taken, to keep the hold short.
    const std::string line = FktLogText_ + "/(" + std::to_string(log) + ")" + Text + "\r\n";
    LogFailureAnswer answer = LogFailureAnswer::Retry;
    bool rotationChecked = Rotieren_ <= 0;
    while (answer == LogFailureAnswer::Retry && WeiterLog_ && LogLevel_ > 0) {
        std::string stamp = logTimeStamp(clock_.now());
        InUseHold hold(wait_);
        // Checked under the same hold as the write: no other thread's line comes between, so
        // a file never outgrows its limit by more than one line. A failure is reported
        // without the guard, before the line goes where the log is then.
        if (!rotationChecked) {
            rotationChecked = true;
            const Rotation rotated = rotiere(Datei_);
            if (rotated != Rotation::Done) {
                const std::string problem = rotationProblem_;
                hold.release();
                if (rotated == Rotation::NoNewFile) reportRotationFailure();
                if (rotated == Rotation::NotMoved) reportUnmovedLog(problem);
                continue;
            }
        }
        if (hold.waits() > 0) stamp = logTimeStamp(clock_.now());
        const bool written = appendMessage(openLogFile(), stamp, line, Text.size(), hold.waits());
        if (!written) logFile_.close();  // opened again for the next line
        const bool warn = LogWarnung_;
        hold.release();
        if (written || !warn) return;
        answer = dialogs_.askLogFailure(kTitle,
                                        "Zugriff auf Logdatei fehlgeschlagen.\rSoll weiter in die "
                                        "Logdatei geschrieben werden?");
        if (answer == LogFailureAnswer::Abort) WeiterLog_ = false;
    }
}

// The log file stays open between lines. It is opened again after a rotation or a new path,
// and when, looked at once a second, the path no longer leads to it (deleted or replaced by
// someone else): then the lines go where the path says, or the failure is reported. The
// caller holds InUse.
const FileHandle& LogWriter::openLogFile() {
    const auto now = std::chrono::steady_clock::now();
    bool fresh = logFile_.isOpen() && logGeneration_ == generation_.load();
    if (fresh && now - logChecked_ >= std::chrono::seconds(1)) {
        struct stat open {
        }, named{};
        fresh = fstat(logFile_.fd(), &open) == 0 && stat(Datei_.c_str(), &named) == 0 &&
                open.st_ino == named.st_ino && open.st_dev == named.st_dev;
        logChecked_ = now;
    }
    if (!fresh) {
        logGeneration_ = generation_.load();
        logFile_ = FileHandle(openAppend(Datei_, false));
        logChecked_ = now;
    }
    return logFile_;
}

// One attempt at the message line; the caller holds InUse.
bool LogWriter::appendMessage(const FileHandle& file, const std::string& stamp,
                              const std::string& line, size_t textLength, int TestUse) {
    if (!file.isOpen()) return false;
    const std::string text = stamp + line;
    if (writeAll(file.fd(), text.data(), text.size()) != 0) return false;
    if (TestUse > 0) {
        if (TestUse > MaxP_) {
            MaxP_ = TestUse;
            IniFile settings(settingsPath(HPfad_));
            if (!writeSetting(settings, settingkeys::MaxP, MaxP_)) return false;
        }
        ++AnzP_;
        if (LogLevel_ >= 9 &&
            !writeLines(file.fd(), {stamp + FktLogText_ + "/(9)Log:   -- Pause beim Logging: " +
                                    std::to_string(TestUse) + " (Max: " + std::to_string(MaxP_) +
                                    ", Anz: " + std::to_string(AnzP_) + ") --"}))
            return false;
        Groesse_ += 88;
    }
    Groesse_ += static_cast<int64_t>(textLength) + 33;
    return true;
}

void LogWriter::Reset(const ProgramPlaces& Pfad, int32_t Start) {
    if (Start == 1) clearSharedFlags();
    const int32_t previousLevel = LogLevel_.exchange(0);  // nobody logs while they are read

    MainSettings settings;
    if (!readMainSettings(Pfad, settings)) {
        // Settings that cannot be read are not the defaults: the log goes on as it was.
        LogLevel_ = previousLevel;
        return;
    }
    const LogSettings& read = settings.Log;
    int32_t level = read.LLev;
    if (buildTag_ != kDebugBuildTag) level = std::min(level, kHighestPlainLevel);

    InUseHold hold(wait_);
    const int32_t previousRotieren = Rotieren_;
    const std::string previousDatei = Datei_;
    HPfad_ = Pfad.settings;
    AnzP_ = 0;
    WeiterLog_ = true;
    unmovedReported_ = false;
    Datei_ = read.LDat.value_or(Pfad.state + settingkeys::LDat.fallbackName);
    ++generation_;
    LogWarnung_ = read.LWarn;
    Rotieren_ = read.LArt;
    Value_ = read.LAnz;
    MaxP_ = read.MaxP;
    LogLevel_ = level;

    if (Start == 0) {
        if (Rotieren_ != previousRotieren) Start = 3;
        if (Datei_ != previousDatei) Start = 2;
    }
    if (level <= 0 || Start <= 0) return;

    const TDateTime now = clock_.now();
    if (Start == 2) {
        appendLines(previousDatei,
                    {"Fortsetzung am " + systemDateTime(now), "in Datei: " + Datei_});
    }
    Alter_ = now;
    Groesse_ = 0;
    TDateTime reference = now;
    if (FileInfo info; isFile(Datei_, info)) {
        reference = fromTimespec(info.lastWrite);
        Groesse_ = info.size;
    }
    switch (Rotieren_) {
        case 1:
            Alter_ = reference + 1.0;
            break;
        case 2:
            Alter_ = reference + 7.0;
            break;
        case 3:
            Alter_ = monthRule(reference);
            break;
        case 4:
            MaxGroesse_ = 10240;
            break;
        case 5:
            MaxGroesse_ = 102400;
            break;
        case 6:
            MaxGroesse_ = 1024000;
            break;
        default:
            break;
    }
    const Rotation rotated = Rotieren_ > 0 ? rotiere(Datei_) : Rotation::Done;
    if (rotated == Rotation::NoNewFile) {
        hold.release();
        reportRotationFailure();
        return;
    }
    const std::string problem = rotationProblem_;
    if (!writeHeader(Start)) {
        LogLevel_ = 0;
        hold.release();
        reportUnwritableLog();
        return;
    }
    hold.release();
    if (rotated == Rotation::NotMoved) reportUnmovedLog(problem);
    if (Start == 3)
        MainLog(8, "Log: Neues Rotationsprinzip eingestellt: " + std::to_string(Rotieren_));
}

// Opens the log (creating it when missing) and writes the header of the start mode.
bool LogWriter::writeHeader(int32_t Start) {
    FileHandle file(openAppend(Datei_, false));
    if (!file.isOpen()) file = FileHandle(openAppend(Datei_, true));
    if (!file.isOpen()) return false;
    const std::string when = systemDateTime(clock_.now());
    const std::string level = std::to_string(LogLevel_);
    bool written = true;
    if (Start == 1) {
        written = writeLines(
            file.fd(), {" ", kStars, "Tandrel" + FktLogText_ + " startet am " + when,
                        "Loglevel: " + level + " in Rotationsart: " + std::to_string(Rotieren_)});
    } else if (Start == 2) {
        written = writeLines(file.fd(), {"Neue Logdatei ausgewählt um " + when,
                                         "Tandrel" + FktLogText_ + " im Loglevel: " + level});
    }
    return file.close() == 0 && written;
}

// The rotation check; the caller holds InUse. A new file that could not be made has
// switched logging off.
LogWriter::Rotation LogWriter::rotiere(const std::string& Datei) {
    Rotation outcome = Rotation::Done;
    const int32_t mode = Rotieren_;
    if (mode >= 4 && mode <= 6 && Groesse_ > MaxGroesse_) {
        Groesse_ = sizeOf(Datei);
        if (Groesse_ > MaxGroesse_) {
            outcome = Kopieren(Datei);
            // A log that could not be moved is tried again once the lines written to it
            // have passed the limit anew, not on every line.
            Groesse_ = outcome == Rotation::NotMoved ? 0 : sizeOf(Datei);
        }
    }
    if (mode >= 1 && mode <= 3) {
        const TDateTime now = clock_.now();
        if (now > Alter_) {
            outcome = Kopieren(Datei);
            Alter_ = nextReference(now);
        }
    }
    if (outcome == Rotation::NoNewFile) LogLevel_ = 0;
    return outcome;
}

TDateTime LogWriter::nextReference(TDateTime moment) const {
    switch (Rotieren_) {
        case 1:
            return moment + 1.0;
        case 2:
            return moment + 7.0;
        default:
            return monthRule(moment);
    }
}

// Moves the log to archive V1, shifting the older archives up, and starts a new file. Every
// step is checked: at the first that fails, the rotation stops with the log where it was,
// whole, and the lines go on into it.
LogWriter::Rotation LogWriter::Kopieren(const std::string& Datei) {
    std::string stem;
    std::string extension;
    splitExtension(Datei, stem, extension);
    const int top = std::min(Value_, highestArchive(stem, extension, Value_) + 1);
    for (int n = top; n >= 2; --n) {
        if (!removeArchive(archiveName(stem, n, extension)) ||
            !moveArchive(archiveName(stem, n - 1, extension), archiveName(stem, n, extension)))
            return Rotation::NotMoved;
    }
    const std::string first = archiveName(stem, 1, extension);
    if (!removeArchive(first) || !moveArchive(Datei, first)) return Rotation::NotMoved;
    ++generation_;

    // Appended, not cut: a file that someone made under the name meanwhile keeps its lines.
    FileHandle file(openAppend(Datei, true));
    if (!file.isOpen()) return Rotation::NoNewFile;
    // Linux keeps no settable creation time; the new file's birth time is the rotation.
    const bool written = writeLines(file.fd(), {kStars, "Tandrel " + FktLogText_ + " Dateirotation",
                                                "Loglevel: " + std::to_string(LogLevel_),
                                                "Rotationsart: " + std::to_string(Rotieren_) +
                                                    ", Aufheben: " + std::to_string(Value_)});
    return file.close() == 0 && written ? Rotation::Done : Rotation::NoNewFile;
}

// Deletes an archive about to be replaced; false, with the reason noted, when it stays.
bool LogWriter::removeArchive(const std::string& path) {
    FileInfo info;
    int error = 0;
    const PathState state = statPath(path, info, &error);
    if (state == PathState::Exists) error = deleteFile(path);
    if (state == PathState::Missing || error == 0) return true;
    rotationProblem_ = path + ": " + errorText(error);
    return false;
}

// Renames from to the free name to; nothing to move is no failure.
bool LogWriter::moveArchive(const std::string& from, const std::string& to) {
    FileInfo info;
    int error = 0;
    const PathState state = statPath(from, info, &error);
    if (state == PathState::Exists) error = renameFile(from, to);
    if (state == PathState::Missing || error == 0) return true;
    rotationProblem_ = from + " -> " + to + ": " + errorText(error);
    return false;
}

void LogWriter::reportRotationFailure() {
    dialogs_.showWarning(
        kTitle, "Konnte neue Logdatei nicht erstellen.\rBitte in Einstellungen überprüfen");
}

// Once until the next Reset, so that a log that cannot be moved does not ask at every try.
void LogWriter::reportUnmovedLog(const std::string& problem) {
    if (unmovedReported_.exchange(true)) return;
    dialogs_.showWarning(kTitle,
                         "Logdatei konnte nicht archiviert werden:\r" + problem +
                             "\rDie Zeilen werden weiter an die bisherige Datei angehängt.");
    MainLog(1, "Log: Rotation fehlgeschlagen, Logdatei nicht archiviert: " + problem);
}

void LogWriter::reportUnwritableLog() {
    bool warn;
    std::string datei;
    {
        InUseHold hold(wait_);
        warn = LogWarnung_;
        datei = Datei_;
    }
    if (warn)
        dialogs_.showWarning(kTitle, "Logdatei kann nicht geschrieben werden:\r" + datei +
                                         "\rTandrel arbeitet ohne Logdatei weiter.");
}

}  // namespace tandrel
