/*
 * Shows the job queue and the log on two tabs. Showing the window, changing tab, the button and
 * the timer lead to refresh(), which stops the timer, then either reloads the queue rows at once
 * or starts a log read on logReader_, whose result returns to the window's thread in logRead(). A
 * successful pass ends in finishRefresh(), which sets the next interval from the time taken.
 * Aktuell first holds the second of the day the pass began, then its length. The widgets are built
 * before FormCreate(), because its first refresh uses them.
 */
#include "ui/statusfenster.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/textwidth.h"
#include "support/fileio.h"
#include "support/inifile.h"
#include "support/settings.h"
#include "support/settingskeys.h"
#include "ui/loglinesmodel.h"
#include "ui/queuemodel.h"

namespace tandrel {
namespace {

// The frame of the window as designed: its outer size is the client size plus this.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 28;
constexpr int kNarrowColumn = 64;

}  // namespace

// Adapts QFontMetrics to the TextWidth interface handed to QueueModel. The metrics are a snapshot:
// a font set on the grid later is not followed.
class TStatusfenster::GridTextWidth : public TextWidth {
public:
    explicit GridTextWidth(const QFont& font) : metrics_(font) {}
    int width(const std::string& text) const override {
        return metrics_.horizontalAdvance(QString::fromStdString(text));
    }

private:
    QFontMetrics metrics_;
};

TStatusfenster::TStatusfenster(const Ausfuehrliste& queue, const ProgramPlaces& places,
                               const Clock& clock, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), queue_(queue), clock_(clock), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Statusfenster"));
    setWindowTitle(QStringLiteral("Statusfenster"));

    Seiten = new QTabWidget(this);
    Seiten->setObjectName(QStringLiteral("Seiten"));
    Seiten->addTab(buildAuftraegePage(), QStringLiteral("Aufträge"));
    Seiten->addTab(buildLogPage(), QStringLiteral("Logdatei"));
    // Connected after both pages are in: adding the first tab already changes the current page,
    // and refresh() would then use a timer that does not exist yet.
    connect(Seiten, &QTabWidget::currentChanged, this, &TStatusfenster::refresh);

    Auto = new QCheckBox(QStringLiteral("automatisch erneuern"), this);
    Auto->setObjectName(QStringLiteral("Auto"));
    connect(Auto, &QCheckBox::clicked, this, &TStatusfenster::AutoClick);
    Erneuer = new QPushButton(QStringLiteral("Jetzt erneuern"), this);
    Erneuer->setObjectName(QStringLiteral("Erneuer"));
    connect(Erneuer, &QPushButton::clicked, this, &TStatusfenster::refresh);
    Status = new QLabel(QStringLiteral("Leer."), this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Status->setLineWidth(2);
    Status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    connect(OK, &QPushButton::clicked, this, &QWidget::hide);
    AutoLogRenewTimer = new QTimer(this);
    AutoLogRenewTimer->setObjectName(QStringLiteral("AutoLogRenewTimer"));
    connect(AutoLogRenewTimer, &QTimer::timeout, this, &TStatusfenster::refresh);

    // 441 x 327 outside gives 433 x 299 inside, also the starting size. Qt holds back a hidden
    // window's resize event until it is shown, so FormResize() is called by hand.
    setMinimumSize(441 - kFrameWidth, 327 - kFrameHeight);
    setGeometry(216, 177, 433, 299);
    FormResize();
    FormCreate(places);
}

// A read under way posts to the window: it ends before the window goes.
TStatusfenster::~TStatusfenster() {
    logReader_.waitForDone();
}

QWidget* TStatusfenster::buildAuftraegePage() {
    Auftraege = new QWidget;
    Auftraege->setObjectName(QStringLiteral("Auftraege"));
    auto* column = new QVBoxLayout(Auftraege);
    column->setContentsMargins(4, 4, 4, 4);
    MainText = new QLabel(QStringLiteral(
        "Diese Liste enthält alle Aufträge in der Reihenfolge, wie sie abgearbeitet werden. "
        "Dabei wurde noch nicht geprüft, ob diese Aufträge vom Wochentag her auszuführen sind. "
        "Ein Auftrag läuft, wenn der Abgleich der hier angegebenen Dateien durchgeführt wird."));
    MainText->setObjectName(QStringLiteral("MainText"));
    MainText->setWordWrap(true);
    Auftragsliste = new QTableView;
    Auftragsliste->setObjectName(QStringLiteral("Auftragsliste"));
    // Made before the model, which is given a reference to it.
    gridWidth_ = std::make_unique<GridTextWidth>(Auftragsliste->font());
    queueRows_ = new QueueModel(queue_, *gridWidth_, this);
    Auftragsliste->setModel(queueRows_);
    Auftragsliste->verticalHeader()->setVisible(false);
    Auftragsliste->verticalHeader()->setDefaultSectionSize(18);
    Auftragsliste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Auftragsliste->setSelectionBehavior(QAbstractItemView::SelectRows);
    column->addWidget(MainText);
    column->addWidget(Auftragsliste, 1);
    return Auftraege;
}

QWidget* TStatusfenster::buildLogPage() {
    LogDateien = new QWidget;
    LogDateien->setObjectName(QStringLiteral("LogDateien"));
    auto* column = new QVBoxLayout(LogDateien);
    column->setContentsMargins(0, 0, 0, 0);
    logLines_ = new LogLinesModel(this);
    LogAnzeige = new QListView;
    LogAnzeige->setObjectName(QStringLiteral("LogAnzeige"));
    LogAnzeige->setModel(logLines_);
    // Spares the view measuring each line of a long log; it holds only while all rows have the
    // same height.
    LogAnzeige->setUniformItemSizes(true);
    LogAnzeige->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LogAnzeige->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    column->addWidget(LogAnzeige);
    return LogDateien;
}

void TStatusfenster::FormCreate(const ProgramPlaces& places) {
    setStatus(QStringLiteral("Lädt Einstellungen."));
    const IniFile ini(settingsPath(places.settings));
    Datei = readSetting(ini, settingkeys::LDat, places.state);
    logTail_ = std::make_shared<LogTail>(Datei);
    // One thread, so reads of the shared LogTail cannot overlap.
    logReader_.setMaxThreadCount(1);
    refresh();
}

// The queue's rows follow the core while they are on screen.
void TStatusfenster::queueChanged() {
    if (isVisible() && Seiten->currentWidget() == Auftraege) queueRows_->reload();
}

void TStatusfenster::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void TStatusfenster::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Auto stays checked, so the refresh on the next show can start the timer again.
    AutoLogRenewTimer->stop();
}

void TStatusfenster::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

// The log page finishes its refresh once the log has been read; a refresh asked for meanwhile
// is the one under way.
void TStatusfenster::refresh() {
    // refreshing_ covers the part that runs inside this call, logReading_ the log read that
    // outlives it.
    if (refreshing_ || logReading_) return;
    refreshing_ = true;
    AutoLogRenewTimer->stop();
    if (Seiten->currentWidget() == LogDateien) {
        LogNeu();
    } else {
        Vorgaenge();
        finishRefresh();
    }
    refreshing_ = false;
}

void TStatusfenster::AutoClick() {
    // The interval is already at least 2 s here, since the constructor's refresh went through
    // finishRefresh().
    if (Auto->isChecked() && isVisible())
        AutoLogRenewTimer->start();
    else
        AutoLogRenewTimer->stop();
}

void TStatusfenster::Vorgaenge() {
    Aktuell = secondOfDay();
    setStatus(QStringLiteral("Lädt Vorgänge."));
    queueRows_->reload();
}

// Only the lines written since the last refresh are read, without the log guard and on a
// thread of its own: the window never waits for a writer or the disk, and a long log costs
// its whole reading once.
void TStatusfenster::LogNeu() {
    setStatus(QStringLiteral("Wartet auf LogDatei."));
    Aktuell = secondOfDay();
    logReading_ = true;
    // The lambda holds its own shared pointer to the tail. Splitting the bytes into lines also
    // happens on the reader's thread; widgets and model are touched only in logRead().
    logReader_.start([this, tail = logTail_] {
        LogTail::Read read = tail->readNew();
        auto lines =
            std::make_shared<LogLinesModel::Piece>(LogLinesModel::indexed(std::move(read.bytes)));
        // The bytes have been moved out of read by now, so logRead() may use only its error and
        // restarted. The shared pointer lets the queued call be copied without copying the lines.
        QMetaObject::invokeMethod(
            this, [this, read, lines] { logRead(read, std::move(*lines)); }, Qt::QueuedConnection);
    });
}

void TStatusfenster::logRead(const LogTail::Read& read, LogLinesModel::Piece lines) {
    // Cleared ahead of every return, or refresh() would turn down all later calls.
    logReading_ = false;
    setStatus(QStringLiteral("Lädt LogDatei."));
    // This way out skips finishRefresh(), so the timer stopped by refresh() is not restarted here
    // and the dialog does not come back at each interval by itself.
    if (read.error != 0) {
        dialogs_.showError("Fehler", "Die Logdatei " + Datei + " kann nicht gelesen werden.\r" +
                                         errorText(read.error));
        return;
    }
    if (!read.restarted) {
        logLines_->appendLines(std::move(lines));
        finishRefresh();
        return;
    }
    // The lines are replaced as a whole, so the top row is noted as a plain number first; an index
    // into the old lines would not survive. An empty view counts as row 0.
    const QModelIndex top = LogAnzeige->indexAt(QPoint(1, 1));
    const int firstVisible = top.isValid() ? top.row() : 0;
    logLines_->setLines(std::move(lines));
    if (logLines_->rowCount() > 0) {
        // If row 500 was on top and the new log has 40 lines, row 39 is asked for.
        const int row = std::min(firstVisible, logLines_->rowCount() - 1);
        LogAnzeige->scrollTo(logLines_->index(row), QAbstractItemView::PositionAtTop);
    }
    finishRefresh();
}

// The interval is the time the refresh took, at least 2 s; over midnight it is 2 s.
void TStatusfenster::finishRefresh() {
    // Begun at 36000 and ended at 36005 gives 5, thus 5000 ms. Begun at 86399 and ended at 1 gives
    // a negative number, which becomes 2.
    Aktuell = std::max(secondOfDay() - Aktuell, 2);
    AutoLogRenewTimer->setInterval(Aktuell * 1000);
    Auto->setText(QStringLiteral("alle %1 Sekunden erneuern.").arg(Aktuell));
    // The new label may be wider or narrower, so the row of controls is laid out again.
    FormResize();
    const DateTimeParts now = decodeDateTime(clock_.now());
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    setStatus(QString::fromLatin1(stamp) + QStringLiteral(" erneuert."));
    if (Auto->isChecked() && isVisible()) AutoLogRenewTimer->start();
}

void TStatusfenster::FormResize() {
    const int W = width() + kFrameWidth;
    const int H = height() + kFrameHeight;
    Seiten->setGeometry(0, 0, width(), H - 94);
    // Wider where this desktop's font needs it; the panel keeps its right edge.
    const int autoWidth = std::max(169, Auto->sizeHint().width());
    const int erneuerWidth = std::max(89, Erneuer->sizeHint().width());
    // With the least widths this is 169 + 7 + 89 + 9 = 274; in a client area 433 wide the panel
    // gets 441 - 8 - 274 = 159 and ends at 433.
    const int statusLeft = autoWidth + 7 + erneuerWidth + 9;
    Auto->setGeometry(0, H - 87, autoWidth, 25);
    Erneuer->setGeometry(autoWidth + 7, H - 87, erneuerWidth, 25);
    Status->setGeometry(statusLeft, H - 87, W - 8 - statusLeft, 25);
    OK->setGeometry(W - 113, H - 55, 105, 25);
    // For W = 441 this is 136. The model is told the same width as the view, so the two must
    // change together.
    const int wide = (W - 168) / 2;
    Auftragsliste->setColumnWidth(0, kNarrowColumn);
    Auftragsliste->setColumnWidth(1, kNarrowColumn);
    Auftragsliste->setColumnWidth(2, wide);
    Auftragsliste->setColumnWidth(3, wide);
    queueRows_->setColumnRoom(2, wide);
    queueRows_->setColumnRoom(3, wide);
}

int32_t TStatusfenster::secondOfDay() const {
    const double now = clock_.now();
    // The clock counts in days, the fraction being the time: .5 gives 43200. Near day 45000 a
    // double is only exact to about 6e-7 s, so without the small addition a full second could be
    // cut to the one before.
    return static_cast<int32_t>(std::trunc((now - std::floor(now)) * 86400.0 + 1e-6));
}

void TStatusfenster::setStatus(const QString& text) {
    Status->setText(text);
}

}  // namespace tandrel
