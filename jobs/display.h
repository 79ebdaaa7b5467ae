#pragma once

#include <string>

namespace tandrel {

// What the core asks of the main window beyond drawing its state (CoreObserver). These calls
// only change what is shown; no logic depends on them. Called on the GUI thread only.
class MainDisplay {
public:
    virtual ~MainDisplay() = default;

    virtual void FormResize() = 0;
    // Panels from 0: hint, load state, number of runs, empty.
    virtual void setStatusText(int panel, const std::string& text) = 0;
    virtual void setSyncNowAuftragEnabled(bool enabled) = 0;
    virtual void parkMainWindow() = 0;
    virtual void hideMainWindow() = 0;
};

// The start screen that start-up drives; called on the GUI thread only.
class StartScreenDisplay {
public:
    virtual ~StartScreenDisplay() = default;

    virtual void showStartScreen() = 0;
    virtual void setStartAction(const std::string& text) = 0;
    virtual void setStartPosition(int position) = 0;
    virtual void closeStartScreen() = 0;
};

// The window shown while the end of the session waits for runs; called on the GUI thread
// only.
class ShutdownDisplay {
public:
    virtual ~ShutdownDisplay() = default;

    virtual void showShutdownWindow() = 0;
    // The session went on after all.
    virtual void hideShutdownWindow() {}
    // The item chosen: 0 shut down, 1 restart, 2 log off.
    virtual int shutdownChoice() const = 0;
};

}  // namespace tandrel
