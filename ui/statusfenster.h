#pragma once

#include <QThreadPool>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "jobs/queue.h"
#include "support/clock.h"
#include "support/dialogs.h"
#include "support/logtail.h"
#include "support/programfolder.h"
#include "ui/loglinesmodel.h"

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;

namespace tandrel {

class QueueModel;

// The status window: the execution queue and the log file, refreshed by hand or at an
// interval that is the time the last refresh took, at least 2 s. Shown without being
// modal; OK hides it.
class TStatusfenster : public QWidget {
    Q_OBJECT

public:
    // places: whose Main.sda names the log file, by default in the state folder.
    TStatusfenster(const Ausfuehrliste& queue, const ProgramPlaces& places, const Clock& clock,
                   Dialogs& dialogs, QWidget* parent = nullptr);
    ~TStatusfenster() override;

    const std::string& logFile() const { return Datei; }
    // The core's queue changed: shown anew when it is on screen.
    void queueChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildAuftraegePage();
    QWidget* buildLogPage();

    void FormCreate(const ProgramPlaces& places);
    void refresh();
    void AutoClick();
    void Vorgaenge();
    void LogNeu();
    void logRead(const LogTail::Read& read, LogLinesModel::Piece lines);
    void finishRefresh();
    void FormResize();
    int32_t secondOfDay() const;
    void setStatus(const QString& text);

    const Ausfuehrliste& queue_;
    const Clock& clock_;
    Dialogs& dialogs_;
    std::string Datei;
    int32_t Aktuell = 0;
    bool refreshing_ = false;

    QTabWidget* Seiten = nullptr;
    QWidget* Auftraege = nullptr;
    QWidget* LogDateien = nullptr;
    QLabel* MainText = nullptr;
    QTableView* Auftragsliste = nullptr;
    QListView* LogAnzeige = nullptr;
    LogLinesModel* logLines_ = nullptr;
    class GridTextWidth;
    std::unique_ptr<GridTextWidth> gridWidth_;
    QueueModel* queueRows_ = nullptr;
    std::shared_ptr<LogTail> logTail_;  // used by one read at a time, on the reader's thread
    QThreadPool logReader_;
    bool logReading_ = false;
    QCheckBox* Auto = nullptr;
    QPushButton* Erneuer = nullptr;
    QLabel* Status = nullptr;
    QPushButton* OK = nullptr;
    QTimer* AutoLogRenewTimer = nullptr;
};

}  // namespace tandrel
