#include "editor/editorsettings.h"

#include "support/settings.h"

namespace tandrel {
namespace {

constexpr const char* kData = "Data";

}  // namespace

EditorSettings readEditorSettings(const std::string& programFolder) {
    const IniFile ini(settingsPath(programFolder));
    EditorSettings s;
    s.SyncDirData = ini.readInteger(kData, "SyncDirData", 0);
    s.SyncDir = ini.readString(kData, "SyncDir", programFolder);
    s.SofortSync = ini.readBool(kData, "SofortSync", true);
    return s;
}

std::string defaultJobFolder(const EditorSettings& settings, const std::string& programFolder) {
    if (settings.SyncDirData > 0 && !settings.SyncDir.empty()) return settings.SyncDir;
    return programFolder;
}

IniResult rememberJobFolder(const std::string& programFolder, const std::string& folder) {
    IniFile ini(settingsPath(programFolder));
    if (ini.readInteger(kData, "SyncDirData", 0) != 2) return {};
    return ini.writeString(kData, "SyncDir", folder);
}

}  // namespace tandrel
