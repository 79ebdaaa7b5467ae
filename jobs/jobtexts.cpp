/*
 * Builds the German display texts for a pair's kind, policy, state, folders and triggers from the
 * values passed in, changing nothing. Kind and policy are looked up by number and come back empty
 * when there is no text. Both state texts test Handle before Letzte, so a running pair shows as
 * running even if an earlier run is recorded. triggerLines gets its time lines from zeitpunktText,
 * which in turn uses weekdayLetters.
 */
#include "jobs/jobtexts.h"

#include <cstdio>

namespace tandrel {
namespace {

// The position is the Doppelt value, so reordering these entries changes what existing job files
// show.
const char* const kTwoWayPolicies[] = {
    "(Nachfragen bei doppelter Änderung)",        "(Neueren behalten bei doppelter Änderung)",
    "(Herkunft behalten bei doppelter Änderung)", "(Ziel behalten bei doppelter Änderung)",
    "(Beide behalten bei doppelter Änderung)",    "(Keine Aktion bei doppelter Änderung)"};
const char* const kOneWayPolicies[] = {"(Nur wenn Herkunft neuer)", "(Nur bei neuerem Ziel)",
                                       "(Immer Ziel überschreiben)"};
const char* const kArchivePolicies[] = {"(Inkrementell)", "(Allgemein)"};

template <size_t N>
std::string pick(const char* const (&texts)[N], int32_t index) {
    // Doppelt is a signed byte and may be negative or past the table: 2 for an archive pair gives
    // an empty text.
    return index >= 0 && static_cast<size_t>(index) < N ? texts[index] : "";
}

std::string twoDigits(int value) {
    // Room for any 32-bit int: -2147483648 takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

std::string kindText(int32_t Art) {
    switch (Art) {
        case 1:
            return "Neuere Dateien übertragen:";
        case 2:
            return "Herkunft speichern";
        case 3:
            return "Archivieren";
        default:
            return {};
    }
}

std::string policyText(int32_t Art, int32_t Doppelt) {
    switch (Art) {
        case 1:
            return pick(kTwoWayPolicies, Doppelt);
        case 2:
            return pick(kOneWayPolicies, Doppelt);
        case 3:
            return pick(kArchivePolicies, Doppelt);
        default:
            return {};
    }
}

std::string pairStateText(const TVergleichThread& pair) {
    const std::string kind = std::to_string(pair.Art) + ":";
    if (pair.Handle) return kind + "läuft";
    // Zero means no complete run yet, so there is no date to show: a pair of kind 2 then reads
    // "2:abgbr.".
    if (pair.Letzte != 0) return kind + systemShortDate(pair.Letzte);
    return kind + "abgbr.";
}

std::string syncStateText(const TVergleichThread& pair) {
    if (pair.Handle) return "Erstabgleich läuft.";
    if (pair.Letzte != 0) return "Letzter um " + systemDateTime(pair.Letzte);
    return "Erstabgleich abgebrochen.";
}

std::string folderCellText(const std::string& folder, bool UV) {
    return UV ? folder + " +" : folder;
}

std::string weekdayLetters(int32_t Tag) {
    static const char kSet[] = "MDMDFSS";
    static const char kUnset[] = "mdmdfss";
    std::string letters;
    // Bit 0 is Monday: Tag 5 gives "MdMdfss". Only bits 0 to 6 are tested, so a Tag that is
    // negative as a signed byte still shows its days.
    for (int day = 0; day < 7; ++day) letters += (Tag & (1 << day)) ? kSet[day] : kUnset[day];
    return letters;
}

std::string zeitpunktText(const TZeitpunkt& zeitpunkt) {
    std::string line = weekdayLetters(zeitpunkt.Tag) + " um " + twoDigits(zeitpunkt.Stunde) + ":" +
                       twoDigits(zeitpunkt.Minute) + " Uhr";
    if (zeitpunkt.Nachh) line += " (evtl. nachholen)";
    return line;
}

std::vector<std::string> triggerLines(const TVergleichThread& pair) {
    std::vector<std::string> lines;
    if (pair.AStart) lines.push_back("Beim Booten");
    if (pair.AEnde) lines.push_back("Beim Herunterfahren");
    if (pair.AIdle) lines.push_back("Beim Leerlauf");
    for (const TZeitpunkt& zeitpunkt : pair.AZeiten) lines.push_back(zeitpunktText(zeitpunkt));
    return lines;
}

}  // namespace tandrel
