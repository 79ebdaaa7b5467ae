#include "editor/editorsettings.h"

#include "support/settings.h"
#include "support/settingskeys.h"

namespace tandrel {

EditorSettings readEditorSettings(const std::string& programFolder) {
    MainSettings file;
    readMainSettings(programFolder, file);
    EditorSettings s;
    s.SyncDirData = file.SyncDirData;
    s.SyncDir = file.SyncDir.value_or(programFolder);
    s.SofortSync = file.SofortSync;
    return s;
}

std::string defaultJobFolder(const EditorSettings& settings, const std::string& programFolder) {
    if (settings.SyncDirData > 0 && !settings.SyncDir.empty()) return settings.SyncDir;
    return programFolder;
}

IniResult rememberJobFolder(const std::string& programFolder, const std::string& folder) {
    IniFile ini(settingsPath(programFolder));
    if (readSetting(ini, settingkeys::SyncDirData) != 2) return {};
    return writeSetting(ini, settingkeys::SyncDir, folder);
}

}  // namespace tandrel
