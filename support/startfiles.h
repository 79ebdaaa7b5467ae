#pragma once

#include <string>
#include <vector>

#include "support/inifile.h"

namespace tandrel {

// The start files "Vorgang n Datei" of section "Start" for n from 1 to "Anzahl", in order of
// n; gaps and entries above "Anzahl" are left out, empty paths stay in for the caller to skip.
std::vector<std::string> readStartFiles(const IniFile& ini);

// Erases section "Start" of folder + "Main.sda", writes "Anzahl" 0, the paths, then "Anzahl"
// the count; stops at the first refused write.
IniResult writeStartFiles(const std::string& folder, const std::vector<std::string>& paths);

}  // namespace tandrel
