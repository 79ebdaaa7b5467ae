#include "support/startfiles.h"

#include <strings.h>

#include <algorithm>
#include <map>

#include "support/settings.h"
#include "support/settingskeys.h"

namespace tandrel {

using namespace settingkeys;

namespace {

std::string startKey(size_t n) {
    return "Vorgang " + std::to_string(n) + " Datei";
}

// n of a key "Vorgang n Datei", or 0.
long startKeyNumber(const std::string& key) {
    const std::string head = "vorgang ";
    const std::string tail = " datei";
    if (key.size() <= head.size() + tail.size()) return 0;
    if (strncasecmp(key.c_str(), head.c_str(), head.size()) != 0) return 0;
    if (strcasecmp(key.c_str() + key.size() - tail.size(), tail.c_str()) != 0) return 0;
    const std::string digits = key.substr(head.size(), key.size() - head.size() - tail.size());
    int32_t n = 0;
    // Only the exact key "Vorgang 1 Datei" names the first entry, not "Vorgang 01 Datei".
    if (digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    if (!parseIniInteger(digits, n)) return 0;
    return n;
}

}  // namespace

std::vector<std::string> readStartFiles(const IniFile& ini) {
    const int32_t count = readSetting(ini, Anzahl);
    // Looked up by the keys present, so a count far above them costs nothing.
    std::map<long, std::string> found;
    for (const std::string& key : ini.keys(kStart)) {
        const long n = startKeyNumber(key);
        if (n >= 1 && n <= count && !found.count(n))
            found.emplace(n, ini.readString(kStart, key, ""));
    }
    std::vector<std::string> paths;
    for (auto& [n, path] : found) paths.push_back(std::move(path));
    return paths;
}

IniResult writeStartFiles(const std::string& folder, const std::vector<std::string>& paths) {
    // "Anzahl" goes in first so that it heads the section; its value follows the paths.
    std::vector<IniChange> changes = {{kStart, "", ""}, settingChange(Anzahl, 0)};
    for (size_t i = 0; i < paths.size(); ++i)
        changes.push_back({kStart, startKey(i + 1), paths[i]});
    changes.push_back(settingChange(Anzahl, static_cast<int64_t>(paths.size())));
    return IniFile(settingsPath(folder)).apply(changes);
}

IniResult addStartFile(const std::string& folder, const std::string& path, bool& added) {
    added = false;
    const IniFile settings(settingsPath(folder));
    if (!settings.readError().empty()) return {false, settings.readError()};
    std::vector<std::string> paths = readStartFiles(settings);
    if (std::find(paths.begin(), paths.end(), path) != paths.end()) return {};
    paths.push_back(path);
    const IniResult written = writeStartFiles(folder, paths);
    added = written.ok;
    return written;
}

}  // namespace tandrel
