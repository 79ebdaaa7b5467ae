#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

#include "jobs/jobtexts.h"
#include "jobs/tandrelcore.h"
#include "support/logwriter.h"
#include "ui/jobgridmodels.h"
#include "ui/mainwindow.h"

namespace tandrel {

// The job files anew, the first one selected, then its pairs. Both models let go of what
// the core removed before anything else may run queued calls (a question about the log).
void TTandrel::Vorgaengezeichnen() {
    {
        const QSignalBlocker quiet(Vorgaenge->selectionModel());
        jobFiles_->reload();
        pairs_->reload();
        Vorgaenge->setCurrentIndex(jobFiles_->index(0, 0));
    }
    log_.MainLog(9, "Haupt:  VorgaengeZeichnen");
    Tabellezeichnen();
}

void TTandrel::VorgaengeSelectCell(int row) {
    if (core_) core_->VorgaengeSelectCell(row);
}

// The pairs of the shown job file; the selected row stays, or moves up to the last row.
void TTandrel::Tabellezeichnen() {
    int top = std::max(anzeigeRow(), 1);
    {
        const QSignalBlocker quiet(Anzeige->selectionModel());
        pairs_->reload();
        top = std::min(top, pairs_->rowCount());
        Anzeige->setCurrentIndex(pairs_->index(top - 1, 0));
    }
    RowOld = -1;
    AnzeigeSetzen(top);
    AnzeigeSelectCell(top);
    log_.MainLog(9, "Haupt:  Tabelle gezeichnet");
}

// A run started or ended: its row, and the status panel when it describes that pair.
void TTandrel::pairChanged(const TVergleichThread& pair) {
    const int row = pairs_->pairChanged(pair);
    if (row < 0) return;
    if (row + 1 == RowOld) {
        RowOld = -1;
        AnzeigeSetzen(row + 1);
    }
    log_.MainLog(9, "Haupt:  Tabelle gezeichnet");
}

void TTandrel::AnzeigeSelectCell(int row) {
    if (core_) core_->AnzeigeSelectCell(row);
}

void TTandrel::describePair(const TVergleichThread& pair) {
    Status3->hide();
    log_.MainLog(9, "Haupt:  Anzeige: Status feststellen");
    if (isKnownKind(pair.Art)) {
        Status1->setText(QString::fromStdString(kindText(pair.Art)));
        const std::string policy = policyText(pair.Art, pair.Doppelt);
        if (!policy.empty()) Status3->setText(QString::fromStdString(policy));
        Status3->show();
    }
    log_.MainLog(9, "Haupt:  Anzeige: Sync feststellen");
    Status2->setText(QString::fromStdString(syncStateText(pair)));
    Zeiten->clear();
    for (const std::string& line : triggerLines(pair))
        Zeiten->addItem(QString::fromStdString(line));
}

// The pair at that row in the status panel; the same row twice in a row costs nothing.
void TTandrel::AnzeigeSetzen(int row) {
    log_.MainLog(9, "Haupt:  Anzeige wird gesetzt");
    if (row != RowOld) {
        RowOld = row;
        const bool shown = core_ && core_->shownJobFile();
        if (!shown) {
            Zeiten->clear();
            Status1->clear();
            Status2->clear();
        }
        if (row > 0 && shown) {
            log_.MainLog(9, "Haupt:  Anzeige: Reihe suchen");
            if (const TVergleichThread* pair = core_->pairAtRow(row)) {
                describePair(*pair);
                log_.MainLog(9, "Haupt:  Anzeige: Alles gesetzt");
            }
        }
    }
    log_.MainLog(9, "Haupt:  Anzeige fertig gesetzt");
}

// The status panel follows the mouse over the pair grid; the setting "Hint" off keeps every
// tooltip of the program away.
bool TTandrel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && core_ && !core_->settings().HintAn) return true;
    if (watched == Anzeige->viewport() && event->type() == QEvent::MouseMove) {
        const int row = Anzeige->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
        AnzeigeSetzen(row < 0 ? -1 : row + 1);
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tandrel
