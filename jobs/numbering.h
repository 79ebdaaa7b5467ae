#pragma once

#include <cstdint>
#include <string>

#include "support/inifile.h"

namespace tandrel {

// The highest n of the sections named prefix + n (n in decimal without leading zeros).
// A count in a job file is never followed beyond it: the sections past it do not exist.
int32_t highestSectionNumber(const IniFile& ini, const std::string& prefix);

}  // namespace tandrel
