#include "editor/pairtexts.h"

#include "jobs/jobtexts.h"

namespace tandrel {
namespace {

// The job display shows a policy in parentheses; the choice lists it without them.
std::string bare(const std::string& text) {
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

const std::vector<std::string>& kindLabels() {
    static const std::vector<std::string> labels = {"Abgleich, kopieren neuerer Dateien",
                                                    "Herkunft auf Ziel", "Archivieren"};
    return labels;
}

std::vector<std::string> policyLabels(int32_t art) {
    std::vector<std::string> labels;
    for (int32_t doppelt = 0;; ++doppelt) {
        const std::string text = policyText(art, doppelt);
        if (text.empty()) return labels;
        labels.push_back(bare(text));
    }
}

}  // namespace tandrel
