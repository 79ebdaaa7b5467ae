#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/model.h"
#include "support/inifile.h"

namespace tandrel {

// A key of a section that the job-file format does not know; saved again as it was read.
struct KeptKey {
    std::string key;
    std::string value;
};

// A section that is neither "Allgemein" nor a pair's or time point's; kept as it is.
struct KeptSection {
    std::string name;
    std::vector<KeptKey> keys;
};

struct EditTimePoint {
    TZeitpunkt zeit;
    std::vector<KeptKey> kept;
};

// What the program finds a pair's section by when it writes its run record back.
struct PairKey {
    std::string von;
    std::string nach;
    bool uv = false;
    int32_t art = 0;
    int8_t doppelt = 0;
    bool operator==(const PairKey&) const = default;
};
PairKey keyOf(const TVergleichThread& pair);

// One pair as the editor holds it: the fields of the job model, the run record as the file
// holds it ("AufrufT", "AufrufS" here, "Zaehler" in pair.Anzahl) and its time points.
struct EditPair {
    TVergleichThread pair;  // its AZeiten stay empty: the time points are in zeiten
    int32_t aufrufT = 0;
    int32_t aufrufS = 0;
    std::vector<EditTimePoint> zeiten;
    std::vector<KeptKey> kept;
    // The key the file holds the pair under; none for a pair made or copied here. A pair
    // whose key changed is another pair to the program.
    std::optional<PairKey> readAs;
};

// A new pair as the editor offers it: two-way, subfolders, never run.
EditPair newPair();
// A new time point: every weekday at 12:00.
EditTimePoint newTimePoint();

// One job file in the editor. Read and written through the ini module with the loader's own
// key readers; keys and sections it does not know are kept.
class JobDocument {
public:
    // An empty job file without a path.
    JobDocument() = default;
    // Reads the file; what could not be read, was ignored or will be converted is in notes().
    static JobDocument open(const std::string& path);

    const std::string& path() const { return path_; }
    std::vector<EditPair> pairs;
    // What opening found: unreadable parts, counts beyond the sections, an old version.
    const std::vector<std::string>& notes() const { return notes_; }

    // The file was changed by someone else since it was opened or last saved here. The run
    // records that the program writes back after each run do not count.
    bool changedOnDisk() const;
    // Writes version 2 with "Anzahl" and "Zeiten" as held here, the sections of pairs and time
    // points beyond them removed. Saving to another path replaces what that file held.
    // A pair keeps its run record, the newest the file holds under its key; a pair that is
    // new or whose key changed starts without one (the program then deletes nothing in its
    // first run), keeping its count when its folders stayed.
    IniResult save(const std::string& path);

private:
    void readPairs(const IniFile& ini);
    void readPair(const IniFile& ini, int32_t n);
    void readKeptSections(const IniFile& ini);
    void noteUnreached(const IniFile& ini);
    void takeRunRecords(const IniFile& onDisk);
    std::vector<IniChange> changesFor(bool samePath) const;

    std::string path_;
    std::vector<std::string> notes_;
    std::vector<KeptKey> allgemeinKept_;
    std::vector<KeptSection> keptSections_;
    bool known_ = false;  // whether stamp_ describes the file at path_
    uint64_t stamp_ = 0;  // its contents' hash when read or written, 0: missing
};

// "Vorgang n" or "Zeit Vn Zk" with numbers as the loader finds them.
bool isNumberedSection(const std::string& name);

}  // namespace tandrel
