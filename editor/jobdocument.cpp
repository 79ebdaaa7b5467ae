/*
 * Reads a job file into an editable list of pairs and writes the list back under fresh section
 * numbers. Opening fills the pairs, then sets aside foreign keys and sections, then notes numbered
 * sections that no count reaches, a step that needs the pairs in place. Saving first fetches the
 * run records from disk, then builds one list of changes that drops the old numbered sections and
 * writes them anew. Two things remembered from the last read or save tie both directions together:
 * a stamp of the file's content, which reveals edits made elsewhere, and each pair's key, which
 * decides whether its run record still belongs to it.
 */
#include "editor/jobdocument.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>

#include "jobs/jobfilekeys.h"
#include "support/fileio.h"

namespace tandrel {
namespace {

constexpr const char* kAllgemein = "Allgemein";
// These key lists must match what changesFor writes. A written key that is missing here would also
// be collected as a foreign one and written twice; a listed key that changesFor leaves out would
// be lost when its section is rebuilt.
const std::vector<std::string> kAllgemeinKeys = {"Anzahl", "Version"};
const std::vector<std::string> kPairKeys = {"Herkunft", "Ziel",    "Unterverzeichnisse", "Art",
                                            "Doppelt",  "Booten",  "Herunterfahren",     "Idle",
                                            "Zeiten",   "Zaehler", "ZaehlArt",           "AufrufT",
                                            "AufrufS"};
const std::vector<std::string> kTimeKeys = {"Tag", "Stunde", "Minute", "Nachholen"};
constexpr size_t kNamesInNote = 5;

// In a NameSet "anzahl" and "Anzahl" are one element, so a key or section spelled in another case
// is neither taken for a foreign one nor kept twice.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};
using NameSet = std::set<std::string, CaseLess>;

// Separates an empty or blank file, which opens without a note, from one with other content. A
// file that cannot be read counts as having no text.
bool fileHasText(const std::string& path) {
    std::string bytes;
    return readRegularFile(path, bytes) == 0 &&
           bytes.find_first_not_of(" \t\r\n") != std::string::npos;
}

// The keys of a section that are not in known, the first of duplicates only.
std::vector<KeptKey> keptKeys(const IniFile& ini, const std::string& section,
                              const std::vector<std::string>& known) {
    // The known names start out as already seen, so the one failed insert below rules out both
    // them and repeated keys.
    NameSet seen(known.begin(), known.end());
    std::vector<KeptKey> kept;
    for (const std::string& key : ini.keys(section)) {
        if (!seen.insert(key).second) continue;
        kept.push_back({key, ini.readString(section, key, "")});
    }
    return kept;
}

// A value written so that reading gives it back: quoted where blanks at its ends or
// enclosing quotes would be dropped.
std::string iniValue(const std::string& value) {
    return cleanIniValue(value) == value ? value : "\"" + value + "\"";
}

void addKeys(std::vector<IniChange>& changes, const std::string& section,
             const std::vector<KeptKey>& keys) {
    for (const KeptKey& k : keys) changes.push_back({section, k.key, iniValue(k.value)});
}

void addInt(std::vector<IniChange>& changes, const std::string& section, const char* key,
            int64_t value) {
    changes.push_back({section, key, std::to_string(value)});
}

// Digits from pos up to end, without a leading zero, as the loader numbers its sections.
bool isNumber(const std::string& name, size_t pos, size_t end) {
    // An empty range fails, as do more than ten digits. "Vorgang 12" is tested from 8 to 10 and
    // passes; "Vorgang 07" fails on its zero.
    if (pos >= end || end - pos > 10 || name[pos] == '0') return false;
    for (size_t i = pos; i < end; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

bool startsWith(const std::string& name, const char* prefix) {
    return strncasecmp(name.c_str(), prefix, strlen(prefix)) == 0;
}

// Of seven names the first five appear, each in brackets, followed by ", ...", so that a badly
// damaged file still gives a short note.
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < kNamesInNote; ++i)
        text += (i ? ", [" : "[") + names[i] + "]";
    if (names.size() > kNamesInNote) text += ", ...";
    return text;
}

bool isRunKey(const std::string& line) {
    const std::string key = line.substr(0, line.find('='));
    for (const char* runKey : {"AufrufT", "AufrufS", "Zaehler"})
        if (strcasecmp(key.c_str(), runKey) == 0) return true;
    return false;
}

// The lines of the file without blanks at their ends, empty lines and the run records of
// the pair sections: what the user or another editor may have changed.
std::string withoutRunRecords(const std::string& bytes) {
    std::string kept;
    bool pairSectionOpen = false;
    size_t start = 0;
    while (start < bytes.size()) {
        // Either character ends a line. The "\n" of a "\r\n" pair then yields an empty line that
        // is dropped below, so a change of line endings alone does not alter the stamp.
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        line.erase(0, line.find_first_not_of(" \t"));
        // For a line of blanks only, the erase before has emptied it; the search then returns
        // npos, and npos + 1 wraps to 0, which is a valid position.
        line.erase(line.find_last_not_of(" \t") + 1);
        if (line.empty()) continue;
        // A section header switches the filter on or off: "Zaehler=3" is dropped under [Vorgang 1]
        // but stays under any section that is not a pair's.
        if (line[0] == '[') pairSectionOpen = startsWith(line, "[Vorgang ");
        if (pairSectionOpen && line[0] != '[' && isRunKey(line)) continue;
        kept += line + '\n';
    }
    return kept;
}

// What the file holds but for the run records, as one number: 0 when it is missing.
uint64_t contentStamp(const std::string& path) {
    std::string bytes;
    const int error = readRegularFile(path, bytes);
    if (error == ENOENT) return 0;
    if (error != 0) return 1 + static_cast<uint64_t>(error);
    // The top bit keeps a hash apart from 0 for a missing file and from the small error numbers,
    // where error 13 gives 14.
    return std::hash<std::string>{}(withoutRunRecords(bytes)) | (uint64_t{1} << 63);
}

}  // namespace

// The values that identify a pair when run records are matched. Editing one of them makes
// takeRunRecords treat the pair as another one; start options and time points do not count.
PairKey keyOf(const TVergleichThread& pair) {
    return {pair.VonDir, pair.NachDir, pair.UV, pair.Art, pair.Doppelt};
}

EditPair newPair() {
    EditPair p;
    p.pair.Art = 1;
    p.pair.UV = true;
    return p;
}

EditTimePoint newTimePoint() {
    EditTimePoint t;
    t.zeit.Tag = 127;
    return t;
}

bool isNumberedSection(const std::string& name) {
    if (startsWith(name, "Vorgang ")) return isNumber(name, 8, name.size());
    if (!startsWith(name, "Zeit V")) return false;
    // In "Zeit V3 Z2" the first number starts at 6 and z is 7, so the letter is at 8 and the
    // second number starts at 9. A name ending at the blank is rejected before name[z + 1] is
    // read.
    const size_t z = name.find(' ', 6);
    if (z == std::string::npos || z + 1 >= name.size() ||
        (name[z + 1] != 'Z' && name[z + 1] != 'z'))
        return false;
    return isNumber(name, 6, z) && isNumber(name, z + 2, name.size());
}

JobDocument JobDocument::open(const std::string& path) {
    JobDocument doc;
    doc.path_ = path;
    // Taken before the file is read: if another program writes in between, the stamp is the older
    // one and changedOnDisk reports the difference instead of hiding it.
    doc.stamp_ = contentStamp(path);
    doc.known_ = true;
    const IniFile ini(path);
    if (!ini.readError().empty()) {
        doc.notes_.push_back(ini.readError() + ": nichts übernommen");
        return doc;
    }
    doc.readPairs(ini);
    doc.readKeptSections(ini);
    doc.noteUnreached(ini);
    return doc;
}

void JobDocument::readPairs(const IniFile& ini) {
    const std::vector<std::string> sections = ini.sections();
    if (std::none_of(sections.begin(), sections.end(),
                     [](const std::string& s) { return strcasecmp(s.c_str(), kAllgemein) == 0; })) {
        if (fileHasText(path_))
            notes_.push_back("Kein Abschnitt [Allgemein]: keine Vorgangsdatei, nichts übernommen");
        return;
    }
    const std::string version = ini.readString(kAllgemein, "Version", "");
    const int8_t v = lowByte(ini.readInteger(kAllgemein, "Version", 0));
    if (v == 1)
        notes_.push_back(
            "Version 1: wird beim Speichern als Version 2 geschrieben (Art 2 mit "
            "Doppelt 2)");
    else if (version.empty())
        notes_.push_back("Ohne \"Version\": wird beim Speichern als Version 2 geschrieben");
    else if (v != 2 && !version.empty())
        notes_.push_back("Unbekannte \"Version\" " + version +
                         ": wird beim Speichern als Version 2 geschrieben");
    const int32_t anzahl = ini.readInteger(kAllgemein, "Anzahl", 0);
    const int32_t reachable = reachablePairs(ini, anzahl);
    // With "Anzahl" 5 and three sections present, pairs 1 to 3 are read and the note names both
    // numbers. Saving then writes the count of the pairs held here.
    if (anzahl > reachable)
        notes_.push_back("\"Anzahl\" nennt " + std::to_string(anzahl) + " Vorgänge, gelesen " +
                         std::to_string(std::max(reachable, 0)) + ": der Rest fehlt in der Datei");
    for (int32_t n = 1; n <= reachable; ++n) readPair(ini, n);
    // This has to come before readAs is set. Otherwise the conversion would look like an edit by
    // the user, and saving would clear the pair's run record.
    if (v == 1)
        for (EditPair& p : pairs)
            if (p.pair.Art == 2) p.pair.Doppelt = 2;
    // As the program converts a version-1 file when it loads it.
    for (EditPair& p : pairs) p.readAs = keyOf(p.pair);
}

void JobDocument::readPair(const IniFile& ini, int32_t n) {
    const std::string section = pairSection(n);
    EditPair& p = pairs.emplace_back();
    readPairKeys(ini, n, p.pair);
    p.aufrufT = ini.readInteger(section, "AufrufT", 0);
    p.aufrufS = ini.readInteger(section, "AufrufS", 0);
    p.kept = keptKeys(ini, section, kPairKeys);
    const int32_t declared = ini.readInteger(section, "Zeiten", 0);
    const int32_t zeiten = reachableTimePoints(ini, n);
    if (declared > zeiten)
        notes_.push_back("[" + section + "] \"Zeiten\" nennt " + std::to_string(declared) +
                         " Zeitpunkte, gelesen " + std::to_string(std::max(zeiten, 0)) +
                         ": der Rest fehlt in der Datei");
    for (int32_t k = 1; k <= zeiten; ++k) {
        EditTimePoint t;
        if (!readTimePoint(ini, n, k, t.zeit)) {
            notes_.push_back("[" + timeSection(n, k) +
                             "] ohne gültige Uhrzeit übergangen (wie beim Laden)");
            // Skipping leaves no gap in the saved file: if the second of three time points is
            // invalid, the third is written as number 2.
            continue;
        }
        t.kept = keptKeys(ini, timeSection(n, k), kTimeKeys);
        p.zeiten.push_back(std::move(t));
    }
}

void JobDocument::readKeptSections(const IniFile& ini) {
    allgemeinKept_ = keptKeys(ini, kAllgemein, kAllgemeinKeys);
    // [Allgemein] counts as seen because its foreign keys are held separately in allgemeinKept_;
    // numbered sections are left out because saving rebuilds them from the pairs.
    NameSet seen{kAllgemein};
    for (const std::string& name : ini.sections()) {
        if (isNumberedSection(name) || !seen.insert(name).second) continue;
        keptSections_.push_back({name, keptKeys(ini, name, {})});
    }
}

// Sections that no count reaches are dropped on saving; the user is told which.
void JobDocument::noteUnreached(const IniFile& ini) {
    NameSet reached;
    for (size_t n = 1; n <= pairs.size(); ++n) {
        const int32_t number = static_cast<int32_t>(n);
        reached.insert(pairSection(number));
        // Goes by the count in the file, not by p.zeiten, so a time point skipped for its invalid
        // time is not reported a second time as unreached.
        for (int32_t k = 1; k <= reachableTimePoints(ini, number); ++k)
            reached.insert(timeSection(number, k));
    }
    std::vector<std::string> unreached;
    for (const std::string& name : ini.sections())
        if (isNumberedSection(name) && !reached.count(name)) unreached.push_back(name);
    if (unreached.empty()) return;
    notes_.push_back(
        std::to_string(unreached.size()) +
        " Abschnitte ohne Zählung übergangen, beim Speichern entfernt: " + listed(unreached));
}

bool JobDocument::changedOnDisk() const {
    // A document that was neither opened nor saved has no file to compare with and so never
    // reports a change.
    return known_ && contentStamp(path_) != stamp_;
}

IniResult JobDocument::save(const std::string& path) {
    IniFile ini(path);
    const bool samePath = known_ && path == path_;
    // Must run before changesFor, which writes the records held in the pairs. When saving to
    // another path, the records of the file being replaced are not picked up.
    takeRunRecords(samePath ? ini : IniFile(""));
    std::vector<IniChange> changes;
    // Removals go ahead of the new contents because both name the same sections. Without them, a
    // list cut from five pairs to three would leave sections 4 and 5 behind. In the document's own
    // file other sections stay untouched; in another file everything old is removed.
    for (const std::string& name : ini.sections())
        if (!samePath || isNumberedSection(name)) changes.push_back({name, "", ""});
    const std::vector<IniChange> contents = changesFor(samePath);
    changes.insert(changes.end(), contents.begin(), contents.end());
    const IniResult result = ini.apply(changes);
    // On failure path, stamp and readAs keep their old values, so the document still belongs to
    // the file it came from and a new attempt starts from the same state.
    if (!result) return result;
    path_ = path;
    // Renewed so that the document's own write is not taken for a change made elsewhere.
    stamp_ = contentStamp(path);
    known_ = true;
    for (EditPair& p : pairs) p.readAs = keyOf(p.pair);
    return result;
}

// The program writes a pair's run record into the first section with the pair's key, also
// while the file is open here: that one is the newest. A pair that is new or whose key
// changed is another pair to the program; a record that was not its own could let a run
// take files it never saw for deleted ones.
void JobDocument::takeRunRecords(const IniFile& onDisk) {
    std::vector<std::pair<PairKey, int32_t>> sections;
    const int32_t count = reachablePairs(onDisk, onDisk.readInteger(kAllgemein, "Anzahl", 0));
    for (int32_t n = 1; n <= count; ++n) {
        TVergleichThread read;
        readPairKeys(onDisk, n, read);
        // Filled in ascending number, so the search below finds the first section with a key. The
        // match is by key and not by position, so a pair moved in the list keeps its record.
        sections.emplace_back(keyOf(read), n);
    }
    for (EditPair& p : pairs) {
        const PairKey key = keyOf(p.pair);
        // A new pair has no readAs, which also compares as unequal. A key changed and then changed
        // back before saving equals readAs again and keeps its record.
        if (p.readAs != key) {
            // Anzahl is tied to the two folders only: changing Art from 1 to 2 keeps it but still
            // clears Letzte, AufrufT and AufrufS. A new source or target clears all four.
            if (!p.readAs || p.readAs->von != key.von || p.readAs->nach != key.nach)
                p.pair.Anzahl = 0;
            p.pair.Letzte = 0;
            p.aufrufT = 0;
            p.aufrufS = 0;
            continue;
        }
        const auto found = std::find_if(sections.begin(), sections.end(),
                                        [&](const auto& s) { return s.first == key; });
        // With no matching section on disk the pair keeps the record it already holds.
        if (found == sections.end()) continue;
        TVergleichThread read;
        readPairKeys(onDisk, found->second, read);
        const std::string section = pairSection(found->second);
        p.pair.Anzahl = read.Anzahl;
        p.pair.Letzte = read.Letzte;
        p.aufrufT = onDisk.readInteger(section, "AufrufT", 0);
        p.aufrufS = onDisk.readInteger(section, "AufrufS", 0);
    }
}

std::vector<IniChange> JobDocument::changesFor(bool samePath) const {
    std::vector<IniChange> c;
    addInt(c, kAllgemein, "Anzahl", static_cast<int64_t>(pairs.size()));
    addInt(c, kAllgemein, "Version", 2);
    // In the document's own file the foreign keys and sections are still in place, since save
    // removes numbered sections only. Another file has been emptied, so they have to be written
    // there.
    if (!samePath) {
        addKeys(c, kAllgemein, allgemeinKept_);
        for (const KeptSection& s : keptSections_) addKeys(c, s.name, s.keys);
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        // Numbers follow the order of the list from 1 without gaps, matching the count written
        // above; the loader stops at the first number it cannot reach.
        const int32_t n = static_cast<int32_t>(i + 1);
        const EditPair& p = pairs[i];
        const std::string s = pairSection(n);
        c.push_back({s, "Herkunft", iniValue(p.pair.VonDir)});
        c.push_back({s, "Ziel", iniValue(p.pair.NachDir)});
        addInt(c, s, "Unterverzeichnisse", p.pair.UV);
        addInt(c, s, "Art", p.pair.Art);
        addInt(c, s, "Doppelt", p.pair.Doppelt);
        addInt(c, s, "Booten", p.pair.AStart);
        addInt(c, s, "Herunterfahren", p.pair.AEnde);
        addInt(c, s, "Idle", p.pair.AIdle);
        addInt(c, s, "Zeiten", static_cast<int64_t>(p.zeiten.size()));
        addInt(c, s, "Zaehler", p.pair.Anzahl);
        addInt(c, s, "ZaehlArt", p.pair.AnzHer);
        addInt(c, s, "AufrufT", p.aufrufT);
        addInt(c, s, "AufrufS", p.aufrufS);
        addKeys(c, s, p.kept);
        for (size_t j = 0; j < p.zeiten.size(); ++j) {
            const EditTimePoint& t = p.zeiten[j];
            const std::string z = timeSection(n, static_cast<int32_t>(j + 1));
            // The cast keeps a negative Tag out of the file: -128 is written as 128.
            addInt(c, z, "Tag", static_cast<uint8_t>(t.zeit.Tag));
            addInt(c, z, "Stunde", t.zeit.Stunde);
            addInt(c, z, "Minute", t.zeit.Minute);
            addInt(c, z, "Nachholen", t.zeit.Nachh);
            addKeys(c, z, t.kept);
        }
    }
    return c;
}

}  // namespace tandrel
