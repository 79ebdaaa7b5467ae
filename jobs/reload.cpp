#include <algorithm>
#include <utility>

#include "jobs/jobfilekeys.h"
#include "jobs/tandrelcore.h"
#include "support/fileio.h"

namespace tandrel {
namespace {

// A pair section as the file holds it now, with the time points that can form a time.
struct PairSectionRead {
    int32_t n = 0;
    TVergleichThread keys;
};

// What the write-back finds a pair's section by: a pair with other values is another pair.
bool sameIdentity(const TVergleichThread& a, const TVergleichThread& b) {
    return a.VonDir == b.VonDir && a.NachDir == b.NachDir && a.UV == b.UV && a.Art == b.Art &&
           a.Doppelt == b.Doppelt;
}

bool sameTimePoint(const TZeitpunkt& a, const TZeitpunkt& b) {
    return a.Tag == b.Tag && a.Stunde == b.Stunde && a.Minute == b.Minute && a.Nachh == b.Nachh;
}

bool sameTriggers(const TVergleichThread& a, const TVergleichThread& b) {
    return a.AStart == b.AStart && a.AEnde == b.AEnde && a.AIdle == b.AIdle &&
           a.AnzHer == b.AnzHer &&
           std::equal(a.AZeiten.begin(), a.AZeiten.end(), b.AZeiten.begin(), b.AZeiten.end(),
                      sameTimePoint);
}

bool exists(const std::string& path) {
    FileInfo info;
    return statFollow(path, info) == PathState::Exists;
}

// The pair sections in file order; a version-1 file is converted as loading converts it.
std::vector<PairSectionRead> readPairSections(IniFile& ini, int8_t version) {
    std::vector<PairSectionRead> read;
    const int32_t last = reachablePairs(ini, ini.readInteger("Allgemein", "Anzahl", 0));
    for (int32_t n = 1; n <= last; ++n) {
        PairSectionRead& section = read.emplace_back();
        section.n = n;
        readPairKeys(ini, n, section.keys);
        if (version == 1 && section.keys.Art == 2) {
            section.keys.Doppelt = 2;
            ini.writeInteger(pairSection(n), "Doppelt", 2);
        }
        const int32_t zeiten = reachableTimePoints(ini, n);
        for (int32_t k = 1; k <= zeiten; ++k)
            if (TZeitpunkt t; readTimePoint(ini, n, k, t)) section.keys.AZeiten.push_back(t);
    }
    if (version == 1 && !read.empty()) ini.writeInteger("Allgemein", "Version", 2);
    return read;
}

std::vector<const TVergleichThread*> order(const std::list<TVergleichThread>& pairs) {
    std::vector<const TVergleichThread*> order;
    for (const TVergleichThread& p : pairs) order.push_back(&p);
    return order;
}

}  // namespace

bool TandrelCore::reloadJobFile(const std::string& path) {
    bool read = true;
    for (TVorgangsliste& file : ErsterVorgang)
        if (file.Datei == path) read = reload(file) && read;
    return read;
}

bool TandrelCore::reload(TVorgangsliste& file) {
    // A file being replaced may be missing for a moment: what is loaded stays.
    if (!exists(file.Datei)) return false;
    IniFile ini(file.Datei);
    if (!ini.readError().empty()) {
        log(1, "Haupt:  Vorgangsdatei nicht neu geladen: " + ini.readError());
        return false;
    }
    if (!reloadPairs(ini, file)) return true;
    log(3, "Haupt:  " + file.Datei + " neu geladen");
    if (ErsterVergleich == &file) ctx_.observer.shownJobFileChanged();
    ctx_.observer.queueChanged();
    armVorgangsTimer();
    SyncAllow();
    status(1, "Neu geladen");
    if (std::exchange(caughtUp_, false) && !Bootup) AuftraegePruefen();
    return true;
}

// Changes only what differs, so that reading back the program's own write-back changes
// nothing. True when a pair came, went, moved or took new triggers.
bool TandrelCore::reloadPairs(IniFile& ini, TVorgangsliste& file) {
    const std::vector<std::string> problemsBefore = std::move(file.Probleme);
    file.Probleme.clear();
    const int8_t version = lowByte(ini.readInteger("Allgemein", "Version", 0));
    std::vector<PairSectionRead> read;
    if (version < 1 || version > MaxDateiVersion)
        file.Probleme.push_back(versionProblem(ini.readString("Allgemein", "Version", "")) +
                                ", nicht geladen: " + file.Datei);
    else
        read = readPairSections(ini, version);

    const std::vector<const TVergleichThread*> before = order(file.Paare);
    std::list<TVergleichThread> now;
    bool changed = false;
    bool waits = false;
    for (PairSectionRead& section : read) {
        if (!isKnownKind(section.keys.Art))
            file.Probleme.push_back(pairSection(section.n) + " " +
                                    kindProblem(ini.readString(pairSection(section.n), "Art", "")) +
                                    ", wird nicht ausgeführt: " + file.Datei);
        const auto old = std::find_if(file.Paare.begin(), file.Paare.end(),
                                      [&](const auto& p) { return sameIdentity(p, section.keys); });
        if (old == file.Paare.end()) {
            TVergleichThread& pair = now.emplace_back(section.keys);
            pair.Vorgang = &file;
            pair.AZeiten.clear();
            loadTimePoints(ini, pair, section.n);
            changed = true;
            continue;
        }
        now.splice(now.end(), file.Paare, old);
        TVergleichThread& pair = now.back();
        // Another program ran the pair: its end is the one the pair's memory fits.
        if (!pair.Handle &&
            (pair.Letzte != section.keys.Letzte || pair.Anzahl != section.keys.Anzahl)) {
            pair.Letzte = section.keys.Letzte;
            pair.Anzahl = section.keys.Anzahl;
            ctx_.observer.pairChanged(pair);
        }
        if (sameTriggers(pair, section.keys)) continue;
        if (pair.Handle) {
            waits = true;
            continue;
        }
        pair.AStart = section.keys.AStart;
        pair.AEnde = section.keys.AEnde;
        pair.AIdle = section.keys.AIdle;
        pair.AnzHer = section.keys.AnzHer;
        ErsterListe.removeIf(
            [&](const TAusfuehrliste& e) { return !e.Starte && e.Vergleich == &pair; });
        pair.AZeiten.clear();
        loadTimePoints(ini, pair, section.n);
        changed = true;
    }
    // Pairs no section names any more: a running one goes after its run.
    for (auto pair = file.Paare.begin(); pair != file.Paare.end();) {
        if (pair->Handle) {
            waits = true;
            now.splice(now.end(), file.Paare, pair++);
            continue;
        }
        const TVergleichThread* gone = &*pair++;
        ErsterListe.removeIf([&](const TAusfuehrliste& e) { return e.Vergleich == gone; });
    }
    file.Paare.swap(now);  // the pairs that went are freed with now
    file.NeuLaden = waits;
    for (const std::string& problem : file.Probleme)
        if (std::find(problemsBefore.begin(), problemsBefore.end(), problem) ==
            problemsBefore.end())
            log(1, "Haupt:  " + problem);
    return changed || order(file.Paare) != before;
}

void TandrelCore::loadTimePoints(const IniFile& ini, TVergleichThread& pair, int32_t n) {
    const int32_t zeiten = reachableTimePoints(ini, n);
    for (int32_t k = 1; k <= zeiten; ++k) loadZeitpunkt(ini, pair, n, k);
}

}  // namespace tandrel
