#pragma once

#include <QFrame>
#include <string>

#include "jobs/display.h"

class QLabel;
class QProgressBar;

namespace tandrel {

// The start screen: product, version and build tag, the start-up step and its progress,
// shown while the program starts. Without frame, on top, centred.
class TStart : public QFrame, public StartScreenDisplay {
public:
    explicit TStart(QWidget* parent = nullptr);

    void showStartScreen() override;
    void setStartAction(const std::string& text) override;
    void setStartPosition(int position) override;
    void closeStartScreen() override;

private:
    // Start-up runs before the event loop: each step is painted at once.
    void paintNow();

    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Aktion = nullptr;
};

}  // namespace tandrel
