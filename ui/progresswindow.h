#pragma once

#include <QWidget>
#include <memory>

#include "engine/progress.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tandrel {

// The progress window of one run. It copies the run's progress state into its controls at
// screen pace, so the run never waits for the screen; "Abbrechen" and Escape set the run's
// cancel flag. It has no close button and stays until the run ends.
class KopieWindow : public QWidget {
public:
    static constexpr int kRefreshMs = 50;

    explicit KopieWindow(std::shared_ptr<TKopie> kopie);

    // Shows what the run holds now; the timer calls it while the window is open.
    void refresh();
    void AbbrechenClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTop();
    void buildFolders();
    void buildCopies();

    std::shared_ptr<TKopie> kopie_;
    ProgressView shown_;
    bool filled_ = false;
    QTimer* timer_ = nullptr;
    QLineEdit* VonDir = nullptr;
    QLineEdit* NachDir = nullptr;
    QCheckBox* UV = nullptr;
    QLabel* Art = nullptr;
    QLineEdit* AktVerz = nullptr;
    QProgressBar* GVerzeichnisse = nullptr;
    QLineEdit* AktDat = nullptr;
    QLabel* AnzahlDat = nullptr;
    QLabel* KB = nullptr;
    QProgressBar* GDateien = nullptr;
    QPushButton* Abbrechen = nullptr;
};

// Shows value of maximum as a bar and its percentage, rounded down; a value outside the
// range is held at its end, and a maximum of 0 shows 0 %.
void setBar(QProgressBar& bar, int64_t value, int64_t maximum);

}  // namespace tandrel
