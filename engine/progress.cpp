/*
 * Keeps a run's progress and hands it to the window as whole copies. The run's counters and texts
 * are worked out without the lock; only the finished values enter view_ under viewMutex_, which
 * guards the run's result as well. view, art and ergebnis return copies made under the same mutex.
 */
#include "engine/progress.h"

#include "engine/texthelpers.h"

namespace tandrel {

TKopie::TKopie(const TextWidth& width, int32_t run) : width_(width), run_(run) {}

// The change runs with viewMutex_ held, so it must not call a method that locks it again.
template <typename Change>
void TKopie::show(Change change) {
    std::lock_guard guard(viewMutex_);
    change(view_);
}

void TKopie::fill(const std::string& von, const std::string& nach, bool uv, const std::string& art,
                  int64_t zaehler) {
    std::lock_guard guard(viewMutex_);
    view_.VonDir = von;
    view_.NachDir = nach;
    view_.UV = uv;
    view_.Art = art;
    view_.GVerzeichnisseMax = zaehler;
    Abgebrochen = false;
}

void TKopie::VerzAusgabe(const std::string& Verzeichnis) {
    AusgVerz = Verzeichnis;
    // Fitted to the width before show, which keeps the measuring out of the lock.
    const std::string shown = Verzeichnisausgabe(AusgVerz, kAktVerzWidth, width_);
    show([&](ProgressView& v) { v.AktVerz = shown; });
}

void TKopie::Progress() {
    ++Fort;
    show([&](ProgressView& v) { v.GVerzeichnisse = Fort; });
}

void TKopie::KopieAusgabe(const std::string& Von, int64_t Groe) {
    AusgVon = Von;
    groeakt = Groe;
    groekl += Groe;
    // Carries whole millions into groegr: 999,500 plus 1,000,700 gives 2,000,200, so groegr grows
    // by 2 and groekl keeps 200.
    if (groekl > 999999) {
        groegr += groekl / 1000000;
        groekl %= 1000000;
    }
    const std::string aktDat = Verzeichnisausgabe(AusgVon, kAktDatWidth, width_);
    const std::string anzahl = anzahlDatText(ToDo);
    const std::string kb = kbText(groegr, groekl, groeakt);
    show([&](ProgressView& v) {
        v.GDateien = 0;
        v.AktDat = aktDat;
        v.AnzahlDat = anzahl;
        v.KB = kb;
    });
}

void TKopie::ProgProgAusgabe() {
    // Stops at 100 however many steps a copy reports.
    show([](ProgressView& v) { v.GDateien = std::min(v.GDateien + 1, 100); });
}

void TKopie::ProgMaxAusgabe() {
    const std::string anzahl = anzahlDatText(ToDo);
    show([&](ProgressView& v) {
        v.GDateien = 100;
        v.AnzahlDat = anzahl;
    });
}

void TKopie::setArt(const std::string& art) {
    std::lock_guard guard(viewMutex_);
    view_.Art = art;
}

std::string TKopie::art() const {
    std::lock_guard guard(viewMutex_);
    return view_.Art;
}

ProgressView TKopie::view() const {
    std::lock_guard guard(viewMutex_);
    return view_;
}

void TKopie::setErgebnis(const RunCounts& counts) {
    std::lock_guard guard(viewMutex_);
    ergebnis_ = counts;
}

RunCounts TKopie::ergebnis() const {
    std::lock_guard guard(viewMutex_);
    return ergebnis_;
}

}  // namespace tandrel
