#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

#include "engine/texthelpers.h"
#include "jobs/jobtexts.h"
#include "jobs/tandrelcore.h"
#include "support/displaylock.h"
#include "support/logwriter.h"
#include "ui/mainwindow.h"

namespace tandrel {

namespace {

// What a cell keeps of its width for its margins.
constexpr int kCellPadding = 8;

void setCell(QTableWidget* grid, int row, int column, const std::string& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(QString::fromStdString(text));
}

// The grids' first row holds the first entry; the core counts the heading as row 0.
int tableRow(int row) {
    return row - 1;
}

}  // namespace

// The job files, then the pairs of the first of them.
void TTandrel::Vorgaengezeichnen() {
    log_.MainLog(9, "Haupt:  VorgaengeZeichnen");
    const QSignalBlocker quiet(Vorgaenge);
    Vorgaenge->setRowCount(1);
    setCell(Vorgaenge, 0, 0, "");
    int row = 0;
    if (core_) {
        const int width = Vorgaenge->columnWidth(0) - kCellPadding;
        for (const TVorgangsliste& file : core_->ErsterVorgang) {
            Vorgaenge->setRowCount(row + 1);
            setCell(Vorgaenge, row, 0, Verzeichnisausgabe(file.Datei, width, textWidth_));
            ++row;
        }
    }
    Vorgaenge->setCurrentCell(0, 0);
    if (core_) core_->ErsterVergleich = core_->jobFileAtRow(1);
    Tabellezeichnen();
}

void TTandrel::VorgaengeSelectCell(int row) {
    if (core_) core_->VorgaengeSelectCell(row);
}

void TTandrel::fillPairRow(int row, const TVergleichThread& pair) {
    setCell(Anzeige, row, 0, pairStateText(pair));
    setCell(Anzeige, row, 1,
            Verzeichnisausgabe(folderCellText(pair.VonDir, pair.UV),
                               Anzeige->columnWidth(1) - kCellPadding, textWidth_));
    setCell(Anzeige, row, 2,
            Verzeichnisausgabe(folderCellText(pair.NachDir, pair.UV),
                               Anzeige->columnWidth(2) - kCellPadding, textWidth_));
}

// The pairs of the current job file; the selected row stays, or moves up to the last row.
void TTandrel::Tabellezeichnen() {
    lock_.take("Haupt: ", "Tabelle zeichnen vorbereiten");
    int top = std::max(anzeigeRow(), 1);
    const QSignalBlocker quiet(Anzeige);
    int next = 1;
    const TVorgangsliste* file = core_ ? core_->ErsterVergleich : nullptr;
    if (!file || file->Paare.empty()) {
        Anzeige->setRowCount(1);
        for (int column = 0; column < 3; ++column) setCell(Anzeige, 0, column, "");
        next = 2;
    }
    if (file) {
        for (const TVergleichThread& pair : file->Paare) {
            Anzeige->setRowCount(next);
            fillPairRow(tableRow(next), pair);
            ++next;
        }
    }
    if (top >= next) top = next - 1;
    lock_.release("Haupt: ");

    RowOld = -1;
    AnzeigeSetzen(top);

    lock_.take("Haupt: ", "Tabelle zeichnen beenden");
    Anzeige->setCurrentCell(tableRow(top), 0);
    lock_.release("Haupt: ");
    AnzeigeSelectCell(top);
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
        const bool shown = core_ && core_->ErsterVergleich;
        if (!shown) {
            Zeiten->clear();
            Status1->clear();
            Status2->clear();
        }
        if (row > 0 && shown) {
            lock_.take("Haupt: ", "Tabelle malen");
            log_.MainLog(9, "Haupt:  Anzeige: Reihe suchen");
            if (const TVergleichThread* pair = core_->pairAtRow(row)) {
                describePair(*pair);
                log_.MainLog(9, "Haupt:  Anzeige: Alles gesetzt");
            }
            lock_.release("Haupt: ");
        }
    }
    log_.MainLog(9, "Haupt:  Anzeige fertig gesetzt");
}

// The status panel follows the mouse over the pair grid; the setting "Hint" off keeps every
// tooltip of the program away.
bool TTandrel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && core_ && !core_->Settings.HintAn) return true;
    if (watched == Anzeige->viewport() && event->type() == QEvent::MouseMove) {
        const int row = Anzeige->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
        AnzeigeSetzen(row < 0 ? -1 : row + 1);
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tandrel
