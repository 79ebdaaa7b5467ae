#include "jobs/tandrelcore.h"

#include <utility>

namespace tandrel {

TandrelCore::TandrelCore(const CoreContext& context)
    : ctx_(context), SyncDir(programPlaces().jobs) {}

void TandrelCore::log(int32_t level, const std::string& text) const {
    ctx_.run.log.MainLog(level, text);
}

void TandrelCore::status(int panel, const std::string& text) const {
    ctx_.main.setStatusText(panel, text);
}

void TandrelCore::IniLesen() {
    MainSettings file;
    const IniResult read = readMainSettings(programPlaces(), file);
    takeSettings(read, file);
}

// Settings that cannot be read leave the run settings as they were; no pair runs meanwhile.
void TandrelCore::takeSettings(const IniResult& read, const MainSettings& file) {
    if (read) Settings = file.Run;
    ctx_.Timer2.setInterval(Settings.Haltezeit);
    SettingsError = read ? std::string() : read.message;
    // The default folder for job files, when the settings name one.
    if (read && file.SyncDirData > 0 && file.SyncDir) SyncDir = *file.SyncDir;
    ctx_.observer.settingsChanged();
    if (read) return;
    log(1, "Haupt: " + read.message + " - es wird kein Vorgang ausgeführt");
    ctx_.run.dialogs.showError("Tandrel - Einstellungen",
                               "Die Einstellungen können nicht gelesen werden.\r" + read.message +
                                   "\rEs wird kein Vorgang ausgeführt, bis die Datei lesbar ist.");
}

void TandrelCore::VorgaengeSelectCell(int vorgaengeRow) {
    log(9, "Haupt:  VorgaengeSelect");
    ErsterVergleich = fileAt(vorgaengeRow);
    ctx_.observer.shownJobFileChanged();
}

// After a job file came or went the first one is shown, as the job-file grid selects it.
void TandrelCore::jobFilesChanged() {
    ErsterVergleich = ErsterVorgang.empty() ? nullptr : &ErsterVorgang.front();
    ctx_.observer.jobFilesChanged();
}

// The job file in a row of the job-file grid, row 1 the first; none for the heading or an
// empty row.
const TVorgangsliste* TandrelCore::jobFileAtRow(int row) const {
    if (row <= 0) return nullptr;
    auto file = ErsterVorgang.begin();
    for (int i = 1; i < row && file != ErsterVorgang.end(); ++i) ++file;
    return file == ErsterVorgang.end() ? nullptr : &*file;
}

TVorgangsliste* TandrelCore::fileAt(int row) {
    return const_cast<TVorgangsliste*>(std::as_const(*this).jobFileAtRow(row));
}

// The pair in a row of the pair grid, row 1 the first of the pairs shown; none for the
// heading or an empty row.
const TVergleichThread* TandrelCore::pairAtRow(int row) const {
    if (row <= 0 || !ErsterVergleich) return nullptr;
    auto pair = ErsterVergleich->Paare.begin();
    for (int i = 1; i < row && pair != ErsterVergleich->Paare.end(); ++i) ++pair;
    return pair == ErsterVergleich->Paare.end() ? nullptr : &*pair;
}

TVergleichThread* TandrelCore::pairAt(int row) {
    return const_cast<TVergleichThread*>(std::as_const(*this).pairAtRow(row));
}

void TandrelCore::windowShown() {
    Tag = 0;
}

void TandrelCore::windowHidden() {
    Tag = 1;
}

void TandrelCore::windowParked(int32_t top, int32_t left) {
    Tag = 2;
    NTop = top;
    NLeft = left;
    Geometry.PosY = Geometry.PosX = kParked;
}

// While parked the place is not taken: the end writes the place from before.
void TandrelCore::windowGeometryChanged(int32_t hoehe, int32_t breite, int32_t top, int32_t left) {
    Geometry.Hoehe = hoehe;
    Geometry.Breite = breite;
    if (Tag == 2) return;
    Geometry.PosY = top;
    Geometry.PosX = left;
}

}  // namespace tandrel
