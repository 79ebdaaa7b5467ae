#pragma once

#include <string>

#include "support/inifile.h"
#include "support/programfolder.h"

namespace tandrel {

// The editor's settings in Main.sda, section "Data", as the settings dialog stores them.
struct EditorSettings {
    int32_t SyncDirData = 0;  // where new job files go: 0 the job folder, 1 SyncDir, 2 last used
    std::string SyncDir;
    bool SofortSync = true;  // a new job file's pairs run at once
};

EditorSettings readEditorSettings(const ProgramPlaces& places);
// The folder a new job file is offered in; jobFolder unless the settings name another.
std::string defaultJobFolder(const EditorSettings& settings, const std::string& jobFolder);
// Remembers the folder a job file was saved in, when the setting asks for the last one.
IniResult rememberJobFolder(const std::string& settingsFolder, const std::string& folder);

}  // namespace tandrel
