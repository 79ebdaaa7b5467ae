/*
 * Checks a folder pair before it is saved and words each finding in German for the user. checkPair
 * looks at each folder alone, then at the two against each other, then at kind and policy;
 * findings are appended in that order and none stops the later checks. Folders are compared in a
 * resolved spelling, so two paths to one place are recognised. createFolderPath stands apart and
 * does change the disk.
 */
#include "editor/pairchecks.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "support/fileio.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// The folder as one spelling: "." and ".." resolved, no trailing "/", links followed where
// the folder exists.
std::string comparable(const std::string& folder) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::path(folder), error);
    // On an error, such as a loop of links, the path is tidied as text alone, so the comparison
    // still takes place with its links unresolved.
    std::string text = (error ? fs::path(folder).lexically_normal() : canonical).string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Both paths must come from comparable(). A shared beginning is not enough: "/data/ab" starts with
// "/data/a", but its character 7 is "b", not "/", so it is not inside. The root needs its own case
// because it already ends with the "/".
bool isInside(const std::string& inner, const std::string& outer) {
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           (outer == "/" || inner[outer.size()] == '/');
}

void checkFolder(std::vector<PairCheck>& checks, CheckField field, const std::string& folder) {
    if (folder.empty()) {
        checks.push_back({field, CheckLevel::Ablehnung, "Kein Verzeichnis angegeben"});
        return;
    }
    if (folder[0] != '/') {
        checks.push_back({field, CheckLevel::Ablehnung,
                          "Kein vollständiger Pfad: das Verzeichnis muss mit \"/\" beginnen"});
        return;
    }
    FileInfo info;
    int error = 0;
    switch (statFollow(folder, info, &error)) {
        case PathState::Missing:
            checks.push_back({field, CheckLevel::Warnung, "Verzeichnis nicht vorhanden",
                              field == CheckField::Ziel});
            return;
        case PathState::Unknown:
            checks.push_back({field, CheckLevel::Warnung,
                              "Verzeichnis nicht prüfbar (" + errorText(error) + ")"});
            return;
        case PathState::Exists:
            break;
    }
    if (info.type != EntryType::Folder)
        checks.push_back({field, CheckLevel::Warnung, "Kein Verzeichnis, sondern eine Datei"});
}

void checkFolders(std::vector<PairCheck>& checks, const TVergleichThread& pair) {
    // checkFolder has already refused empty and relative folders, so they get no second message
    // here; the empty tests must come first, as [0] is read after them.
    if (pair.VonDir.empty() || pair.NachDir.empty() || pair.VonDir[0] != '/' ||
        pair.NachDir[0] != '/')
        return;
    const std::string von = comparable(pair.VonDir);
    const std::string nach = comparable(pair.NachDir);
    if (von == nach)
        checks.push_back(
            {CheckField::Ziel, CheckLevel::Warnung, "Herkunft und Ziel sind dasselbe Verzeichnis"});
    else if (isInside(nach, von))
        checks.push_back({CheckField::Ziel, CheckLevel::Warnung, "Ziel liegt in der Herkunft"});
    else if (isInside(von, nach))
        checks.push_back({CheckField::Herkunft, CheckLevel::Warnung, "Herkunft liegt im Ziel"});
}

// The policies each kind knows: 0-5, 0-2, 0-1.
int highestPolicy(int32_t art) {
    // Unknown kinds also end up at 1, so checkPair asks isKnownKind first. With Art 2 and Doppelt
    // 3 the limit is 2 and the warning reads "0 bis 2".
    return art == 1 ? 5 : art == 2 ? 2 : 1;
}

}  // namespace

std::vector<PairCheck> checkPair(const TVergleichThread& pair) {
    std::vector<PairCheck> checks;
    checkFolder(checks, CheckField::Herkunft, pair.VonDir);
    checkFolder(checks, CheckField::Ziel, pair.NachDir);
    checkFolders(checks, pair);
    if (!isKnownKind(pair.Art)) {
        checks.push_back({CheckField::Art, CheckLevel::Ablehnung,
                          "Unbekannte Art " + std::to_string(pair.Art) + " (1, 2 oder 3)"});
    } else if (pair.Doppelt < 0 || pair.Doppelt > highestPolicy(pair.Art)) {
        checks.push_back({CheckField::Doppelt, CheckLevel::Warnung,
                          "Unbekannte Einstellung " + std::to_string(pair.Doppelt) +
                              " für diese Art (0 bis " + std::to_string(highestPolicy(pair.Art)) +
                              ")"});
    }
    return checks;
}

bool hasRefusal(const std::vector<PairCheck>& checks) {
    return std::any_of(checks.begin(), checks.end(),
                       [](const PairCheck& c) { return c.level == CheckLevel::Ablehnung; });
}

std::string createFolderPath(const std::string& folder) {
    std::error_code error;
    // A folder that already exists makes the call return false without an error, so the error code
    // is tested, not the result.
    fs::create_directories(folder, error);
    if (error) return "Verzeichnis nicht angelegt: " + folder + " (" + error.message() + ")";
    return {};
}

}  // namespace tandrel
