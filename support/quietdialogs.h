#pragma once

#include "support/dialogs.h"

namespace tandrel {

// Shows nothing and answers by a fixed rule that never changes a file: go on past a log
// failure, leave a double change as it is, refuse
// what may be a mistake.
class QuietDialogs : public Dialogs {
public:
    void showError(const std::string&, const std::string&) override {}
    void showWarning(const std::string&, const std::string&) override {}
    LogFailureAnswer askLogFailure(const std::string&, const std::string&) override {
        return LogFailureAnswer::Ignore;
    }
    DoubleChangeAnswer askDoubleChange(const std::string&, const std::string&) override {
        return DoubleChangeAnswer::Ignorieren;
    }
    bool askGoAhead(const std::string&, const std::string&) override { return false; }
    bool chooseJobFile(std::string&) override { return false; }
};

}  // namespace tandrel
