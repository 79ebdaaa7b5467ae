#pragma once

#include <string>

namespace tandrel {

// What the core asks of the windows. These calls only change what is shown; the two
// selection queries report the rows selected in the grids (0 is the heading).
class Display {
public:
    virtual ~Display() = default;

    virtual void Vorgaengezeichnen() = 0;
    virtual void Tabellezeichnen() = 0;
    virtual void FormResize() = 0;
    // Panels from 0: hint, load state, number of runs, ...
    virtual void setStatusText(int panel, const std::string& text) = 0;
    virtual void setSyncNowAuftragEnabled(bool enabled) = 0;
    virtual int vorgaengeRow() const = 0;
    virtual int anzeigeRow() const = 0;

    virtual void showStartScreen() = 0;
    virtual void setStartAction(const std::string& text) = 0;
    virtual void setStartPosition(int position) = 0;
    virtual void closeStartScreen() = 0;

    virtual void parkMainWindow() = 0;
    virtual void hideMainWindow() = 0;
    virtual void showShutdownWindow() = 0;
    // The item chosen in the shutdown window: 0 shut down, 1 restart, 2 log off.
    virtual int shutdownChoice() const = 0;
};

}  // namespace tandrel
