/*
 * Reads the few main settings the editor uses, and chooses and remembers the folder for new job
 * files.
 */
#include "editor/editorsettings.h"

#include "support/settings.h"
#include "support/settingskeys.h"

namespace tandrel {

EditorSettings readEditorSettings(const ProgramPlaces& places) {
    MainSettings file;
    readMainSettings(places, file);
    EditorSettings s;
    s.SyncDirData = file.SyncDirData;
    // Only a missing entry falls back to the job folder; an empty one stays empty, and
    // defaultJobFolder handles it.
    s.SyncDir = file.SyncDir.value_or(places.jobs);
    s.SofortSync = file.SofortSync;
    return s;
}

std::string defaultJobFolder(const EditorSettings& settings, const std::string& jobFolder) {
    if (settings.SyncDirData > 0 && !settings.SyncDir.empty()) return settings.SyncDir;
    return jobFolder;
}

IniResult rememberJobFolder(const std::string& settingsFolder, const std::string& folder) {
    IniFile ini(settingsPath(settingsFolder));
    // Under 0 and 1 the stored folder is not overwritten.
    if (readSetting(ini, settingkeys::SyncDirData) != 2) return {};
    return writeSetting(ini, settingkeys::SyncDir, folder);
}

}  // namespace tandrel
