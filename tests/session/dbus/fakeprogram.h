/*
 * Gives a session client the callbacks of SessionEvents and turns each into a value that a test
 * can read. A test sets mayEnd before the query comes and looks at the counters, queries and lines
 * afterwards.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "session/sessionclient.h"

namespace tandrel::test {

// Stands in for the desktop program in the session clients' tests: answers queries as told and
// records what it hears.
struct FakeProgram {
    // The callbacks in events capture this, so a copy would record into the original. For the same
    // reason the object must outlive its client.
    FakeProgram() = default;
    FakeProgram(const FakeProgram&) = delete;
    FakeProgram& operator=(const FakeProgram&) = delete;

    bool mayEnd = true;
    std::vector<HoldReach> queries;
    int endNow = 0;
    int endCancelled = 0;
    int wokeUp = 0;
    std::vector<std::pair<int, std::string>> lines;
    SessionEvents events{
        .queryEnd =
            [this](HoldReach reach) {
                queries.push_back(reach);
                return mayEnd;
            },
        .endNow = [this] { ++endNow; },
        .endCancelled = [this] { ++endCancelled; },
        .wokeUp = [this] { ++wokeUp; },
        .log = [this](int level, const std::string& text) { lines.emplace_back(level, text); },
    };

    // The level must match exactly, the text only in part.
    bool logged(int level, const std::string& part) const {
        for (const auto& [lineLevel, text] : lines)
            if (lineLevel == level && text.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace tandrel::test
