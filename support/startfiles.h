#pragma once

#include <string>
#include <vector>

#include "support/inifile.h"

namespace tandrel {

// The start files "Vorgang n Datei" of section "Start" for n from 1 to "Anzahl", in order of
// n; gaps and entries above "Anzahl" are left out, empty paths stay in for the caller to skip.
std::vector<std::string> readStartFiles(const IniFile& ini);

// Replaces section "Start" of folder + "Main.sda" with "Anzahl" and the paths, in one replace
// of the file: a refused write leaves the old list whole.
IniResult writeStartFiles(const std::string& folder, const std::vector<std::string>& paths);

// Adds path at the end of the start files stored in folder + "Main.sda" unless it is among
// them; added says whether it was written. A settings file that cannot be read is not
// written.
IniResult addStartFile(const std::string& folder, const std::string& path, bool& added);

}  // namespace tandrel
