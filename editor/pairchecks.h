#pragma once

#include <string>
#include <vector>

#include "jobs/model.h"

namespace tandrel {

enum class CheckField { Herkunft, Ziel, Art, Doppelt };
// A warning lets the pair be saved once the user confirms; a refusal does not, because the
// run would refuse the pair anyway.
enum class CheckLevel { Warnung, Ablehnung };

struct PairCheck {
    CheckField field;
    CheckLevel level;
    std::string text;
    bool offerCreate = false;  // a missing target the editor may create
};

// What is wrong with a pair's folders, kind and policy; empty when nothing is.
std::vector<PairCheck> checkPair(const TVergleichThread& pair);
bool hasRefusal(const std::vector<PairCheck>& checks);

// Creates a missing folder with its parents; empty on success, else why not.
std::string createFolderPath(const std::string& folder);

}  // namespace tandrel
