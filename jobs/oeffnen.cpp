#include <algorithm>
#include <cmath>

#include "jobs/jobfilekeys.h"
#include "jobs/tandrelcore.h"

namespace tandrel {
namespace {

// The count and the last-run time go into the file in one replace: a failed write leaves
// neither, so the file never holds a count without its time.
IniResult writeResult(IniFile& ini, const std::string& section, TVergleichThread& pair,
                      int64_t count, TDateTime now) {
    std::vector<IniChange> changes;
    const bool counted = count > 0 && count != pair.Anzahl;
    if (counted) changes.push_back({section, "Zaehler", std::to_string(count)});
    const TDateTime stored =
        ini.readInteger(section, "AufrufT", 0) + ini.readInteger(section, "AufrufS", 0) / 86400.0;
    if (stored < pair.Letzte || stored > now) {
        const double day = std::trunc(pair.Letzte);
        const auto seconds = static_cast<int64_t>(std::trunc((pair.Letzte - day) * 86400.0 + 0.2));
        changes.push_back({section, "AufrufT", std::to_string(static_cast<int64_t>(day))});
        changes.push_back({section, "AufrufS", std::to_string(seconds)});
    }
    if (changes.empty()) return {};
    IniResult written = ini.apply(changes);
    if (written && counted) pair.Anzahl = static_cast<int32_t>(count);
    return written;
}

}  // namespace

TVorgangsliste& TandrelCore::addJobFile(const std::string& path) {
    TVorgangsliste& file = ErsterVorgang.emplace_back();
    file.Datei = path;
    return file;
}

void TandrelCore::oeffnen(TVorgangsliste& file) {
    Vorgang = &file;
    IniFile ini(file.Datei);
    log(9, "Haupt: Vorgang wird geöffnet.");
    const int32_t anzahl = ini.readInteger("Allgemein", "Anzahl", 0);
    DateiVersion = lowByte(ini.readInteger("Allgemein", "Version", 0));
    if (DateiVersion < 1 || DateiVersion > MaxDateiVersion)
        loadProblem(file, versionProblem(ini.readString("Allgemein", "Version", "")) +
                              ", nicht geladen: " + file.Datei);
    else if (anzahl >= 1)
        loadPairs(ini, file, anzahl);
    log(3, "Haupt:  " + file.Datei + " geöffnet");
    armVorgangsTimer();
    ctx_.observer.queueChanged();
    status(1, "Geladen");
    status(0, "");
    ctx_.main.FormResize();
}

// Kept with the file so that a host without a log on screen can show it too.
void TandrelCore::loadProblem(TVorgangsliste& file, const std::string& text) {
    log(1, "Haupt:  " + text);
    file.Probleme.push_back(text);
}

void TandrelCore::loadPairs(IniFile& ini, TVorgangsliste& file, int32_t anzahl) {
    log(9, "Haupt: Einzelner Vorgang wird nun geöffnet.");
    const int32_t last = reachablePairs(ini, anzahl);
    for (int32_t n = 1; n <= last; ++n) loadPair(ini, file, n);
    if (DateiVersion == 1) {
        if (const IniResult written = ini.writeInteger("Allgemein", "Version", 2); !written)
            log(1, "Haupt:  Vorgangsdatei nicht umgestellt: " + written.message);
        DateiVersion = 2;
    }
    log(9, "Haupt: Vorgang ist geöffnet.");
    log(9, "Haupt:  Werte in Tabelle übernommen");
}

void TandrelCore::loadPair(IniFile& ini, TVorgangsliste& file, int32_t n) {
    TVergleichThread& pair = file.Paare.emplace_back();
    pair.Vorgang = &file;
    if (n == 1) ErsterVergleich = &file;
    const std::string section = pairSection(n);
    readPairKeys(ini, n, pair);
    if (!isKnownKind(pair.Art))
        loadProblem(file, section + " " + kindProblem(ini.readString(section, "Art", "")) +
                              ", wird nicht ausgeführt: " + file.Datei);
    if (DateiVersion == 1 && pair.Art == 2) {
        pair.Doppelt = 2;
        if (const IniResult written = ini.writeInteger(section, "Doppelt", 2); !written)
            log(1, "Haupt:  Vorgangsdatei nicht umgestellt: " + written.message);
    }
    const int32_t zeiten = reachableTimePoints(ini, n);
    for (int32_t k = 1; k <= zeiten; ++k) loadZeitpunkt(ini, pair, n, k);
    log(9, "Haupt: Einzelner Vorgang fertig geöffnet.");
}

void TandrelCore::loadZeitpunkt(const IniFile& ini, TVergleichThread& pair, int32_t n, int32_t k) {
    TZeitpunkt read;
    if (!readTimePoint(ini, n, k, read)) {
        log(1, "Haupt:  Zeitpunkt ohne gültige Uhrzeit übergangen: " + pair.Vorgang->Datei + " [" +
                   timeSection(n, k) + "]");
        return;
    }
    TZeitpunkt& zeitpunkt = pair.AZeiten.emplace_back(read);
    log(9, "Haupt: Einzelner Zeitpunkt wird gesetzt.");

    const TDateTime now = ctx_.run.clock.now();
    const DateTimeParts today = decodeDateTime(now);
    TDateTime due =
        encodeDateTime(today.year, today.month, today.day, zeitpunkt.Stunde, zeitpunkt.Minute);
    if (millisecondsBetween(now, due) < 0) due += 1;
    ErsterListe.insertTimed(TAusfuehrliste{due, &zeitpunkt, false, &pair, false});
    log(9, "Haupt: Zeitpunkt eingetragen.");
    if (zeitpunkt.Nachh) catchUpMissed(pair, zeitpunkt, due, now);
}

// Wakes the time triggers at the first waiting timed entry, if there is one.
void TandrelCore::armVorgangsTimer() {
    const auto waiting = ErsterListe.firstWaiting();
    if (waiting != ErsterListe.end()) armAt(*waiting);
}

// The timer wakes at the entry's time, but never sooner than 500 ms from now.
void TandrelCore::armAt(const TAusfuehrliste& entry) {
    TimerZeit = std::max<int64_t>(500, millisecondsBetween(ctx_.run.clock.now(), entry.Zeit));
    ctx_.VorgangsTimer.setInterval(TimerZeit);
    ctx_.VorgangsTimer.start();
}

// The write-back finds the pair's section again by its contents: the first section with the
// same folders, subfolder flag, kind and policy; 0 when there is none.
int32_t TandrelCore::pairSectionOf(const IniFile& ini, const TVergleichThread& pair) {
    const int32_t anzahl = ini.readInteger("Allgemein", "Anzahl", 0);
    DateiVersion = lowByte(ini.readInteger("Allgemein", "Version", 0));
    if (anzahl < 1 || DateiVersion < 1) return 0;
    const int32_t last = reachablePairs(ini, anzahl);
    for (int32_t n = 1; n <= last; ++n) {
        const std::string section = pairSection(n);
        if (ini.readString(section, "Herkunft", "") == pair.VonDir &&
            ini.readString(section, "Ziel", "") == pair.NachDir &&
            ini.readBool(section, "Unterverzeichnisse", false) == pair.UV &&
            ini.readInteger(section, "Art", 0) == pair.Art &&
            ini.readInteger(section, "Doppelt", 0) == pair.Doppelt)
            return n;
    }
    return 0;
}

// A pair of unknown kind was refused before it ran: nothing of it goes into the file.
void TandrelCore::writeBack(TVergleichThread& pair, int64_t count) {
    if (!isKnownKind(pair.Art)) return;
    IniFile ini(pair.Vorgang->Datei);
    const int32_t n = pairSectionOf(ini, pair);
    if (n == 0) return;
    const IniResult written = writeResult(ini, pairSection(n), pair, count, ctx_.run.clock.now());
    if (!written) log(1, "Liste: Ergebnis nicht zurückgeschrieben: " + written.message);
}

// The last run as the job file holds it now: the command line, or another copy of the
// program, may have run the pair and written its end since the file was loaded; the pair's
// memory fits only that end.
void TandrelCore::refreshRunRecord(TVergleichThread& pair) {
    if (!pair.Vorgang) return;
    const IniFile ini(pair.Vorgang->Datei);
    if (!ini.readError().empty()) return;
    const int32_t n = pairSectionOf(ini, pair);
    if (n == 0) return;
    TVergleichThread read;
    readPairKeys(ini, n, read);
    if (read.Letzte == pair.Letzte && read.Anzahl == pair.Anzahl) return;
    log(3, "Liste: Letzter Lauf aus der Vorgangsdatei übernommen: " + pair.VonDir + " - " +
               pair.NachDir);
    pair.Letzte = read.Letzte;
    pair.Anzahl = read.Anzahl;
}

}  // namespace tandrel
