/*
 * Builds the settings dialog in code, page by page, and carries values between its controls and
 * the settings file. Loading runs through FormCreate, loadEinstellungen and showWerte; OK runs
 * through JaClick, which collects the controls with werte(), prepares the backup folder and saves.
 * Between the two, edits live in the controls alone. loaded_ links both directions: after a failed
 * load nothing is written, and the next showing tries to load again. FormCreate reads and writes
 * the controls, so the pages have to be built before it is called.
 */
#include "ui/einstellungen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "support/einstellungswerte.h"
#include "ui/settingspickers.h"

namespace tandrel {
namespace {

// The position in this list is the level itself, because the combo box index is stored as LogLev.
// Inserting or reordering entries would change the meaning of saved settings.
const char* const kLevels[] = {
    "0 - Aus",
    "1 - Nur Warnungen bei doppelt geänderten Dateien",
    "2 - Protokoll fremder Dateibearbeitungen",
    "3 - Speichern und Laden",
    "4 - Grundlegende Buttons",
    "5 - Alle Buttons",
    "6 - Alle Dateizugriffe",
    "7 - Dateizugriffe mit Diagnose",
    "8 - Grundlegendes Debugging",
    "9 - Ausführliches Debugging",
};

// As with the levels, the index is the stored mode: choosing the weekly entry yields 2. New modes
// belong at the end.
const char* const kRotations[] = {
    "0 - Keine Grenze",
    "1 - Täglich neue Datei anlegen",
    "2 - Wöchentlich neue Datei anlegen",
    "3 - Monatlich neue Datei anlegen",
    "4 - Alle 10 kBytes eine neue Datei anlegen",
    "5 - Alle 100kBytes eine neue Datei anlegen",
    "6 - Alle 1 MB eine neue Datei anlegen",
};

// A hint: the tooltip, and the long text for the status bar (the tooltip when omitted).
template <typename W>
W* hinted(W* widget, const char* tip, const char* status = nullptr) {
    // Returning the widget lets calls be nested around its construction. Qt sends the status tip
    // as an event when the pointer enters the widget, and event() below shows it in the dialog's
    // own status bar.
    widget->setToolTip(QString::fromUtf8(tip));
    widget->setStatusTip(QString::fromUtf8(status ? status : tip));
    return widget;
}

// Templated so that the concrete widget type survives the call and the result can go straight into
// a member or into hinted().
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The range also limits values set by code: a delay of 3 loaded into ZeitBoot, which runs from 5
// to 60, shows as 5 and is saved as 5 on OK.
QSpinBox* spinEdit(const char* name, int low, int high) {
    auto* spin = named(new QSpinBox, name);
    spin->setRange(low, high);
    return spin;
}

// The buddy makes the letter after & in the caption a shortcut that moves the focus to the
// control.
QLabel* buddyLabel(const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setBuddy(buddy);
    return label;
}

// A spin edit between its two captions: "Verzögerung:" [5] "Sekunden".
QHBoxLayout* spinLine(const char* before, QSpinBox* spin, const char* after) {
    auto* line = new QHBoxLayout;
    line->addSpacing(20);
    line->addWidget(buddyLabel(before, spin));
    line->addWidget(spin);
    line->addWidget(new QLabel(QString::fromUtf8(after)));
    line->addStretch();
    return line;
}

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

std::string toStd(const QString& text) {
    return text.toStdString();
}

}  // namespace

// The value is a step, not the number of runs: steps 2, 3 and 4 stand for 2, 4 and 8 in parallel,
// 1 for one after the other and 5 for no limit. Other values give an empty text, which
// AnzahlSyncChange takes as a sign to leave the label alone.
QString anzahlSyncText(int value) {
    switch (value) {
        case 1:
            return QStringLiteral("Mit Synchronisation warten, bis vorherige beendet.");
        case 2:
            return QStringLiteral("Maximal 2 Synchronisationen parallel durchführen.");
        case 3:
            return QStringLiteral("Maximal 4 Synchronisationen parallel durchführen.");
        case 4:
            return QStringLiteral("Maximal 8 Synchronisationen parallel durchführen.");
        case 5:
            return QStringLiteral("Synchronisationen nie warten lassen, sofort starten.");
        default:
            return {};
    }
}

// The build tag has to be stored before the pages are made, since it decides how many log levels
// the first page offers. The two pickers are held as callable members and start out as the
// ordinary dialogs, so the click handlers do not depend on a particular one.
TEinstellungen::TEinstellungen(ProgramPlaces places, std::string buildTag, LogWriter& log,
                               Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      places_(std::move(places)),
      buildTag_(std::move(buildTag)),
      log_(log),
      dialogs_(dialogs),
      chooseFolder_(pickFolder),
      chooseLogFile_(pickLogFile) {
    setObjectName(QStringLiteral("Einstellungen"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", 300);

    auto* layout = new QVBoxLayout(this);
    Seiten = named(new QTabWidget, "Seiten");
    Seiten->addTab(buildProgrammPage(), QStringLiteral("&Programm"));
    Seiten->addTab(buildSynchronisationPage(), QStringLiteral("S&ynchronisation"));
    Seiten->addTab(buildHauptprogrammPage(), QStringLiteral("Hauptprogramm"));
    Seiten->addTab(buildEditorPage(), QStringLiteral("&Editor"));
    layout->addWidget(Seiten);
    // Adds its row to the dialog's layout at this point, which places the buttons between the tabs
    // and the status bar.
    buildButtons();
    statusBar_ = named(new QStatusBar, "StatusBar");
    statusBar_->setSizeGripEnabled(false);
    layout->addWidget(statusBar_);
    resize(349, 330);
    // Has to come last: it reads the state of all pages through werte() before it fills them.
    FormCreate();
}

QWidget* TEinstellungen::buildProgrammPage() {
    auto* page = named(new QWidget, "Programm");
    page->setProperty("helpContext", 301);
    auto* column = new QVBoxLayout(page);

    auto* logGroup = new QGroupBox(QStringLiteral("Logdatei "));
    auto* grid = new QGridLayout(logGroup);
    Datei = hinted(named(new QLineEdit, "Datei"), "Dateiname der Logdatei",
                   "Dateiname der Logdatei, mit Pfad.");
    auto* browse = hinted(named(new QPushButton(QStringLiteral("...")), "LogDateiBrowse"),
                          "Auswählen", "Datei auswählen im eigenen Dialog");
    browse->setFixedWidth(28);
    browse->setAccessibleName(QStringLiteral("Logdatei auswählen"));
    connect(browse, &QPushButton::clicked, this, &TEinstellungen::LogDateiBrowseClick);
    LogLev = hinted(named(new QComboBox, "LogLev"), "Was soll geloggt werden?");
    // Items are added from 0 upwards without gaps, so index and level stay equal even when the
    // build offers fewer levels. highestLogLevel must stay within kLevels, whose last index is 9.
    for (int level = 0; level <= highestLogLevel(buildTag_); ++level)
        LogLev->addItem(QString::fromUtf8(kLevels[level]));
    LogWarn = hinted(
        named(new QCheckBox(QStringLiteral("Bei Fehlern beim Zugriff auf die Logdatei &warnen")),
              "LogWarn"),
        "Warnen mit Auswahlmöglichkeit, wenn Logdatei nicht bereit.");
    Logrotieren =
        hinted(named(new QComboBox, "Logrotieren"), "Wann soll die Datei rotiert werden?");
    // Text can be typed, but NoInsert keeps Enter from adding it as an item, so the indexes go on
    // matching the modes in kRotations.
    Logrotieren->setEditable(true);
    Logrotieren->setInsertPolicy(QComboBox::NoInsert);
    for (const char* rotation : kRotations) Logrotieren->addItem(QString::fromUtf8(rotation));
    LogAnz = hinted(spinEdit("LogAnz", 0, 10), "Anzahl von Dateien, die aufbewahrt werden sollen.");
    grid->addWidget(buddyLabel("&Datei:", Datei), 0, 0);
    grid->addWidget(Datei, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(buddyLabel("&Level:", LogLev), 1, 0);
    grid->addWidget(LogLev, 1, 1, 1, 2);
    grid->addWidget(LogWarn, 2, 0, 1, 3);
    grid->addWidget(buddyLabel("&Rotation:", Logrotieren), 3, 0);
    grid->addWidget(Logrotieren, 3, 1, 1, 2);
    grid->addWidget(buddyLabel("Wievielte Datei &verwerfen:", LogAnz), 4, 0);
    grid->addWidget(LogAnz, 4, 1, Qt::AlignLeft);
    column->addWidget(logGroup);

    auto* position =
        hinted(named(new QGroupBox(QStringLiteral("Poition des Fensters ")), "DPosition"),
               "Startposition", "Position des Fensters beim Programmstart");
    auto* positionLine = new QHBoxLayout(position);
    // The ids 0 and 1 are the stored values. The group handles just exclusivity and ids; the
    // buttons get their parent from the layout they are added to below.
    DPosition = new QButtonGroup(this);
    DPosition->addButton(new QRadioButton(QStringLiteral("&Zentriert")), 0);
    DPosition->addButton(new QRadioButton(QStringLiteral("Letzte Position &merken")), 1);
    for (QAbstractButton* item : DPosition->buttons()) positionLine->addWidget(item);
    column->addWidget(position);

    HintShow = hinted(named(new QCheckBox(QStringLiteral("Kurzhilfe anzeigen")), "HintShow"),
                      "Diese Hilfe anzeigen", "Ohne Haken: Hilfe neben Zeiger unterdrücken");
    column->addWidget(HintShow);
    column->addStretch();
    return page;
}

QWidget* TEinstellungen::buildSynchronisationPage() {
    auto* page = named(new QWidget, "Synchronisation");
    page->setProperty("helpContext", 302);
    auto* column = new QVBoxLayout(page);
    WNein = hinted(
        named(new QCheckBox(QStringLiteral("Keine entbehrlichen &Warnungen anzeigen")), "WNein"),
        "Warnungen unterdrücken",
        "Hinweis, ob auf das Verzeichnis zugegriffen werden kann, nicht anzeigen");
    FNein = hinted(
        named(new QCheckBox(QStringLiteral("Keine Fehlermeldungen beim Dateizugriff anzeigen")),
              "FNein"),
        "Betrifft die Kopiervorgänge",
        "Unterdrückt Fehlermeldungen bei mißglückten Kopiervorgängen.");
    column->addWidget(WNein);
    column->addWidget(FNein);

    auto* syncLine = new QHBoxLayout;
    // The two arrow buttons together act as a spin control whose value is AnzahlSyncWert and whose
    // display is the sentence in LAnzahlSync, so no number appears.
    auto* upDown = named(new QWidget, "AnzahlSync");
    auto* arrows = new QVBoxLayout(upDown);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    auto* up = named(new QToolButton, "AnzahlSyncUp");
    up->setArrowType(Qt::UpArrow);
    auto* down = named(new QToolButton, "AnzahlSyncDown");
    down->setArrowType(Qt::DownArrow);
    up->setAccessibleName(QStringLiteral("Mehr Vergleiche gleichzeitig"));
    down->setAccessibleName(QStringLiteral("Weniger Vergleiche gleichzeitig"));
    for (QToolButton* arrow : {up, down}) {
        arrow->setFixedSize(17, 12);
        arrows->addWidget(arrow);
    }
    connect(up, &QToolButton::clicked, this, &TEinstellungen::AnzahlSyncUpClick);
    connect(down, &QToolButton::clicked, this, &TEinstellungen::AnzahlSyncDownClick);
    LAnzahlSync =
        hinted(named(new QLabel, "LAnzahlSync"), "Anzahl paralleler Synchronisationsvorgänge");
    syncLine->addWidget(upDown);
    syncLine->addWidget(LAnzahlSync, 1);
    column->addLayout(syncLine);

    auto* group = hinted(named(new QGroupBox(QStringLiteral("Löschen bei Vorgängen")), "Loeschen"),
                         "Sicherheitseinstellungen beim Löschen",
                         "Sicherheitseinstellungen beim Löschen von Dateien");
    auto* grid = new QGridLayout(group);
    // The three choices need no QButtonGroup: radio buttons with the same parent exclude each
    // other by default, and the grid gives them the group box as parent.
    SLNormal = hinted(named(new QRadioButton(QStringLiteral("&Normale Programmlogik")), "SLNormal"),
                      "Löschen nach Programmvorgaben",
                      "In einem Verzeichnis nicht vorhanden, im anderen nicht angerührt");
    SLNie = hinted(named(new QRadioButton(QStringLiteral("N&iemals löschen")), "SLNie"),
                   "Auf gelöschte Dateien wird nicht eingegangen",
                   "Achtung! Datei bleibt einseitig stehen!");
    SLVersch = hinted(
        named(new QRadioButton(QStringLiteral("Statt löschen &verschieben nach:")), "SLVersch"),
        "Echte Sicherheitskopie",
        "Sicherheitskopie in spezielles Verzeichnis, sonst Programmlogik");
    SLVerz = hinted(named(new QLineEdit, "SLVerz"), "Ort der Sicherheitskopie",
                    "Verzeichnis für die Sicherheitskopie");
    auto* choose = hinted(named(new QPushButton(QStringLiteral("...")), "SLWahl"),
                          "Verzeichnis auswählen", "Verzeichnis der Sicherheitskopie auswählen");
    choose->setFixedWidth(28);
    choose->setAccessibleName(QStringLiteral("Verzeichnis der Sicherheitskopie auswählen"));
    connect(choose, &QPushButton::clicked, this, &TEinstellungen::SLWahlClick);
    SLVJa = named(new QCheckBox(QStringLiteral("Löschen, wenn belegt:")), "SLVJa");
    SLVAnz = spinEdit("SLVAnz", 1, 1000);
    auto* megabytes = named(new QLabel(QStringLiteral("MB")), "SLVAnzLabel");
    for (QWidget* hidden : std::initializer_list<QWidget*>{SLVJa, SLVAnz, megabytes})
        hidden->setVisible(false);
    grid->addWidget(SLNormal, 0, 0, 1, 2);
    grid->addWidget(SLNie, 1, 0, 1, 2);
    grid->addWidget(SLVersch, 2, 0, 1, 2);
    grid->addWidget(SLVerz, 3, 0);
    grid->addWidget(choose, 3, 1);
    auto* hiddenLine = new QHBoxLayout;
    hiddenLine->addWidget(SLVJa);
    hiddenLine->addWidget(SLVAnz);
    hiddenLine->addWidget(megabytes);
    grid->addLayout(hiddenLine, 4, 0, 1, 2);
    // toggled is sent when the choice is switched on and when it is switched off, also by code, so
    // the handler can simply copy the present state.
    connect(SLVersch, &QRadioButton::toggled, this, &TEinstellungen::SLVerschClick);
    column->addWidget(group);
    column->addStretch();
    return page;
}

QWidget* TEinstellungen::buildHauptprogrammPage() {
    auto* page = named(new QWidget, "Hauptprogramm");
    page->setProperty("helpContext", 303);
    auto* column = new QVBoxLayout(page);
    auto* group =
        hinted(named(new QGroupBox(QStringLiteral("Automatisch ausführen")), "Auto"),
               "Welche Aufträge automatisch ausführen?", "Was soll automatisch gestartet werden?");
    auto* inner = new QVBoxLayout(group);
    Boot = hinted(named(new QCheckBox(QStringLiteral("Aufträge beim Startvorgang")), "Boot"),
                  "Boot ausführen", "Vorgänge mit Boot beim Boot-Start ausführen");
    ZeitBoot = hinted(spinEdit("ZeitBoot", 5, 60), "Verzögerung nach Start",
                      "Wieviel Sekunden nach Start warten vor Ausführung");
    Time = hinted(named(new QCheckBox(QStringLiteral("Aufträge mit Zeitvorgabe")), "Time"),
                  "Zu bestimmten Zeiten starten");
    Idle = hinted(named(new QCheckBox(QStringLiteral("Aufträge bei Leerlauf")), "Idle"),
                  "Bei Computerleerlauf starten",
                  "Aufträge starten, wenn Computerlast niedrig genug.");
    ZeitLeerlauf = hinted(spinEdit("ZeitLeerlauf", 2, 15), "Bei Leerlauf warten",
                          "Wie lange Rechner im Leerlauf sein muß, bis Auftrag startet.");
    // Both idle controls are shown but cannot be operated. Their values still pass through
    // showWerte and werte, so pressing OK writes back what was loaded, within the spin edit's
    // range of 2 to 15.
    Idle->setEnabled(false);
    ZeitLeerlauf->setEnabled(false);
    Shutdown =
        hinted(named(new QCheckBox(QStringLiteral("Aufträge beim Herunterfahren")), "Shutdown"),
               "Beim Beenden starten", "Aufträge beim Beenden starten");
    ZeitShut = hinted(spinEdit("ZeitShut", 0, 10), "Auswahlbildschirm Herunterfahren",
                      "Wie lange soll der Wahlbildschirm beim Herunterfahren gezeigt werden, auch "
                      "wenn kein Vorgang mehr ausgeführt wird?");
    inner->addWidget(Boot);
    inner->addLayout(spinLine("Verzögerung:", ZeitBoot, "Sekunden"));
    inner->addWidget(Time);
    inner->addWidget(Idle);
    inner->addLayout(spinLine("Wartezeit:", ZeitLeerlauf, "Minuten"));
    inner->addWidget(Shutdown);
    inner->addLayout(spinLine("Haltezeit:", ZeitShut, "Sekunden"));
    column->addWidget(group);

    ZeitWarte = hinted(spinEdit("ZeitWarte", 0, 60), "Wartezeit zwischen zwei gleichen Aufträgen");
    EinheitWarte = hinted(named(new QComboBox, "EinheitWarte"), "Einheit des Wartezeitzählers");
    // The index is the stored unit: 0 for minutes, 1 for hours, 2 for days. The order must stay as
    // it is.
    EinheitWarte->addItems(
        {QStringLiteral("Minuten"), QStringLiteral("Stunden"), QStringLiteral("Tagen")});
    auto* repeatLine = new QHBoxLayout;
    repeatLine->addWidget(new QLabel(QStringLiteral("Auftrag frühstens nach")));
    repeatLine->addWidget(ZeitWarte);
    repeatLine->addWidget(EinheitWarte);
    repeatLine->addWidget(new QLabel(QStringLiteral("wiederholen.")));
    repeatLine->addStretch();
    column->addLayout(repeatLine);
    Meldungen = hinted(
        named(new QCheckBox(QStringLiteral("Meldung, wenn ein Auftrag Fehler hatte")), "Meldungen"),
        "Meldung bei Fehlern",
        "Eine Desktop-Meldung, wenn ein Auftrag mit Fehlern endet, doppelt geänderte Dateien "
        "offen lässt oder abgebrochen wird, während das Fenster verborgen ist");
    column->addWidget(Meldungen);
    column->addStretch();
    return page;
}

QWidget* TEinstellungen::buildEditorPage() {
    auto* page = named(new QWidget, "Editor");
    page->setProperty("helpContext", 304);
    auto* column = new QVBoxLayout(page);
    auto* group = hinted(named(new QGroupBox(QStringLiteral("Dateiablage ")), "DateiablageGruppe"),
                         "Vorgabe für Dateiablage", "Nur Vorgabe für Dateiablage");
    auto* items = new QVBoxLayout(group);
    // The ids are the stored values 0 to 2. DateiablageClick tests for id 1, so renumbering the
    // buttons means changing that test too.
    Dateiablage = new QButtonGroup(this);
    Dateiablage->setObjectName(QStringLiteral("Dateiablage"));
    Dateiablage->addButton(new QRadioButton(QStringLiteral("Im &Programmverzeichnis")), 0);
    Dateiablage->addButton(new QRadioButton(QStringLiteral("&Standardverzeichnis")), 1);
    Dateiablage->addButton(new QRadioButton(QStringLiteral("Let&ztes Verzeichnis")), 2);
    for (QAbstractButton* item : Dateiablage->buttons()) items->addWidget(item);
    // idClicked comes from clicks by the user and not from setChecked, which is why FormCreate
    // calls the handler itself after loading.
    connect(Dateiablage, &QButtonGroup::idClicked, this, &TEinstellungen::DateiablageClick);
    column->addWidget(group);

    SyncVerz = hinted(named(new QLineEdit, "SyncVerz"), "Vorgabeverzeichnis",
                      "Vorgabeverzeichnis für Ablage der Aufträge");
    // Kept as a member because it is shown and hidden together with the field it names.
    SyncVerzLabel = named(buddyLabel("&Standardverzeichnis:", SyncVerz), "SyncVerzLabel");
    VerzWahl = hinted(named(new QPushButton(QStringLiteral("&...")), "VerzWahl"),
                      "Verzeichnis auswählen", "Vorgabeverzeichnis auswählen");
    VerzWahl->setFixedWidth(28);
    VerzWahl->setAccessibleName(QStringLiteral("Vorgabeverzeichnis auswählen"));
    connect(VerzWahl, &QPushButton::clicked, this, &TEinstellungen::VerzWahlClick);
    auto* folderLine = new QHBoxLayout;
    folderLine->addWidget(SyncVerz);
    folderLine->addWidget(VerzWahl);
    column->addWidget(SyncVerzLabel);
    column->addLayout(folderLine);

    SSync = hinted(named(new QCheckBox(QStringLiteral("Sofort s&ynchronisieren")), "SSync"),
                   "Bei Übernahme ausführen", "Erstellten Auftrag sofort ausführen");
    column->addWidget(SSync);
    column->addStretch();
    return page;
}

void TEinstellungen::buildButtons() {
    auto* abbruch = hinted(named(new QPushButton(QStringLiteral("&Abbrechen")), "Abbruch"),
                           "Geänderte Werte nicht übernehmen",
                           "Ohne Änderungen speichern zurück zum Hauptfenster");
    Ja = hinted(named(new QPushButton(QStringLiteral("OK")), "Ja"), "Zurück zum Hauptfenster",
                "Änderungen übernehmen, zurück zum Hauptfenster");
    Ja->setDefault(true);
    connect(Ja, &QPushButton::clicked, this, &TEinstellungen::JaClick);
    // Connected to reject rather than to AbbruchClick, so that the button and the Escape key take
    // the same way, and reject alone decides whether the values are reloaded.
    connect(abbruch, &QPushButton::clicked, this, &TEinstellungen::reject);
    auto* line = new QHBoxLayout;
    line->addStretch();
    line->addWidget(abbruch);
    line->addWidget(Ja);
    // The unchecked cast relies on the constructor having installed a QVBoxLayout; with another
    // kind of layout this would be undefined behaviour.
    static_cast<QVBoxLayout*>(layout())->addLayout(line);
}

// Also serves as undo: Cancel calls it to replace the edits with what the file holds. The values
// start from the controls' present state, so a field that loadEinstellungen leaves alone is shown
// unchanged.
void TEinstellungen::FormCreate() {
    EinstellungenWerte w = werte();
    // The result is kept, not just tested: JaClick refuses to save while it is a failure and shows
    // its message, and showEvent loads again.
    loaded_ = loadEinstellungen(places_, buildTag_, w);
    showWerte(w);
    // Filling the controls from code sends no click, so what depends on the values, the folder
    // line and the sentence for the parallel runs, is brought up to date by hand.
    DateiablageClick();
    AnzahlSyncChange();
}

void TEinstellungen::showWerte(const EinstellungenWerte& w) {
    Datei->setText(fromStd(w.Datei));
    LogLev->setCurrentIndex(w.LogLev);
    LogWarn->setChecked(w.LogWarn);
    Logrotieren->setCurrentIndex(w.Logrotieren);
    LogAnz->setValue(w.LogAnz);
    // button() returns null for an id the group does not have, so the value must be 0 or 1 here.
    // Before the first load no button is checked and werte() supplies -1, which loadEinstellungen
    // has to replace. The same holds for Dateiablage with its ids 0 to 2.
    DPosition->button(w.DPosition)->setChecked(true);
    HintShow->setChecked(w.HintShow);
    WNein->setChecked(w.WNein);
    FNein->setChecked(w.FNein);
    AnzahlSyncWert = static_cast<int8_t>(w.AnzahlSyncWert);
    (w.Loeschen == 3 ? SLVersch : w.Loeschen == 2 ? SLNie : SLNormal)->setChecked(true);
    // Called directly because toggled is sent on a change alone: if SLVersch was off and stays
    // off, no signal would come to set the enabled state of the dependent controls.
    SLVerschClick();
    SLVerz->setText(fromStd(w.SLVerz));
    Boot->setChecked(w.Boot);
    ZeitBoot->setValue(w.ZeitBoot);
    Time->setChecked(w.Time);
    Idle->setChecked(w.Idle);
    ZeitLeerlauf->setValue(w.ZeitLeerlauf);
    Shutdown->setChecked(w.Shutdown);
    Meldungen->setChecked(w.Meldungen);
    ZeitShut->setValue(w.ZeitShut);
    ZeitWarte->setValue(w.ZeitWarte);
    EinheitWarte->setCurrentIndex(w.EinheitWarte);
    Dateiablage->button(w.Dateiablage)->setChecked(true);
    SyncVerz->setText(fromStd(w.SyncVerz));
    SSync->setChecked(w.SSync);
}

// The counterpart of showWerte: a new setting needs a line in both, or it is shown without being
// saved or saved without being shown. It has no side effects, so FormCreate can use it for
// starting values and JaClick for the result.
EinstellungenWerte TEinstellungen::werte() const {
    EinstellungenWerte w;
    w.Datei = toStd(Datei->text());
    w.LogLev = LogLev->currentIndex();
    w.LogWarn = LogWarn->isChecked();
    // A mode typed into the edit field instead of chosen from the list is no item.
    w.Logrotieren = Logrotieren->findText(Logrotieren->currentText(), Qt::MatchExactly);
    w.LogAnz = LogAnz->value();
    w.DPosition = DPosition->checkedId();
    w.HintShow = HintShow->isChecked();
    w.WNein = WNein->isChecked();
    w.FNein = FNein->isChecked();
    w.AnzahlSyncWert = AnzahlSyncWert;
    // Mirrors the choice in showWerte, where 3 is moving, 2 is never deleting and anything else is
    // the normal logic. A loaded 7 therefore selects SLNormal and comes back from here as 1.
    w.Loeschen = SLVersch->isChecked() ? 3 : SLNie->isChecked() ? 2 : 1;
    w.SLVerz = toStd(SLVerz->text());
    w.SLVAnz = SLVAnz->value();
    w.Boot = Boot->isChecked();
    w.ZeitBoot = ZeitBoot->value();
    w.Time = Time->isChecked();
    w.Idle = Idle->isChecked();
    w.ZeitLeerlauf = ZeitLeerlauf->value();
    w.Shutdown = Shutdown->isChecked();
    w.Meldungen = Meldungen->isChecked();
    w.ZeitShut = ZeitShut->value();
    w.ZeitWarte = ZeitWarte->value();
    w.EinheitWarte = EinheitWarte->currentIndex();
    w.Dateiablage = Dateiablage->checkedId();
    w.SyncVerz = toStd(SyncVerz->text());
    w.SSync = SSync->isChecked();
    return w;
}

// A failed save keeps the dialog open with the edits, so that the user can mend and retry.
// The backup folder comes first: when it cannot be made, Main.sda stays as it was. Values
// shown for a file that could not be read are defaults, never written over the real ones.
void TEinstellungen::JaClick() {
    if (!loaded_) {
        dialogs_.showError("Fehler", "Einstellungen nicht gespeichert:\r" + loaded_.message);
        return;
    }
    // Taken once, so the folder that is prepared and the settings that are saved come from the
    // same state of the controls.
    const EinstellungenWerte w = werte();
    if (const IniResult prepared = prepareBackupFolder(w, log_); !prepared) {
        dialogs_.showError("Fehler", "Die Einstellungen wurden nicht vollständig gespeichert.\r" +
                                         prepared.message);
        return;
    }
    if (const IniResult saved = saveEinstellungen(places_.settings, w); !saved) {
        dialogs_.showError("Fehler", "Einstellungen nicht gespeichert:\r" + saved.message);
        return;
    }
    // Reached after both steps have succeeded; it closes the dialog and, through done(), tells
    // listeners.
    accept();
}

// Drops the edits by loading the file again. If that load fails, loaded_ records it and OK refuses
// to save until a later load succeeds.
void TEinstellungen::AbbruchClick() {
    FormCreate();
}

void TEinstellungen::reject() {
    // The title-bar close keeps the edits for the next showing; Cancel and Escape reload.
    if (!closingByTitleBar_) AbbruchClick();
    QDialog::reject();
}

void TEinstellungen::closeEvent(QCloseEvent* event) {
    // QDialog::closeEvent calls reject() itself, and the flag is how reject() tells this way of
    // closing from Cancel and Escape. It must be cleared afterwards, or a later Cancel would keep
    // the edits.
    closingByTitleBar_ = true;
    QDialog::closeEvent(event);
    closingByTitleBar_ = false;
}

// OK, Cancel, Escape and the title-bar close all end here, so settingsClosed is sent whether or
// not anything was saved. The base call comes first, so listeners find the dialog already hidden
// and its result set.
void TEinstellungen::done(int result) {
    QDialog::done(result);
    emit settingsClosed();
}

// A file that could not be read last time may be readable now.
void TEinstellungen::showEvent(QShowEvent* event) {
    if (!loaded_) FormCreate();
    QDialog::showEvent(event);
    // The dialog object is reused, and without this the focus would stay on the control used last
    // time. With it, Enter confirms right after opening.
    Ja->setFocus();
}

bool TEinstellungen::event(QEvent* event) {
    // An unhandled status tip travels up to the parent window. Returning true stops it here, so
    // the text appears in this dialog and not in the main window. When the pointer leaves a widget
    // Qt sends an empty tip, which clears the line.
    if (event->type() == QEvent::StatusTip) {
        statusBar_->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TEinstellungen::DateiablageClick() {
    // Id 1 is the standard folder, the one choice that needs a path. Hiding the field does not
    // empty it: the path typed before is still read by werte() and reappears when the choice is
    // made again.
    const bool standardFolder = Dateiablage->checkedId() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{SyncVerz, SyncVerzLabel, VerzWahl})
        w->setVisible(standardFolder);
}

void TEinstellungen::VerzWahlClick() {
    // The picker gets the present path in this variable and puts the choice into the same one. The
    // field is written just when it reports success, so cancelling leaves the text as it was.
    QString folder = SyncVerz->text();
    if (chooseFolder_(this, QStringLiteral("Bitte wählen Sie das Standardverzeichnis aus."),
                      folder))
        SyncVerz->setText(folder);
}

void TEinstellungen::SLWahlClick() {
    QString folder = SLVerz->text();
    if (!chooseFolder_(this,
                       QStringLiteral("Wohin sollen die zu löschenden Dateien gespeichert werden?"),
                       folder))
        return;
    SLVerz->setText(folder);
    // Choosing a folder implies wanting to move files there, so the matching option is switched
    // on. That unchecks the other two and runs SLVerschClick through the toggled signal.
    SLVersch->setChecked(true);
}

void TEinstellungen::SLVerschClick() {
    SLVJa->setEnabled(SLVersch->isChecked());
    SLVAnz->setEnabled(SLVersch->isChecked());
}

void TEinstellungen::AnzahlSyncUpClick() {
    // Steps without checking the limit; AnzahlSyncChange pulls the value back before it is shown
    // or saved.
    ++AnzahlSyncWert;
    AnzahlSyncChange();
}

void TEinstellungen::AnzahlSyncDownClick() {
    --AnzahlSyncWert;
    AnzahlSyncChange();
}

void TEinstellungen::AnzahlSyncChange() {
    // Testing the two neighbours of the range 1 to 5 is enough for the arrows, which move by one:
    // from 5 up gives 6 and returns to 5, from 1 down gives 0 and returns to 1. At either end the
    // label therefore keeps its sentence.
    if (AnzahlSyncWert == 0) AnzahlSyncWert = 1;
    if (AnzahlSyncWert == 6) AnzahlSyncWert = 5;
    if (const QString text = anzahlSyncText(AnzahlSyncWert); !text.isEmpty())
        LAnzahlSync->setText(text);
}

void TEinstellungen::LogDateiBrowseClick() {
    // Works like the folder pickers, on a copy of the text. The new name stays in the field and
    // reaches the settings file with OK.
    QString file = Datei->text();
    if (chooseLogFile_(this, file)) Datei->setText(file);
}

}  // namespace tandrel
