/*
 * Maps the numbered sections of a job file to pair and time point fields, and words the reasons
 * for refusing a file or a pair. A caller takes its bound from reachablePairs or
 * reachableTimePoints, then reads the sections from 1 up to it. Missing keys fall back to the
 * defaults given here; only readTimePoint rejects values, so judging version and kind is left to
 * the caller.
 */
#include "jobs/jobfilekeys.h"

#include <algorithm>

#include "jobs/numbering.h"

namespace tandrel {

std::string pairSection(int32_t n) {
    return "Vorgang " + std::to_string(n);
}

std::string timeSection(int32_t n, int32_t k) {
    return "Zeit V" + std::to_string(n) + " Z" + std::to_string(k);
}

int8_t lowByte(int32_t value) {
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xff));
}

// The bound is the highest number, not a tally: with anzahl 5 and sections 1 and 3 it is 3, so
// section 2 is still read and yields defaults.
int32_t reachablePairs(const IniFile& ini, int32_t anzahl) {
    return std::min(anzahl, highestSectionNumber(ini, "Vorgang "));
}

int32_t reachableTimePoints(const IniFile& ini, int32_t n) {
    return std::min(ini.readInteger(pairSection(n), "Zeiten", 0),
                    highestSectionNumber(ini, "Zeit V" + std::to_string(n) + " Z"));
}

void readPairKeys(const IniFile& ini, int32_t n, TVergleichThread& pair) {
    const std::string section = pairSection(n);
    pair.VonDir = ini.readString(section, "Herkunft", "");
    pair.NachDir = ini.readString(section, "Ziel", "");
    pair.UV = ini.readBool(section, "Unterverzeichnisse", false);
    pair.Art = ini.readInteger(section, "Art", 0);
    pair.Doppelt = lowByte(ini.readInteger(section, "Doppelt", 0));
    pair.AStart = ini.readBool(section, "Booten", false);
    pair.AEnde = ini.readBool(section, "Herunterfahren", false);
    pair.AIdle = ini.readBool(section, "Idle", false);
    pair.Anzahl = ini.readInteger(section, "Zaehler", 0);
    pair.AnzHer = ini.readBool(section, "ZaehlArt", false);
    // Whole days plus the seconds of the day as a fraction: AufrufT 45000 and AufrufS 43200 give
    // 45000.5. With both keys missing it is 0, which means never run.
    pair.Letzte =
        ini.readInteger(section, "AufrufT", 0) + ini.readInteger(section, "AufrufS", 0) / 86400.0;
}

bool readTimePoint(const IniFile& ini, int32_t n, int32_t k, TZeitpunkt& zeitpunkt) {
    const std::string section = timeSection(n, k);
    const int32_t stunde = ini.readInteger(section, "Stunde", 12);
    const int32_t minute = ini.readInteger(section, "Minute", 0);
    // Checked before narrowing to a byte, where 263 would turn into 7; on false zeitpunkt is left
    // untouched.
    if (stunde < 0 || stunde > 23 || minute < 0 || minute > 59) return false;
    zeitpunkt.Tag = lowByte(ini.readInteger(section, "Tag", 0));
    zeitpunkt.Stunde = static_cast<int8_t>(stunde);
    zeitpunkt.Minute = static_cast<int8_t>(minute);
    zeitpunkt.Nachh = ini.readBool(section, "Nachholen", false);
    return true;
}

std::string versionProblem(const std::string& version) {
    if (version.empty()) return "Vorgangsdatei ohne \"Version\"";
    return "Vorgangsdatei mit unbekannter \"Version\" " + version + " (gelesen werden 1 und 2)";
}

std::string kindProblem(const std::string& kind) {
    if (kind.empty()) return "ohne \"Art\"";
    return "mit unbekannter \"Art\" " + kind + " (1, 2 oder 3)";
}

}  // namespace tandrel
