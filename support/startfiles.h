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

}  // namespace tandrel
