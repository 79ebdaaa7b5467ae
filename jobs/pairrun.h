#pragma once

#include <string>

#include "engine/vergleiche.h"
#include "jobs/model.h"
#include "support/settings.h"

namespace tandrel {

// The values a run of the pair gets: its folders, kind and policy with the run settings.
VergleicheParams pairRunParams(const TVergleichThread& pair, const RunSettings& settings);
// The run of a pair as the dispatcher starts it: its values, the run settings and the memory
// of its last run in the program folder, which none of its roots may be. Not started yet.
Vergleiche* createPairRun(const RunContext& context, const TVergleichThread& pair,
                          const RunSettings& settings, const ProgramPlaces& places);

}  // namespace tandrel
