#include "jobs/tandrelcore.h"

namespace tandrel {

TandrelCore::TandrelCore(const CoreContext& context) : ctx_(context) {}

void TandrelCore::log(int32_t level, const std::string& text) const {
    ctx_.run.log.MainLog(level, text);
}

void TandrelCore::status(int panel, const std::string& text) const {
    ctx_.main.setStatusText(panel, text);
}

void TandrelCore::IniLesen() {
    MainSettings file;
    const IniResult read = readMainSettings(programFolder(), file);
    takeSettings(read, file);
}

// Settings that cannot be read leave the run settings as they were; no pair runs meanwhile.
void TandrelCore::takeSettings(const IniResult& read, const MainSettings& file) {
    if (read) Settings = file.Run;
    ctx_.Timer2.setInterval(Settings.Haltezeit);
    SettingsError = read ? std::string() : read.message;
    if (read) return;
    log(1, "Haupt: " + read.message + " - es wird kein Vorgang ausgeführt");
    ctx_.run.dialogs.showError("Tandrel - Einstellungen",
                               "Die Einstellungen können nicht gelesen werden.\r" + read.message +
                                   "\rEs wird kein Vorgang ausgeführt, bis die Datei lesbar ist.");
}

void TandrelCore::VorgaengeSelectCell(int vorgaengeRow) {
    log(9, "Haupt:  VorgaengeSelect");
    ErsterVergleich = jobFileAtRow(vorgaengeRow);
    ctx_.main.Tabellezeichnen();
}

// The job file in a row of the job-file grid, row 1 the first; none for the heading or an
// empty row.
TVorgangsliste* TandrelCore::jobFileAtRow(int row) {
    if (row <= 0) return nullptr;
    auto file = ErsterVorgang.begin();
    for (int i = 1; i < row && file != ErsterVorgang.end(); ++i) ++file;
    return file == ErsterVorgang.end() ? nullptr : &*file;
}

// The pair in a row of the pair grid, row 1 the first of the pairs shown; none for the
// heading or an empty row.
TVergleichThread* TandrelCore::pairAtRow(int row) {
    if (row <= 0 || !ErsterVergleich) return nullptr;
    auto pair = ErsterVergleich->Paare.begin();
    for (int i = 1; i < row && pair != ErsterVergleich->Paare.end(); ++i) ++pair;
    return pair == ErsterVergleich->Paare.end() ? nullptr : &*pair;
}

}  // namespace tandrel
