#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/plan.h"
#include "engine/textwidth.h"

namespace tandrel {

// What a run's progress window shows. The run writes it; the window copies it out at
// screen pace, so the run never waits for the screen.
struct ProgressView {
    std::string VonDir;
    std::string NachDir;
    bool UV = false;
    std::string Art = "Abgleich, kopieren neuerer Dateien";
    std::string AktVerz;
    int64_t GVerzeichnisse = 0;     // value of the overall bar
    int64_t GVerzeichnisseMax = 0;  // its maximum, the entries counted last time
    std::string AktDat;
    std::string AnzahlDat = "Anzahl Dateien: ";
    std::string KB = "Bytes:";
    int GDateien = 0;  // progress of the file being copied, 0-100
};

// The progress window of one run (TKopie) without its widgets, and the run's outputs into
// it. The run writes on its thread, the window reads on the GUI thread; a mutex held only
// while the fields are copied keeps them whole.
class TKopie {
public:
    static constexpr int kAktVerzWidth = 351;
    static constexpr int kAktDatWidth = 226;
    static constexpr int kFolderFieldWidth = 376;  // VonDir and NachDir

    // run: the number of the run that the window belongs to, as its log lines and plan say.
    explicit TKopie(const TextWidth& width, int32_t run = 0);
    int32_t run() const { return run_; }

    // Filled once by the run before the walk.
    void fill(const std::string& von, const std::string& nach, bool uv, const std::string& art,
              int64_t zaehler);

    void VerzAusgabe(const std::string& Verzeichnis);
    void Progress();
    void KopieAusgabe(const std::string& Von, int64_t Groe);
    void ProgProgAusgabe();
    void ProgMaxAusgabe();
    void AbbrechenClick() { Abgebrochen = true; }
    void setArt(const std::string& art);
    std::string art() const;
    int64_t fort() const { return Fort; }
    // What the run did, handed over once at its end.
    void setErgebnis(const RunCounts& counts);
    RunCounts ergebnis() const;

    ProgressView view() const;

    std::atomic<bool> Abgebrochen{false};
    int64_t ToDo = 0;  // files copied; raised by the copy

private:
    template <typename Change>
    void show(Change change);

    const TextWidth& width_;
    const int32_t run_;
    mutable std::mutex viewMutex_;
    ProgressView view_;

    std::string AusgVerz;
    std::string AusgVon;
    int64_t Fort = 0;
    int64_t groekl = 0;
    int64_t groegr = 0;
    int64_t groeakt = 0;
    RunCounts ergebnis_;
};

}  // namespace tandrel
