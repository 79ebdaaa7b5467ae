#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "support/clock.h"
#include "support/dialogs.h"
#include "support/fileio.h"
#include "support/programfolder.h"

namespace tandrel {

// One counted wait for the log guard InUse: true once it is taken. The program tries for
// 100 ms; tests replace it.
using InUseWait = std::function<bool()>;

// The one log file of the program, callable from every thread. Its state is guarded by the
// process-wide mutex InUse; the level is read without it, so a line above the level costs
// no system call.
class LogWriter {
public:
    LogWriter(const Clock& clock, Dialogs& dialogs, std::string tag, InUseWait wait = {});

    // The tag of the program part that writes; "Haupt" for the program.
    void setFktLogText(const std::string& text) { FktLogText_ = text; }

    void MainLog(int32_t log, const std::string& Text);
    // Pfad: the program's places; the settings are read from there and the log goes to the
    // state folder unless they name another file. Start: 1 at program start, 0 after the
    // settings have been changed.
    void Reset(const ProgramPlaces& Pfad, int32_t Start);

    int32_t LogLevel() const { return LogLevel_.load(); }
    // Whether a line of this level would be written; callers skip building costly texts.
    bool logs(int32_t level) const { return level <= LogLevel_.load(std::memory_order_relaxed); }
    bool WeiterLog() const { return WeiterLog_.load(); }
    std::string Datei() const;
    int32_t MaxP() const;
    int32_t AnzP() const;

private:
    // What a rotation achieved: done; the log left where it was (an archive could not be
    // deleted or renamed); or moved, but no new file could be made.
    enum class Rotation { Done, NotMoved, NoNewFile };

    const FileHandle& openLogFile();
    bool appendMessage(const FileHandle& file, const std::string& stamp, const std::string& line,
                       size_t textLength, int TestUse);
    Rotation rotiere(const std::string& Datei);
    Rotation Kopieren(const std::string& Datei);
    bool removeArchive(const std::string& path);
    bool moveArchive(const std::string& from, const std::string& to);
    bool writeHeader(int32_t Start);
    void reportRotationFailure();
    void reportUnmovedLog(const std::string& problem);
    void reportUnwritableLog();
    TDateTime nextReference(TDateTime moment) const;

    const Clock& clock_;
    Dialogs& dialogs_;
    const std::string buildTag_;
    const InUseWait wait_;

    std::atomic<int32_t> LogLevel_{0};
    std::atomic<int32_t> Rotieren_{0};
    std::atomic<bool> WeiterLog_{true};
    std::atomic<bool> unmovedReported_{false};
    // Counts the changes that make an open log file the wrong one (a rotation, a new path).
    std::atomic<uint64_t> generation_{0};

    // Guarded by InUse.
    FileHandle logFile_;
    uint64_t logGeneration_ = 0;
    std::chrono::steady_clock::time_point logChecked_{};
    std::string Datei_;
    std::string HPfad_;
    std::string FktLogText_;
    bool LogWarnung_ = true;
    int32_t Value_ = 0;
    TDateTime Alter_ = 0;
    int64_t Groesse_ = 0;
    int64_t MaxGroesse_ = 0;
    int32_t MaxP_ = 0;
    int32_t AnzP_ = 0;
    std::string rotationProblem_;  // why the last rotation left the log where it was
};

// The date of the next monthly rotation: the same day of the next month at 00:00, a 31st
// taken as the 30th and February capped at the 28th.
TDateTime monthRule(TDateTime moment);

// Path without extension and extension (from the last dot of the file name on, or empty).
void splitExtension(const std::string& path, std::string& stem, std::string& extension);

}  // namespace tandrel
