/*
 * Shows one run's progress by polling it. The constructor builds the controls from top to bottom,
 * fills them once and starts a timer; each tick takes a view of the shared TKopie and writes the
 * texts that differ from the view shown before. Control goes the other way only for cancelling,
 * which is passed on to the TKopie. The window's layout must be in place before the build methods
 * run, as they add their parts to it.
 */
#include "ui/progresswindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace tandrel {
namespace {

// Returns the widget it was given, with its own type, so that creating, naming and adding fit in
// one expression. The widgets have no parent at first; the layout they are added to gives them
// one.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit* field(const char* name, int width) {
    auto* edit = named(new QLineEdit, name);
    edit->setEnabled(false);
    edit->setMinimumWidth(width);
    return edit;
}

QProgressBar* bar(const char* name) {
    auto* progress = named(new QProgressBar, name);
    setBar(*progress, 0, 0);
    return progress;
}

// A label whose text changes during the run must not change the window's size with it: it is
// as wide as the longest text it will show, in the font really used, from the start.
QLabel* steadyLabel(const char* name, int width, const char* longest) {
    auto* label = named(new QLabel, name);
    const int needed = label->fontMetrics().horizontalAdvance(QString::fromUtf8(longest)) + 6;
    // The given width is a minimum: for 231, a text measured at 250 gives 256, one at 200 gives
    // 231.
    label->setFixedWidth(std::max(width, needed));
    return label;
}

// setText leaves the cursor at the end, which would scroll a long path to its tail; position 0
// shows its beginning.
void setText(QLineEdit* edit, const std::string& text) {
    edit->setText(QString::fromStdString(text));
    edit->setCursorPosition(0);
}

}  // namespace

void setBar(QProgressBar& bar, int64_t value, int64_t maximum) {
    // The value is held against the maximum as passed, before that is replaced: with a maximum of
    // 0 or less the value becomes 0, and the bar shows 0 of 1.
    value = std::clamp<int64_t>(value, 0, std::max<int64_t>(maximum, 0));
    if (maximum <= 0) maximum = 1;  // a range of 0 would show Qt's busy bar
    // This is 21474836, which leaves value times 100 within an int.
    constexpr int64_t kLimit = std::numeric_limits<int>::max() / 100;
    if (maximum > kLimit) {
        // Value goes first, as both need the divisor from the unscaled maximum. For 50,000,000 of
        // 100,000,000 the divisor is 4 + 1 = 5, giving 10,000,000 of 20,000,000. The added 1 keeps
        // the scaled maximum within the limit.
        value = value / (maximum / kLimit + 1);
        maximum = maximum / (maximum / kLimit + 1);
    }
    // The range must come first, because QProgressBar ignores a value outside its current range.
    bar.setRange(0, static_cast<int>(maximum));
    bar.setValue(static_cast<int>(value));
}

KopieWindow::KopieWindow(std::shared_ptr<TKopie> kopie)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowMinimizeButtonHint),
      kopie_(std::move(kopie)) {
    setObjectName("Kopie");
    setWindowTitle("Kopier- und Vergleichsfortschritt");
    setWindowIcon(QIcon(":/icons/tandrel.svg"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 2);
    layout->setSpacing(4);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // fixed single border
    // The order of these calls is the order on screen, since each appends to the vertical layout.
    buildTop();
    buildFolders();
    buildCopies();
    Abbrechen = named(new QPushButton("Abbrechen"), "Abbrechen");
    Abbrechen->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    Abbrechen->setMinimumHeight(26);
    layout->addWidget(Abbrechen);
    connect(Abbrechen, &QPushButton::clicked, this, &KopieWindow::AbbrechenClick);
    // A plain QWidget, unlike QDialog, does nothing on Escape by itself.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &KopieWindow::AbbrechenClick);

    // Filled before the timer starts, so that the window does not open empty for the first
    // interval.
    refresh();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &KopieWindow::refresh);
    timer_->start(kRefreshMs);
}

void KopieWindow::buildTop() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    VonDir = field("VonDir", 376);
    NachDir = field("NachDir", 376);
    grid->addWidget(named(new QLabel("Von:"), "LVonDir"), 0, 0);
    grid->addWidget(VonDir, 0, 1, 1, 2);
    grid->addWidget(named(new QLabel("Nach:"), "LNachDir"), 1, 0);
    grid->addWidget(NachDir, 1, 1, 1, 2);

    auto* subfolders = new QHBoxLayout;
    UV = named(new QCheckBox, "UV");
    // Disabled because it only displays. The caption is a separate label and so is not greyed with
    // it.
    UV->setEnabled(false);
    subfolders->addWidget(UV);
    subfolders->addWidget(named(new QLabel("Mit Unterverzeichnissen"), "LUV"));
    subfolders->addStretch();
    grid->addLayout(subfolders, 2, 0, 1, 2);
    Art = steadyLabel("Art", 231, "Herkunft auf Ziel (Herkunft oder Ziel neuer)");
    Art->setAlignment(Qt::AlignCenter);
    grid->addWidget(Art, 2, 2);
    // layout() returns a plain QLayout, which has no addLayout; the cast relies on the constructor
    // having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(grid);
}

void KopieWindow::buildFolders() {
    auto* group = named(new QGroupBox("Verzeichnisse"), "GVerz");
    auto* grid = new QGridLayout(group);
    AktVerz = field("AktVerz", 351);
    GVerzeichnisse = bar("GVerzeichnisse");
    grid->addWidget(named(new QLabel("Aktuell:"), "LVerzAkt"), 0, 0);
    grid->addWidget(AktVerz, 0, 1);
    grid->addWidget(GVerzeichnisse, 1, 0, 1, 2);
    layout()->addWidget(group);
}

void KopieWindow::buildCopies() {
    auto* group = named(new QGroupBox("Kopien"), "GFiles");
    auto* grid = new QGridLayout(group);
    AktDat = field("AktDat", 226);
    AnzahlDat = steadyLabel("AnzahlDat", 171, "Anzahl Dateien: 9.999.999 kopiert");
    KB = steadyLabel("KB", 216, "Summe: 999.999,999 MB / Akt.: 999.999 Bytes");
    GDateien = bar("GDateien");
    grid->addWidget(named(new QLabel("Aktuell:"), "LAktDat"), 0, 0);
    grid->addWidget(AktDat, 0, 1);
    grid->setColumnStretch(1, 1);
    auto* counts = new QHBoxLayout;
    counts->addWidget(AnzahlDat);
    counts->addWidget(KB, 1);
    grid->addLayout(counts, 1, 0, 1, 2);
    grid->addWidget(GDateien, 2, 0, 1, 2);
    layout()->addWidget(group);
}

void KopieWindow::refresh() {
    // One view serves the whole pass, so the controls and shown_ agree even if the run moves on
    // meanwhile.
    const ProgressView now = kopie_->view();
    const bool first = !filled_;
    // Unchanged texts are left alone: rewriting them at each tick, 20 times a second, would also
    // put the cursor back to the start every time.
    if (first || now.VonDir != shown_.VonDir) setText(VonDir, now.VonDir);
    if (first || now.NachDir != shown_.NachDir) setText(NachDir, now.NachDir);
    UV->setChecked(now.UV);
    if (first || now.Art != shown_.Art) Art->setText(QString::fromStdString(now.Art));
    if (first || now.AktVerz != shown_.AktVerz) setText(AktVerz, now.AktVerz);
    setBar(*GVerzeichnisse, now.GVerzeichnisse, now.GVerzeichnisseMax);
    if (first || now.AktDat != shown_.AktDat) setText(AktDat, now.AktDat);
    if (first || now.AnzahlDat != shown_.AnzahlDat)
        AnzahlDat->setText(QString::fromStdString(now.AnzahlDat));
    if (first || now.KB != shown_.KB) KB->setText(QString::fromStdString(now.KB));
    // This bar's value is already a percentage, so its maximum is fixed.
    setBar(*GDateien, now.GDateien, 100);
    // Stored only after the comparisons; earlier, every text would look unchanged.
    shown_ = now;
    filled_ = true;
}

// Only passes the request on. The window stays open and goes on refreshing while the run winds
// down.
void KopieWindow::AbbrechenClick() {
    kopie_->AbbrechenClick();
}

// Neither the window manager nor Alt+F4 closes it: it belongs to the run.
void KopieWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace tandrel
