#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tandrel {

// The words the editor offers for a pair, the same as the run's and the job display's.
// The three kinds, for kind 1, 2, 3, as the run names them.
const std::vector<std::string>& kindLabels();
// The policies of a kind as the job display names them, for Doppelt 0, 1, ...; none for an
// unknown kind.
std::vector<std::string> policyLabels(int32_t art);

}  // namespace tandrel
