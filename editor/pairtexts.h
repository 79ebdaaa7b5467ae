#pragma once

#include <string>
#include <vector>

#include "jobs/model.h"

namespace tandrel {

// The words the editor shows for a pair, the same as the run's and the job display's.
// The three kinds, for kind 1, 2, 3.
const std::vector<std::string>& kindLabels();
// The policies of a kind, for Doppelt 0, 1, ...; none for an unknown kind.
std::vector<std::string> policyLabels(int32_t art);
// The weekday letters, Monday first, capital when the day is set.
std::string weekdayLetters(int8_t tag);
// A time point's line: "MdMdFss um 07:05 Uhr (evtl. nachholen)".
std::string timePointLine(const TZeitpunkt& zeitpunkt);

}  // namespace tandrel
