#pragma once

#include <string>

namespace tandrel {

enum class LogFailureAnswer { Abort, Retry, Ignore };
// The buttons of the double-change question; Closed when it was shut without one.
enum class DoubleChangeAnswer { Ja, Nein, Ignorieren, Alles, Closed };

// The message boxes the core asks for. The GUI shows them, tests script the answers and
// the command line answers by a fixed rule. Any thread may ask; only the asker waits.
//
// Asked on a run's thread, the GUI shows a box that is not modal and the run waits for its
// answer; the GUI thread goes on with its event loop and never waits for the run (no nested
// event loop for a run's question). Asked on the GUI thread itself, a modal box may be used;
// queued calls (run ends) it delivers while open may re-enter the core, which allows that
// (TandrelCore).
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Error icon, one OK button.
    virtual void showError(const std::string& title, const std::string& text) = 0;
    // Warning icon, one OK button.
    virtual void showWarning(const std::string& title, const std::string& text) = 0;
    // Error icon, buttons Abort, Retry and Ignore.
    virtual LogFailureAnswer askLogFailure(const std::string& title, const std::string& text) = 0;
    // Warning icon, buttons "Ja" (the default), "Nein" (also Escape), "Ignorieren", "Alles".
    virtual DoubleChangeAnswer askDoubleChange(const std::string& title,
                                               const std::string& text) = 0;
    // Warning icon, buttons "Ja" and "Nein", "Nein" the default (also Escape and closing):
    // true only for "Ja". Asked before a run does what may be a mistake, such as emptying a
    // side.
    virtual bool askGoAhead(const std::string& title, const std::string& text) = 0;
    // The open dialog for a job file (filter "Vorgänge (*.kvd)|*.kvd|Alle Dateien (*.*)|*.*",
    // default extension kvd); false when the user cancels.
    virtual bool chooseJobFile(std::string& path) = 0;
};

}  // namespace tandrel
