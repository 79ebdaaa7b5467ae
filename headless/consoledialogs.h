#pragma once

#include <optional>

#include "headless/console.h"
#include "support/dialogs.h"

namespace tandrel {

// Message boxes as lines on the console's error stream: the title, then the text. The double-change
// question takes the answer given on the command line; without one it counts as closed.
// Whether to go on past a mass deletion is said on the command line too; without it, no.
class ConsoleDialogs : public Dialogs {
public:
    ConsoleDialogs(Console& console, std::optional<DoubleChangeAnswer> answer,
                   bool goAhead = false);

    void showError(const std::string& title, const std::string& text) override;
    void showWarning(const std::string& title, const std::string& text) override;
    LogFailureAnswer askLogFailure(const std::string& title, const std::string& text) override;
    DoubleChangeAnswer askDoubleChange(const std::string& title, const std::string& text) override;
    bool askGoAhead(const std::string& title, const std::string& text) override;
    bool chooseJobFile(std::string&) override { return false; }

private:
    void print(const std::string& title, const std::string& text);

    Console& console_;
    const std::optional<DoubleChangeAnswer> answer_;
    const bool goAhead_;  // --allow-mass-delete
};

}  // namespace tandrel
