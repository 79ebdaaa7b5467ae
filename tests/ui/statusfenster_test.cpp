/*
 * Drives a real TStatusfenster through its child widgets, found by object name, and checks the job
 * queue table, the log list and the automatic refresh. Each test gets a fresh temporary folder,
 * scripted dialogs and an empty queue, while time comes from a fake clock. Log tests write
 * Main.log first, then open the log page and refresh it by button; as reading happens on another
 * thread, they wait on the status text before looking at the rows.
 */
#include "ui/statusfenster.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <list>
#include <memory>

#include "support/datetime.h"
#include "support/fileio.h"
#include "tests/fakes/fakeclock.h"
#include "tests/fakes/scripteddialogs.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {

using test::writeFile;

class StatusfensterTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void queueRowsForTimedForcedAndRunningEntries();
    void emptyQueueSaysSo();
    void intervalIsTheTimeTheLastRefreshTook();
    void timerRunsOnlyWhileShownAndTicked();
    void firstVisibleLineKeptAcrossARefresh();
    void aRefreshAddsTheNewLinesOnly();
    void missingLogFileIsReportedAndTheListKept();
    void cannotBeMadeSmallerThanDesigned();

private:
    std::unique_ptr<TStatusfenster> window() {
        // The window works on queue_ itself, not on a copy: entries removed after this call are
        // gone from its rows at the next queueChanged().
        return std::make_unique<TStatusfenster>(queue_, temp_->path(), clock_, *dialogs_);
    }
    template <typename W>
    static W* control(QWidget& w, const char* name) {
        W* found = w.findChild<W*>(QString::fromLatin1(name));
        // findChild gives null for an unknown name and also for a widget of another type. Ending
        // the program here lets callers use the result unchecked.
        if (!found) qFatal("no control %s", name);
        return found;
    }
    static void showLogPage(TStatusfenster& w) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Opening this page is what loads the log for the first time, so a test has to write the
        // file before it calls this helper.
        control<QTabWidget>(w, "Seiten")->setCurrentIndex(1);
        QTRY_VERIFY(idle(w));
    }
    // The log is read on a thread of its own; a refresh ends when the status says when.
    static bool idle(TStatusfenster& w) {
        return control<QLabel>(w, "Status")->text().endsWith(QStringLiteral(" erneuert."));
    }
    static void refreshLog(TStatusfenster& w) {
        // The text left by the previous refresh already ends in " erneuert." and would satisfy
        // idle() before the new refresh had done anything.
        control<QLabel>(w, "Status")->setText(QString());
        control<QPushButton>(w, "Erneuer")->click();
        QTRY_VERIFY(idle(w) || control<QLabel>(w, "Status")->text() == "Lädt LogDatei.");
    }
    static int firstVisibleRow(TStatusfenster& w) {
        // Gives -1 when no line lies at that point, as in an empty list.
        return control<QListView>(w, "LogAnzeige")->indexAt(QPoint(1, 1)).row();
    }
    void writeLog(int lines) {
        std::string text;
        // Numbering the lines makes a longer log begin with the text of a shorter one, so row 500
        // reads the same in a log of 1000 and one of 1200.
        for (int i = 0; i < lines; ++i) text += "Zeile " + std::to_string(i) + "\r\n";
        writeFile(*temp_ / "Main.log", text);
    }

    void appendToLog(const std::string& text) {
        FILE* log = std::fopen((*temp_ / "Main.log").c_str(), "ab");
        std::fputs(text.c_str(), log);
        // Closing flushes the text to the file, so the refresh that follows can read it.
        std::fclose(log);
    }

    std::unique_ptr<test::TempDir> temp_;
    std::unique_ptr<test::ScriptedDialogs> dialogs_;
    // One clock serves all tests, since init() leaves it alone. The 16:00:05 expected in
    // intervalIsTheTimeTheLastRefreshTook holds as long as no earlier test moves the time.
    test::FakeClock clock_{encodeDateTime(2026, 12, 15, 16, 0, 0)};
    Ausfuehrliste queue_;
    // The queue keeps pointers to these pairs and to the points below. A list leaves its elements
    // in place when it grows, where a vector could move them.
    std::list<TVergleichThread> pairs_;
    std::list<TZeitpunkt> points_;
};

void StatusfensterTest::init() {
    temp_ = std::make_unique<test::TempDir>();
    dialogs_ = std::make_unique<test::ScriptedDialogs>();
    // Without this the entries of one test would show up in the next; emptyQueueSaysSo depends on
    // it.
    queue_ = {};
}

void StatusfensterTest::cleanup() {
    dialogs_.reset();
    temp_.reset();
}

void StatusfensterTest::queueRowsForTimedForcedAndRunningEntries() {
    const TDateTime due = encodeDateTime(2026, 12, 15, 17, 5, 9);
    TVergleichThread& running = pairs_.emplace_back();
    running.VonDir = "/laeuft/von";
    running.NachDir = "/laeuft/nach";
    // Any non-null value will do: it is the only thing that makes this pair's row read "Läuft"
    // instead of "Wartet".
    running.Handle = reinterpret_cast<Vergleiche*>(&pairs_);  // a run in progress, never followed
    TVergleichThread& forced = pairs_.emplace_back();
    forced.VonDir = "/home/anna/Dokumente/Projekte/Zweitausendsechsundzwanzig/Berichte";
    forced.NachDir = "/media/stick/b";
    TVergleichThread& timed = pairs_.emplace_back();
    timed.VonDir = "/zeit/von";
    timed.NachDir = "/zeit/nach";
    queue_.insertTimed({due, &points_.emplace_back(), false, &timed, false});
    queue_.insertRequest({0, nullptr, true, &running, false});
    queue_.insertRequest({0, nullptr, true, &forced, true});

    auto w = window();
    w->show();
    auto* grid = control<QTableView>(*w, "Auftragsliste");
    const QAbstractItemModel& rows = *grid->model();
    QCOMPARE(rows.rowCount(), 3);
    // The timed entry went in first but comes last, because requests are placed ahead of it.
    // Requests show "Soll" in the second column, a timed entry its due time.
    const QString expected[3][2] = {{"Läuft", "Soll"},
                                    {"Wartet", "Soll"},
                                    {"Wartet", QString::fromStdString(systemLongTime(due))}};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(rows.index(row, 0).data().toString(), expected[row][0]);
        QCOMPARE(rows.index(row, 1).data().toString(), expected[row][1]);
    }
    QCOMPARE(rows.index(0, 2).data().toString(), QString("/laeuft/von"));
    QCOMPARE(rows.index(2, 3).data().toString(), QString("/zeit/nach"));
    // A folder wider than its column is shortened with "..", keeping its last level; its
    // tooltip has it whole.
    const QString shortened = rows.index(1, 2).data().toString();
    QVERIFY2(shortened.contains("..") && shortened.endsWith("/Berichte"), qPrintable(shortened));
    // Measured with the table's own font, so the check holds whatever font the machine provides.
    QVERIFY(grid->fontMetrics().horizontalAdvance(shortened) <= grid->columnWidth(2));
    QCOMPARE(rows.index(1, 2).data(Qt::ToolTipRole).toString(),
             QString::fromStdString(forced.VonDir));
    QCOMPARE(rows.headerData(0, Qt::Horizontal).toString(), QString("Läuft"));
    QCOMPARE(rows.headerData(3, Qt::Horizontal).toString(), QString("Nach"));

    // The core says the queue changed: the rows follow while they are on screen.
    queue_.removeIf([&](const TAusfuehrliste& e) { return e.Vergleich == &running; });
    // The entry has to be out of the queue before this call, which brings the rows up to date. The
    // forced pair then moves up to row 0.
    w->queueChanged();
    QCOMPARE(rows.rowCount(), 2);
    QCOMPARE(rows.index(0, 1).data().toString(), QString("Soll"));
    QCOMPARE(rows.index(0, 0).data().toString(), QString("Wartet"));
}

void StatusfensterTest::emptyQueueSaysSo() {
    auto w = window();
    const QAbstractItemModel& rows = *control<QTableView>(*w, "Auftragsliste")->model();
    // The notice takes up a row of its own, so a row count of 1 does not prove that a job is
    // queued. It stands in the source folder column and leaves the state column empty.
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.index(0, 2).data().toString(), QString("kein Auftrag vorhanden."));
    QVERIFY(rows.index(0, 0).data().toString().isEmpty());
}

void StatusfensterTest::intervalIsTheTimeTheLastRefreshTook() {
    auto w = window();
    w->show();
    auto* autoBox = control<QCheckBox>(*w, "Auto");
    auto* timer = control<QTimer>(*w, "AutoLogRenewTimer");
    QCOMPARE(autoBox->text(), QString("alle 2 Sekunden erneuern."));
    QCOMPARE(timer->interval(), 2000);

    // The refresh reads the clock when it begins; by its end 5 s have passed.
    clock_.onNow = [this] { clock_.onNow = [this] { clock_.advanceSeconds(5); }; };
    autoBox->click();
    control<QPushButton>(*w, "Erneuer")->click();
    QCOMPARE(autoBox->text(), QString("alle 5 Sekunden erneuern."));
    QCOMPARE(timer->interval(), 5000);
    QVERIFY(timer->isActive());
    QCOMPARE(control<QLabel>(*w, "Status")->text(), QString("16:00:05 erneuert."));

    // The slow refresh leaves no trace: the next one brings the interval back from 5000 to 2000
    // ms.
    control<QPushButton>(*w, "Erneuer")->click();
    QCOMPARE(autoBox->text(), QString("alle 2 Sekunden erneuern."));
    QCOMPARE(timer->interval(), 2000);
}

void StatusfensterTest::timerRunsOnlyWhileShownAndTicked() {
    auto w = window();
    auto* autoBox = control<QCheckBox>(*w, "Auto");
    auto* timer = control<QTimer>(*w, "AutoLogRenewTimer");
    // Ticked before the window is shown, to prove that the tick alone does not start the timer.
    autoBox->click();
    QVERIFY(!timer->isActive());
    w->show();
    QVERIFY(timer->isActive());
    control<QPushButton>(*w, "OK")->click();
    QVERIFY(!w->isVisible());
    QVERIFY(!timer->isActive());
    w->show();
    // The tick outlasts the hiding, so this click removes it, and the timer stops although the
    // window is visible.
    autoBox->click();
    QVERIFY(!timer->isActive());
}

void StatusfensterTest::firstVisibleLineKeptAcrossARefresh() {
    writeLog(1000);
    auto w = window();
    showLogPage(*w);
    auto* list = control<QListView>(*w, "LogAnzeige");
    QCOMPARE(list->model()->rowCount(), 1000);
    QCOMPARE(list->model()->index(0, 0).data().toString(), QString("Zeile 0"));
    // Row 500 has enough lines below it to fill the view, so it can really stand at the top.
    list->scrollTo(list->model()->index(500, 0), QAbstractItemView::PositionAtTop);
    QCOMPARE(firstVisibleRow(*w), 500);

    writeLog(1200);
    refreshLog(*w);
    QCOMPARE(list->model()->rowCount(), 1200);
    QTRY_COMPARE(firstVisibleRow(*w), 500);  // once the list has laid out its new lines
    QCOMPARE(list->model()->index(500, 0).data().toString(), QString("Zeile 500"));
}

// A refresh reads only what was written since, and a line still being written waits for its
// end; a log rotated meanwhile is read anew.
void StatusfensterTest::aRefreshAddsTheNewLinesOnly() {
    writeLog(3);
    auto w = window();
    showLogPage(*w);
    auto* list = control<QListView>(*w, "LogAnzeige");
    QCOMPARE(list->model()->rowCount(), 3);
    // Counting starts after the first load, so the signals from filling the list are left out.
    int inserted = 0;
    int resets = 0;
    connect(list->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    connect(list->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    // Only "vier" has its line end, so 3 rows become 4. The next piece completes "fünf" as row
    // index 4, and the two refreshes give one insertion each.
    appendToLog("vier\r\nfün");
    refreshLog(*w);
    QCOMPARE(list->model()->rowCount(), 4);
    appendToLog("f\r\n");
    refreshLog(*w);
    QCOMPARE(list->model()->rowCount(), 5);
    QCOMPARE(list->model()->index(4, 0).data().toString(), QString("fünf"));
    QCOMPARE(inserted, 2);
    QCOMPARE(resets, 0);

    // Moves the old file aside, so that writeLog creates another one under the same name. Its 2
    // lines replace the 5 shown, which takes a model reset.
    std::rename((*temp_ / "Main.log").c_str(), (*temp_ / "Main V1.log").c_str());
    writeLog(2);
    refreshLog(*w);
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(resets, 1);
}

void StatusfensterTest::missingLogFileIsReportedAndTheListKept() {
    writeLog(30);
    auto w = window();
    showLogPage(*w);
    auto* list = control<QListView>(*w, "LogAnzeige");
    QCOMPARE(list->model()->rowCount(), 30);
    // The box starts unticked. Without this click the timer would be off anyway, and the last
    // check on it would prove nothing.
    control<QCheckBox>(*w, "Auto")->click();
    // No message so far, so the single one counted below belongs to the failed refresh.
    QVERIFY(dialogs_->shown().empty());

    std::remove((*temp_ / "Main.log").c_str());
    refreshLog(*w);
    const auto shown = dialogs_->shown();
    QCOMPARE(shown.size(), size_t{1});
    QVERIFY(shown[0].text.find(*temp_ / "Main.log") != std::string::npos);
    QVERIFY(shown[0].text.find(errorText(ENOENT)) != std::string::npos);
    QCOMPARE(list->model()->rowCount(), 30);
    // A failed refresh leaves the loading text standing, with no time of completion.
    QCOMPARE(control<QLabel>(*w, "Status")->text(), QString("Lädt LogDatei."));
    // If it ran on, each interval would try the missing file again.
    QVERIFY(!control<QTimer>(*w, "AutoLogRenewTimer")->isActive());

    // A new file in its place is shown at the next refresh.
    writeLog(3);
    refreshLog(*w);
    QCOMPARE(list->model()->rowCount(), 3);
}

void StatusfensterTest::cannotBeMadeSmallerThanDesigned() {
    auto w = window();
    w->show();
    w->resize(100, 100);
    // 441 x 327 with the designed frame of 8 x 28 pixels.
    QCOMPARE(w->size(), QSize(433, 299));
    w->resize(600, 500);
    // The offsets count from the outer size, 608 x 528, so the button lies at 495, 473. It moves
    // with the corner and keeps its size.
    QCOMPARE(control<QPushButton>(*w, "OK")->geometry(),
             QRect(600 + 8 - 113, 500 + 28 - 55, 105, 25));
    // QRect::right() is left + width - 1, so a label reaching the edge of a window 600 wide gives
    // 599.
    QCOMPARE(control<QLabel>(*w, "Status")->geometry().right(), 600 - 1);
    // Half of what remains of the outer width after 168 pixels: (608 - 168) / 2 = 220.
    QCOMPARE(control<QTableView>(*w, "Auftragsliste")->columnWidth(2), (600 + 8 - 168) / 2);
}

}  // namespace tandrel

QTEST_MAIN(tandrel::StatusfensterTest)
#include "statusfenster_test.moc"
