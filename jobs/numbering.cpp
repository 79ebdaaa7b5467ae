/*
 * Scans the section names for the highest number behind a prefix, which limits how far a count is
 * followed.
 */
#include "jobs/numbering.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace tandrel {

int32_t highestSectionNumber(const IniFile& ini, const std::string& prefix) {
    int32_t highest = 0;
    for (const std::string& name : ini.sections()) {
        // One to ten characters must follow the prefix, so stoll below cannot overflow.
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 10) continue;
        if (strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // Section names are built without leading zeros, so "Vorgang 03" must not raise the bound.
        if (digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            continue;
        const int64_t n = std::stoll(digits);
        if (n <= INT32_MAX) highest = std::max(highest, static_cast<int32_t>(n));
    }
    return highest;
}

}  // namespace tandrel
