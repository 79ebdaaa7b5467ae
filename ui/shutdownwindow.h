#pragma once

#include <QDialog>
#include <functional>

#include "jobs/display.h"

class QButtonGroup;

namespace tandrel {

// The shutdown window: shown when the end of the session was held back for shutdown runs;
// the user chooses what happens once they are over, or ends the session at once. It has
// no close box; only the end of the session takes it away.
class TShutform : public QDialog, public ShutdownDisplay {
public:
    // shutsofortClick: what "Sofort herunterfahren" does (the core's ShutsofortClick).
    explicit TShutform(std::function<void()> shutsofortClick, QWidget* parent = nullptr);

    // Shown without waiting for it.
    void showShutdownWindow() override;
    void hideShutdownWindow() override { hide(); }
    // The item chosen: 0 shut down, 1 restart, 2 log off.
    int shutdownChoice() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QButtonGroup* Auftrag_ = nullptr;
    std::function<void()> shutsofortClick_;
};

}  // namespace tandrel
