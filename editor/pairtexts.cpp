#include "editor/pairtexts.h"

namespace tandrel {
namespace {

// The job display shows a policy in parentheses; the choice lists it without them.
std::string bare(const std::string& text) {
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        return text.substr(1, text.size() - 2);
    return text;
}

std::string twoDigits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

const std::vector<std::string>& kindLabels() {
    static const std::vector<std::string> labels = {"Abgleich, kopieren neuerer Dateien",
                                                    "Herkunft auf Ziel", "Archivieren"};
    return labels;
}

std::vector<std::string> policyLabels(int32_t art) {
    std::vector<std::string> texts;
    switch (art) {
        case 1:
            texts = {"(Nachfragen bei doppelter Änderung)",
                     "(Neueren behalten bei doppelter Änderung)",
                     "(Herkunft behalten bei doppelter Änderung)",
                     "(Ziel behalten bei doppelter Änderung)",
                     "(Beide behalten bei doppelter Änderung)",
                     "(Keine Aktion bei doppelter Änderung)"};
            break;
        case 2:
            texts = {"(Nur wenn Herkunft neuer)", "(Nur bei neuerem Ziel)",
                     "(Immer Ziel überschreiben)"};
            break;
        case 3:
            texts = {"(Inkrementell)", "(Allgemein)"};
            break;
        default:
            break;
    }
    for (std::string& t : texts) t = bare(t);
    return texts;
}

std::string weekdayLetters(int8_t tag) {
    static const char* const kSet = "MDMDFSS";
    static const char* const kUnset = "mdmdfss";
    std::string letters;
    for (int day = 0; day < 7; ++day) letters += (tag & (1 << day)) ? kSet[day] : kUnset[day];
    return letters;
}

std::string timePointLine(const TZeitpunkt& zeitpunkt) {
    return weekdayLetters(zeitpunkt.Tag) + " um " + twoDigits(zeitpunkt.Stunde) + ":" +
           twoDigits(zeitpunkt.Minute) + " Uhr" + (zeitpunkt.Nachh ? " (evtl. nachholen)" : "");
}

}  // namespace tandrel
