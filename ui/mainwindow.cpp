/*
 * Builds the main window with its menus, status bar and tray icon, and passes clicks on to the
 * core. The constructor creates the controls while there is no core yet; attachCore() later adds
 * the models and connects the core's events, which is why the click lambdas test core_ and
 * FormResize() tests the pair model. Row numbers handed to the core count from 1, with 0 for no
 * current row. A resize queues one FormResize(), which spreads the grid columns and tells the
 * models how much room their paths have.
 */
#include "ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "jobs/tandrelcore.h"
#include "support/logwriter.h"
#include "ui/coreevents.h"
#include "ui/jobgridmodels.h"

// The icon lives in this static library; programs linking it must register it.
static void registerResources() {
    // This macro must be expanded outside any namespace, so the helper stands before namespace
    // tandrel opens.
    Q_INIT_RESOURCE(resources);
}

namespace tandrel {

namespace {

constexpr int kMinClientWidth = 427;
// Height without the menu bar, whose own height the constructor adds.
constexpr int kMinClientHeight = 267;
constexpr int kStatusColumnWidth = 64;  // at the designed font; wider fonts widen it
constexpr int kStatusBoxWidth = 246;
constexpr int kZeitenWidth = 176;

// A hint "short|long": the short part is the tooltip, the long part the status-bar text.
void setHint(QWidget* widget, const QString& hint) {
    // "Öffnen|Neuen Auftrag öffnen" gives the tooltip "Öffnen" and the status text "Neuen Auftrag
    // öffnen". Without a bar the whole hint serves as both.
    const int bar = hint.indexOf('|');
    widget->setToolTip(bar < 0 ? hint : hint.left(bar));
    widget->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// The same split again for menu entries: QAction is not a QWidget, so the overload above cannot
// take it.
void setHint(QAction* action, const QString& hint) {
    const int bar = hint.indexOf('|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QToolButton* pictureButton(QWidget* parent, QStyle::StandardPixmap picture, int size,
                           const QString& hint, int helpContext) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setFixedSize(size, size);
    button->setAutoRaise(true);
    setHint(button, hint);
    // A picture says nothing to a screen reader: the hint is its name.
    button->setAccessibleName(button->toolTip());
    // Both accessible texts are read back from the button, so setHint() has to run before them.
    button->setAccessibleDescription(button->statusTip());
    button->setProperty("helpContext", helpContext);
    return button;
}

// The designed width, or what the longest trigger line needs in the font really used, with
// room for the scroll bar that more than three lines bring.
int zeitenWidth(const QListWidget& list) {
    // Both texts are measured because in a proportional font the one with more letters need not be
    // the wider one.
    const int text =
        std::max(list.fontMetrics().horizontalAdvance("MdMdFss um 00:00 (evtl. nachholen)"),
                 list.fontMetrics().horizontalAdvance("Beim Herunterfahren"));
    const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a text of 200 pixels, a scroll bar of 16 and a frame of 1 the sum is 200 + 16 + 2 + 8 =
    // 226, which wins over the designed 176.
    return std::max(kZeitenWidth, text + scrollBar + 2 * list.frameWidth() + 8);
}

// Its model comes with the core.
QTableView* grid(QWidget* parent) {
    auto* table = new QTableView(parent);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid: moving the current cell would select another pair.
    table->setTabKeyNavigation(false);
    // No sideways scrolling is needed, as FormResize() divides just the visible width among the
    // columns.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setHighlightSections(false);
    table->setWordWrap(false);
    // The row height follows the font, so larger text is not cut off.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setProperty("helpContext", 200);
    return table;
}

}  // namespace

// The order of the build steps matters. connectButtons() needs the buttons from buildControls(),
// and setEditorVisible() touches a button, an entry of the main menu and one of the tray menu, so
// all three must exist before it runs. No core is known here; attachCore() has to follow before
// the grids show anything.
TTandrel::TTandrel(LogWriter& log) : log_(log), textWidth_(QApplication::font()) {
    registerResources();
    setWindowTitle("Tandrel");
    setWindowIcon(QIcon(":/icons/tandrel.svg"));
    setProperty("helpContext", 200);
    buildControls();
    buildStatusBar();
    buildMainMenu();
    buildIconMenu();
    connectButtons();
    // Until here the measuring used the application's font, because the grid did not exist. Paths
    // have to be measured in the font the grid draws them with, or they would be cut too early or
    // too late.
    textWidth_.setFont(Anzeige->font());
    // The answer is kept in editorPresent_ and applied to the controls in one step.
    setEditorVisible(editorPresent_ = QFileInfo::exists(editorPath()));
    applySavedGeometry();
    // Never narrower than the status row: the trigger list keeps the room it needs.
    const int statusRow = Status->width() + Zeiten->minimumWidth() + 4;
    // Set after the saved geometry, so Qt enlarges a window that was restored smaller than this.
    // The width is the larger of the designed one and what the status box and the trigger list
    // need side by side.
    setMinimumSize(std::max(kMinClientWidth, statusRow),
                   kMinClientHeight + menuBar()->sizeHint().height());
    // The exit question, the tray test and the quitting are callable members with these defaults,
    // so they can be exchanged after construction without touching the code that calls them.
    askExit = [this] { return exitQuestion(); };
    trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // The default takes the flag only to fit the signature and ends the event loop with code 0
    // either way.
    quitProgram = [](bool) { QApplication::exit(0); };
}

TTandrel::~TTandrel() = default;

// Button bar, grids and status row are stacked in one column. The layout and its parent widget own
// the controls; the members only point to them.
void TTandrel::buildControls() {
    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    ButtonBar = new QWidget(client);
    ButtonBar->setFixedHeight(30);
    ButtonBar->setProperty("helpContext", 200);
    auto* bar = new QHBoxLayout(ButtonBar);
    bar->setContentsMargins(5, 3, 5, 2);
    bar->setSpacing(0);
    SaveBtn = pictureButton(ButtonBar, QStyle::SP_DialogSaveButton, 25,
                            "Als Startvorgaben festlegen", 200);
    SyncNowAll = pictureButton(ButtonBar, QStyle::SP_BrowserReload, 25,
                               "Alles synchronisieren|Alle Vorgänge synchronisieren", 204);
    Beenden1 = pictureButton(ButtonBar, QStyle::SP_TitleBarMinButton, 25,
                             "Schließen|Schließen, Vorgänge werden weiter ausgeführt", 200);
    bar->addWidget(SaveBtn);
    bar->addWidget(SyncNowAll);
    // The stretch pushes the last button to the right edge.
    bar->addStretch();
    bar->addWidget(Beenden1);
    column->addWidget(ButtonBar);
    // Only this part has a stretch factor, so additional window height goes to the grids and not
    // to the bar or the status row.
    column->addWidget(buildButtonColumns(), 1);
    column->addWidget(buildStatusRow());
    setCentralWidget(client);
}

// The two button columns beside the job-file grid and the pair grid, which take the space.
QWidget* TTandrel::buildButtonColumns() {
    auto* area = new QWidget(this);
    auto* rows = new QVBoxLayout(area);
    rows->setContentsMargins(0, 0, 1, 0);
    rows->setSpacing(2);

    OpenBtn =
        pictureButton(area, QStyle::SP_DialogOpenButton, 26, "Öffnen|Neuen Auftrag öffnen", 201);
    VorgangLoeschen = pictureButton(area, QStyle::SP_TrashIcon, 26,
                                    "Vorgang löschen|Vorgang wird aus der Liste gelöscht", 202);
    EditAuftrag = pictureButton(area, QStyle::SP_FileDialogDetailedView, 26,
                                "Vorgang editieren|Vorgang zum Editieren aufrufen", 203);
    SyncNowVorgang = pictureButton(
        area, QStyle::SP_MediaSeekForward, 26,
        "Einzelnen Vorgang synchronisieren|Einzelnen Vorgang mit allen Aufträgen ausführen", 204);
    SyncNowAuftrag = pictureButton(area, QStyle::SP_MediaPlay, 26,
                                   "Einzelner Auftrag|Einzelnen Auftrag synchronisieren", 204);
    Vorgaenge = grid(area);
    // A bar that is always there keeps the visible width the same however many files are loaded,
    // so the column width set by FormResize() stays right after a reload.
    Vorgaenge->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Vorgaenge->setFixedHeight(81);
    Vorgaenge->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Anzeige = grid(area);
    // Without tracking Qt sends mouse moves only while a button is held. eventFilter() needs them
    // from the viewport to describe the pair under the pointer.
    Anzeige->setMouseTracking(true);
    Anzeige->viewport()->setMouseTracking(true);

    auto* top = new QHBoxLayout;
    auto* first = new QVBoxLayout;
    first->setSpacing(1);
    first->setContentsMargins(0, 3, 0, 0);
    first->addWidget(OpenBtn);
    first->addWidget(VorgangLoeschen);
    first->addWidget(EditAuftrag);
    first->addStretch();
    auto* second = new QVBoxLayout;
    second->setContentsMargins(0, 30, 0, 0);
    second->addWidget(SyncNowVorgang);
    second->addStretch();
    top->addLayout(first);
    top->addLayout(second);
    top->addSpacing(4);
    top->addWidget(Vorgaenge, 1);
    rows->addLayout(top);

    auto* bottom = new QHBoxLayout;
    auto* single = new QVBoxLayout;
    // Equal stretches above and below keep the button at the middle of the pair grid's height.
    single->addStretch();
    single->addWidget(SyncNowAuftrag);
    single->addStretch();
    bottom->addSpacing(30);
    bottom->addLayout(single);
    bottom->addSpacing(4);
    bottom->addWidget(Anzeige, 1);
    // The pair grid takes the spare height, since the job-file grid above has a fixed one.
    rows->addLayout(bottom, 1);
    return area;
}

// The description box has a fixed width and the trigger list takes the rest of the row.
// describePair() fills both, for the selected pair or the one under the mouse.
QWidget* TTandrel::buildStatusRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 1, 2);
    Status = new QGroupBox("Statusbeschreibung", row);
    setHint(Status, "Status des Auftrags, auf den die Maus zeigt.");
    Status->setProperty("helpContext", 200);
    // Wide enough for the longest policy line in the font really used.
    const int policyWidth =
        Status->fontMetrics().horizontalAdvance("(Herkunft behalten bei doppelter Änderung)");
    // The 24 pixels leave room for margins and frame: the designed 246 holds until the policy line
    // needs more than 222.
    Status->setFixedWidth(std::max(kStatusBoxWidth, policyWidth + 24));
    // This local name hides the helper function grid() for the rest of the method.
    auto* grid = new QGridLayout(Status);
    grid->setContentsMargins(5, 2, 5, 2);
    grid->setVerticalSpacing(0);
    LStatus1 = new QLabel("Art:", Status);
    Status1 = new QLabel(Status);
    Status3 = new QLabel("Dateien doppelt geändert:", Status);
    Status3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // describePair() hides Status3 before it fills the box. Keeping its place while hidden stops
    // the line below from jumping up and down as the mouse moves over the pairs.
    QSizePolicy keepsPlace = Status3->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    Status3->setSizePolicy(keepsPlace);
    Status3->hide();
    LStatus2 = new QLabel("Abgleich:", Status);
    Status2 = new QLabel(Status);
    grid->addWidget(LStatus1, 0, 0);
    grid->addWidget(Status1, 0, 1);
    // Spans both columns, because the policy text is a whole sentence and has no caption beside
    // it.
    grid->addWidget(Status3, 1, 0, 1, 2);
    grid->addWidget(LStatus2, 2, 0);
    grid->addWidget(Status2, 2, 1);
    grid->setColumnStretch(1, 1);
    Zeiten = new QListWidget(row);
    setHint(Zeiten, "Ausführungszeiten des Vorgangs, auf den die Maus zeigt.");
    Zeiten->setProperty("helpContext", 200);
    Zeiten->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Zeiten->setMinimumWidth(zeitenWidth(*Zeiten));
    layout->addWidget(Status);
    layout->addWidget(Zeiten, 1);
    // Has to come after the labels are in the grid, as the size hint is computed from them. The
    // hidden Status3 counts too, thanks to its retained size.
    Status->setFixedHeight(Status->sizeHint().height());
    // Five pixels lower than the box and aligned to the bottom, so the list ends level with it and
    // the gap lies above.
    Zeiten->setFixedHeight(Status->sizeHint().height() - 5);
    layout->setAlignment(Zeiten, Qt::AlignBottom);
    return row;
}

void TTandrel::buildStatusBar() {
    // The 0 stands for the first panel, which gets a stretch factor instead of a width; the others
    // are fixed at 100, 100 and 50 pixels.
    const int widths[4] = {0, 100, 100, 50};
    for (int i = 0; i < 4; ++i) {
        panels[i] = new QLabel(this);
        panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i == 0) {
            // A label normally asks for the full width of its text as its minimum. With 1 a long
            // hint is cut off instead of forcing the window wider.
            panels[i]->setMinimumWidth(1);
            statusBar()->addWidget(panels[i], 1);
        } else {
            panels[i]->setFixedWidth(widths[i]);
            // Permanent widgets sit at the right end and are not covered by temporary messages.
            statusBar()->addPermanentWidget(panels[i]);
        }
    }
}

void TTandrel::buildMainMenu() {
    QMenu* datei = menuBar()->addMenu("&Datei");
    QAction* neu = datei->addAction("&Neu");
    setHint(neu, "Neue Datei erzeugen");
    neu->setVisible(false);
    // The lambda reads core_ at the moment of the click, because the menu is built before
    // attachCore() sets it. A click before that does nothing.
    QAction* open = datei->addAction("Ö&ffnen...", this, [this] {
        if (core_) core_->FileOpen();
    });
    setHint(open, "Einen Vorgang öffnen");
    open->setProperty("helpContext", 201);
    QAction* save = datei->addAction("&Speichern", this, [this] {
        if (core_) core_->FileSave();
    });
    setHint(save, "Aktuelle Auswahl speichern");
    save->setProperty("helpContext", 200);
    datei->addSeparator();
    QAction* close = datei->addAction("&Schließen", this, &TTandrel::SchliessenClick);
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    setHint(close, "Tandrel schließen, Vorgänge werden ausgeführt");
    close->setProperty("helpContext", 200);
    QAction* exit = datei->addAction("&Beenden", this, &TTandrel::Beenden1Click);
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X));
    setHint(exit, "Tandrel beenden, keine Vorgänge mehr ausführen!");
    exit->setProperty("helpContext", 200);

    Extras = menuBar()->addMenu("&Extras");
    QMenu* extras = Extras;
    // The tray menu's first command, here too: a keyboard or screen-reader user cannot reach
    // the tray.
    QAction* syncAll = extras->addAction("&Alles synchronisieren", this, [this] {
        if (core_) core_->SyncNowAllClick();
    });
    setHint(syncAll, "Alles synchronisieren|Alle Vorgänge synchronisieren");
    syncAll->setProperty("helpContext", 204);
    // Kept as a member so that setEditorVisible() can hide the entry when there is no editor.
    Vorgang1 = extras->addAction("&Vorgang bearbeiten", this, &TTandrel::EditAuftragClick);
    setHint(Vorgang1, "Vorgang editieren|Vorgang im Editor aufrufen");
    Vorgang1->setProperty("helpContext", 203);
    QAction* settings = extras->addAction("&Einstellungen", this, &TTandrel::Einstellungen1Click);
    setHint(settings, "Einstellungen des Programmes ändern");
    settings->setProperty("helpContext", 300);
    extras->addAction("&Status", this, &TTandrel::Status4Click);

    QMenu* help = menuBar()->addMenu("&Hilfe");
    const int commands[] = {kHelpContents, kHelpSearch, kHelpOnHelp};
    const char* captions[] = {"&Inhalt", "&Suchen...", "&Hilfe zur Hilfe"};
    for (int i = 0; i < 3; ++i) {
        // The command is copied into each lambda. A reference to the array would dangle once this
        // method has returned.
        QAction* item = help->addAction(captions[i], this, [this, command = commands[i]] {
            // The constructor gives openHelp no value, so the entry does nothing until one is
            // assigned; execAboutBox below is treated alike.
            if (openHelp) openHelp(command);
        });
        item->setProperty("helpContext", 1);
    }
    QAction* about = help->addAction("Inf&o...", this, [this] {
        if (execAboutBox) execAboutBox();
    });
    setHint(about, "Programmversion und Informationen");
    about->setProperty("helpContext", 13);
}

// Each command here is also in the main window, which a keyboard reaches: the menus hold
// "Alles synchronisieren", "Vorgang bearbeiten", "Schließen" and "Beenden"; starting the
// program again shows the running one, as "Zeigen" does.
void TTandrel::buildIconMenu() {
    IconMenu = new QMenu(this);
    IconMenu->setTitle("Tandrel");
    IconMenu->setAccessibleName("Tandrel Hintergrund");
    IconMenu->addAction("&Alles synchronisieren", this, [this] {
        if (core_) core_->SyncNowAllClick();
    });
    // This entry is the tray's counterpart of Vorgang1 and is hidden together with it.
    Bearbeiten1 = IconMenu->addAction("&Bearbeiten", this, &TTandrel::EditAuftragClick);
    IconMenu->addSeparator();
    IconMenu->addAction("&Zeigen", this, &TTandrel::StartenClick);
    IconMenu->addAction("&Schließen", this, &TTandrel::SchliessenClick);
    IconMenu->addAction("Be&enden", this, &TTandrel::Beenden1Click);
    for (QAction* item : IconMenu->actions())
        if (!item->isSeparator()) item->setProperty("helpContext", item == Bearbeiten1 ? 203 : 200);

    // The theme's one-colour icon where the desktop has one, as panels show them.
    trayIcon = new QSystemTrayIcon(
        QIcon::fromTheme(QStringLiteral("tandrel-symbolic"), QIcon(":/icons/tandrel.svg")), this);
    // The icon is only prepared here and stays invisible until showTrayIcon() is called.
    trayIcon->setToolTip("Tandrel Hintergrund");
    trayIcon->setContextMenu(IconMenu);
    connect(trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as the request for the context menu, must not bring up the
                // window; Qt opens the menu set above by itself.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    StartenClick();
            });
}

void TTandrel::connectButtons() {
    connect(SaveBtn, &QToolButton::clicked, this, [this] {
        if (core_) core_->FileSave();
    });
    connect(SyncNowAll, &QToolButton::clicked, this, [this] {
        if (core_) core_->SyncNowAllClick();
    });
    // Despite its name this button runs SchliessenClick, like the menu entry "Schließen";
    // Beenden1Click belongs to the "Beenden" entries.
    connect(Beenden1, &QToolButton::clicked, this, &TTandrel::SchliessenClick);
    connect(OpenBtn, &QToolButton::clicked, this, [this] {
        if (core_) core_->FileOpen();
    });
    connect(VorgangLoeschen, &QToolButton::clicked, this, [this] {
        // The row is read when the button is clicked, so the command goes to the selection as it
        // is then.
        if (core_) core_->VorgangLoeschenClick(vorgaengeRow());
    });
    connect(EditAuftrag, &QToolButton::clicked, this, &TTandrel::EditAuftragClick);
    connect(SyncNowVorgang, &QToolButton::clicked, this, [this] {
        if (core_) core_->SyncNowVorgangClick(vorgaengeRow());
    });
    connect(SyncNowAuftrag, &QToolButton::clicked, this, [this] {
        if (core_) core_->SyncNowAuftragClick(anzeigeRow());
    });
}

// The grids become models over the core; the core's changes redraw them.
void TTandrel::attachCore(TandrelCore& core, CoreEvents& events) {
    // Only the address is kept, and the models below hold references to the core as well, so it
    // has to outlive their use.
    core_ = &core;
    jobFiles_ = new JobFilesModel(core, textWidth_, this);
    pairs_ = new PairsModel(core, textWidth_, this);
    Vorgaenge->setModel(jobFiles_);
    Anzeige->setModel(pairs_);
    Vorgaenge->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Anzeige->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // setModel() gives a view a new selection model, so these connections can only be made after
    // it; made earlier they would listen to nothing useful. The + 1 turns Qt's row into the core's
    // count from 1.
    connect(Vorgaenge->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { VorgaengeSelectCell(current.row() + 1); });
    connect(Anzeige->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { AnzeigeSelectCell(current.row() + 1); });
    connect(&events, &CoreEvents::jobFilesChangedSignal, this, &TTandrel::Vorgaengezeichnen);
    connect(&events, &CoreEvents::shownJobFileChangedSignal, this, &TTandrel::Tabellezeichnen);
    // The pointer is followed without a test, so the signal must carry a real pair.
    connect(&events, &CoreEvents::pairChangedSignal, this,
            [this](const TVergleichThread* pair) { pairChanged(*pair); });
    // Signals sent before the connections above reached nobody here, so the present state is drawn
    // once by hand.
    Vorgaengezeichnen();
    // Earlier calls returned at once for lack of models. This one sets the first column widths and
    // gives the models their first room for paths.
    FormResize();
    // Installed on the whole application and not just on the grid, because the filter also
    // suppresses tooltips of other widgets.
    qApp->installEventFilter(this);
}

// The three ways to the editor, in the button column, the tray menu and the menu "Extras", appear
// and vanish together.
void TTandrel::setEditorVisible(bool visible) {
    EditAuftrag->setVisible(visible);
    Bearbeiten1->setVisible(visible);
    Vorgang1->setVisible(visible);
}

void TTandrel::showTrayIcon() {
    trayIcon->show();
}

// An invalid index has row -1, so no current row gives 0 and the first row gives 1. A grid with
// nothing to show still has its blank row, so a 1 does not prove that a job file is there.
int TTandrel::vorgaengeRow() const {
    return Vorgaenge->currentIndex().row() + 1;
}

int TTandrel::anzeigeRow() const {
    return Anzeige->currentIndex().row() + 1;
}

void TTandrel::setStatusText(int panel, const std::string& text) {
    // Numbers outside 0 to 3 are ignored here, as setPanelText() uses its number as an index
    // without a test.
    if (panel >= 0 && panel < 4) setPanelText(panel, QString::fromStdString(text));
}

// The first panel is narrow at the designed size; its tool tip holds the whole text.
void TTandrel::setPanelText(int panel, const QString& text) {
    panels[panel]->setText(text);
    panels[panel]->setToolTip(text);
}

void TTandrel::setSyncNowAuftragEnabled(bool enabled) {
    SyncNowAuftrag->setEnabled(enabled);
}

// The long part of a hint goes to the first panel of the status bar.
bool TTandrel::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // QMainWindow would show the tip as a temporary message, which hides the first panel.
        // Writing it into the panel and returning true prevents that. The tip replaces whatever
        // text setStatusText() had put there.
        setPanelText(0, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// The geometry is reported at each resize, but the grids are laid out only once for a burst of
// them.
void TTandrel::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    reportGeometry();
    if (resizePending_) return;
    // The layout places the controls after this event; lay out the grids once it has.
    resizePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work starts, so a resize that happens during FormResize() can
            // queue another run. The widths are read when the call runs, so one run covers the
            // resizes before it.
            resizePending_ = false;
            FormResize();
        },
        Qt::QueuedConnection);
}

// The shortened paths follow the new column widths; the selections stay.
void TTandrel::FormResize() {
    log_.MainLog(9, "Haupt:  FormResize");
    // Resizes can arrive before attachCore() has made the models; there are no columns to size
    // then.
    if (!pairs_) return;
    const int pairWidth = Anzeige->viewport()->width();
    // The sample text stands for a state shown as digits; a wider font raises the column above its
    // designed 64 pixels.
    const int stateWidth =
        std::max(kStatusColumnWidth, Anzeige->fontMetrics().horizontalAdvance("0:00.00.0000") + 8);
    // A visible width of 464 and a state column of 64 leave 200 for each folder column. At 465 the
    // odd pixel stays free, and a grid narrower than the state column gives 0.
    const int folderWidth = std::max(0, (pairWidth - stateWidth) / 2);
    Anzeige->setColumnWidth(0, stateWidth);
    Anzeige->setColumnWidth(1, folderWidth);
    Anzeige->setColumnWidth(2, folderWidth);
    Vorgaenge->setColumnWidth(0, Vorgaenge->viewport()->width());
    // Full column widths are passed, as setColumnRoom() takes off the cell margins itself.
    pairs_->setColumnRoom(1, folderWidth);
    pairs_->setColumnRoom(2, folderWidth);
    jobFiles_->setColumnRoom(0, Vorgaenge->columnWidth(0));
}

}  // namespace tandrel
