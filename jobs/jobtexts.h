#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/model.h"

namespace tandrel {

// The texts the job display shows for a pair; the windows only place them.

// "Art:" of the status panel; empty for a kind without text (the label keeps its text).
std::string kindText(int32_t Art);
// The policy line under it; empty when the kind has none for that value (the line keeps its
// text, and for an unknown kind stays hidden).
std::string policyText(int32_t Art, int32_t Doppelt);
// Column 0 of the pair grid: the kind number, ":", then "läuft", the date of the last run or
// "abgbr.".
std::string pairStateText(const TVergleichThread& pair);
// "Abgleich:" of the status panel.
std::string syncStateText(const TVergleichThread& pair);
// A folder column of the pair grid before shortening: " +" marks subfolders taking part.
std::string folderCellText(const std::string& folder, bool UV);
// The seven weekday letters, Monday first: capital when the day is set.
std::string weekdayLetters(int32_t Tag);
// One time point: "MdMdFss um 07:05 Uhr (evtl. nachholen)".
std::string zeitpunktText(const TZeitpunkt& zeitpunkt);
// The lines of the trigger list: boot, shutdown and idle, then each time point.
std::vector<std::string> triggerLines(const TVergleichThread& pair);

}  // namespace tandrel
