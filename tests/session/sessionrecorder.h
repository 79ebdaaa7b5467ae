#pragma once

#include <string>
#include <utility>
#include <vector>

#include "session/sessionclient.h"

namespace tandrel::test {

// The program's side of a session client: answers the end query as told and records what
// the client reports.
struct SessionRecorder {
    bool answer = true;
    std::vector<HoldReach> queries;
    int ends = 0;
    int cancels = 0;
    std::vector<std::pair<int, std::string>> logs;
    SessionEvents events{
        .queryEnd =
            [this](HoldReach reach) {
                queries.push_back(reach);
                return answer;
            },
        .endNow = [this] { ++ends; },
        .endCancelled = [this] { ++cancels; },
        .wokeUp = [] {},
        .log = [this](int level, const std::string& text) { logs.emplace_back(level, text); },
    };

    bool logged(int level, const std::string& part) const {
        for (const auto& [l, text] : logs)
            if (l == level && text.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace tandrel::test
