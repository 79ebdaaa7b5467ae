/*
 * Builds the editor's window and keeps its widgets in step with doc_, the document in memory. The
 * selected rows of the two lists decide which pair and time point the fields edit. Input handlers
 * write a value into doc_ and then call edited, which marks the document changed and refreshes the
 * list line, the checks and the title. In the other direction setDocument, showPairs, showPair and
 * their helpers fill the widgets from doc_. They set loading_ meanwhile, because many widgets send
 * the same signals for the program's changes as for the user's.
 */
#include "editor/editorwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/pairtexts.h"
#include "jobs/jobtexts.h"
#include "support/datetime.h"
#include "ui/messagecolours.h"
#include "ui/onscreen.h"

namespace tandrel {
namespace {

// In the order of the bits in a time point's Tag: index 0, Monday, is bit 0.
const char* const kDayNames[7] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                  "Freitag", "Samstag",  "Sonntag"};

// Hours and minutes as the job display writes them: 07:05.
class TwoDigitSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Pads to two digits with zeros, so 7 shows as "07" and 23 stays "23". The box's value remains
    // a plain number.
    QString textFromValue(int value) const override {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    }
};

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// The last two levels of a folder: enough to tell the pairs apart in a narrow list.
QString shortFolder(const std::string& folder) {
    if (folder.empty()) return QStringLiteral("?");
    const QString f = text(folder);
    // Starting at -2 skips a closing slash. In "/data/photos/2023/" this finds the slash at 12 and
    // the next line the one at 5, which gives "…/photos/2023/".
    const qsizetype last = f.lastIndexOf(QLatin1Char('/'), -2);
    // The test keeps last - 1 from becoming -1, which would mean a search from the end of the
    // string.
    const qsizetype before = last > 0 ? f.lastIndexOf(QLatin1Char('/'), last - 1) : -1;
    // A path with no more than two levels, such as "/data/photos", has its earlier slash at 0 and
    // is shown whole.
    return before > 0 ? QStringLiteral("…") + f.mid(before) : f;
}

// The two folders go into one arg call, which fills both places in a single pass; with separate
// calls a "%3" inside the first folder's name would be replaced too.
QString pairLine(int row, const TVergleichThread& pair) {
    return QStringLiteral("%1: %2 → %3")
        .arg(row + 1)
        .arg(shortFolder(pair.VonDir), shortFolder(pair.NachDir));
}

QString lastRunText(const EditPair& p) {
    return text(syncStateText(p.pair)) +
           QStringLiteral("   (gezählte Einträge: %1)").arg(p.pair.Anzahl);
}

}  // namespace

// EditorPrompts is abstract, so prompts is kept by reference and must outlive the window.
EditorWindow::EditorWindow(EditorPrompts& prompts, RunningProgram& program, ProgramPlaces places,
                           QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), program_(program), places_(std::move(places)) {
    setObjectName(QStringLiteral("editorWindow"));
    buildMenu();
    auto* splitter = new QSplitter(this);
    // The pair list already calls showPair when its row changes, but the fields showPair fills
    // exist only after buildPairEditor. No row may be selected between the two.
    splitter->addWidget(buildPairList());
    splitter->addWidget(buildPairEditor());
    // Extra width goes to the form, not to the list.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 620});
    setCentralWidget(splitter);
    statusBar()->showMessage(QString());
    resize(840, 600);
    placeOnScreen(*this);
    // Comes last because it fills the widgets made above; an empty document leaves the form
    // disabled.
    setDocument(JobDocument());
}

void EditorWindow::buildMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
    file->addAction(QStringLiteral("&Neu"), QKeySequence::New, this, [this] {
        if (askToKeepChanges()) newFile();
    });
    file->addAction(QStringLiteral("Ö&ffnen..."), QKeySequence::Open, this, [this] {
        // "Verwerfen" only allows the replacement. If the file dialog is then cancelled, the
        // document is still there and still marked as changed.
        if (!askToKeepChanges()) return;
        const QString path = prompts_.chooseOpenPath(this, text(places_.jobs));
        if (!path.isEmpty()) openFile(path);
    });
    file->addAction(QStringLiteral("&Speichern"), QKeySequence::Save, this, [this] { save(); });
    file->addAction(QStringLiteral("Speichern &unter..."), QKeySequence::SaveAs, this,
                    [this] { saveAs(); });
    file->addSeparator();
    // Quitting goes through close and so through closeEvent, which asks about unsaved changes.
    file->addAction(QStringLiteral("&Beenden"), QKeySequence::Quit, this, &QWidget::close);
}

QWidget* EditorWindow::buildPairList() {
    auto* box = new QGroupBox(QStringLiteral("Aufträge der Vorgangsdatei"), this);
    pairList_ = new QListWidget(box);
    pairList_->setObjectName(QStringLiteral("pairList"));
    // Cuts a long line in the middle, so the pair's number and the end of the target folder stay
    // visible.
    pairList_->setTextElideMode(Qt::ElideMiddle);
    pairList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setMinimumWidth(270);
    connect(pairList_, &QListWidget::currentRowChanged, this, [this] { showPair(); });
    auto* grid = new QGridLayout;
    const struct {
        const char* caption;
        const char* name;
        std::function<void()> action;
    } buttons[] = {
        {"&Hinzufügen", "addPair", [this] { addPair(); }},
        {"Du&plizieren", "duplicatePair", [this] { duplicatePair(); }},
        {"&Entfernen", "removePair", [this] { removePair(); }},
        {"Nach &oben", "movePairUp", [this] { movePair(-1); }},
        {"Nach u&nten", "movePairDown", [this] { movePair(1); }},
    };
    int index = 0;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), box);
        button->setObjectName(QString::fromUtf8(b.name));
        connect(button, &QPushButton::clicked, this, b.action);
        // Two buttons to a row: index 3, "Nach oben", goes to row 1, column 1, and index 4 starts
        // row 2.
        grid->addWidget(button, index / 2, index % 2);
        ++index;
    }
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(pairList_, 1);
    layout->addLayout(grid);
    return box;
}

// Two lines, one per message, whether or not there is one, so that the fields below do not
// move while the user types.
QLabel* EditorWindow::messageLabel(const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromUtf8(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFixedHeight(2 * label->fontMetrics().lineSpacing() + 2);
    // The label's text has no say in the width, so a long message cannot widen the window;
    // showChecks also puts it in the tool tip.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

QWidget* EditorWindow::buildPairEditor() {
    pairEditor_ = new QGroupBox(QStringLiteral("Auftrag"), this);
    source_ = new QLineEdit(pairEditor_);
    source_->setObjectName(QStringLiteral("source"));
    target_ = new QLineEdit(pairEditor_);
    target_->setObjectName(QStringLiteral("target"));
    sourceMsg_ = messageLabel("sourceMessage");
    targetMsg_ = messageLabel("targetMessage");
    createTarget_ = new QPushButton(QStringLiteral("Ziel anle&gen"), pairEditor_);
    createTarget_->setObjectName(QStringLiteral("createTarget"));
    QSizePolicy keepsPlace = createTarget_->sizePolicy();
    // The hidden button keeps its space, so the message beside it does not change width when the
    // button comes and goes.
    keepsPlace.setRetainSizeWhenHidden(true);
    createTarget_->setSizePolicy(keepsPlace);
    createTarget_->hide();
    connect(createTarget_, &QPushButton::clicked, this, [this] { createTarget(); });
    auto folderRow = [this](QLineEdit* edit, bool source) {
        auto* row = new QHBoxLayout;
        auto* pick = new QToolButton(pairEditor_);
        pick->setText(QStringLiteral("..."));
        pick->setToolTip(QStringLiteral("Verzeichnis auswählen"));
        pick->setAccessibleName(source ? QStringLiteral("Herkunft auswählen")
                                       : QStringLiteral("Ziel auswählen"));
        // source is captured by value, since the handler runs long after folderRow has returned.
        connect(pick, &QToolButton::clicked, this, [this, source] { pickFolder(source); });
        row->addWidget(edit, 1);
        row->addWidget(pick);
        return row;
    };
    // textEdited fires for the user's input but not for setText, so this handler and the next can
    // write without testing loading_.
    connect(source_, &QLineEdit::textEdited, this, [this](const QString& value) {
        if (EditPair* p = currentPair()) p->pair.VonDir = value.toStdString();
        edited();
    });
    connect(target_, &QLineEdit::textEdited, this, [this](const QString& value) {
        if (EditPair* p = currentPair()) p->pair.NachDir = value.toStdString();
        edited();
    });
    subfolders_ = new QCheckBox(QStringLiteral("&Unterverzeichnisse einbeziehen"), pairEditor_);
    subfolders_->setObjectName(QStringLiteral("subfolders"));
    // toggled also fires when showPair sets the box, hence the test of loading_ before anything is
    // written.
    connect(subfolders_, &QCheckBox::toggled, this, [this](bool on) {
        if (EditPair* p = currentPair(); p && !loading_) p->pair.UV = on;
        edited();
    });
    kind_ = new QComboBox(pairEditor_);
    kind_->setObjectName(QStringLiteral("kind"));
    // The order of the entries carries meaning: entry 0 stands for Art 1, entry 1 for Art 2.
    for (const std::string& label : kindLabels()) kind_->addItem(text(label));
    kindMsg_ = messageLabel("kindMessage");
    connect(kind_, &QComboBox::activated, this, [this](int index) {
        EditPair* p = currentPair();
        // Choosing the same kind again also fires activated; without this return it would reset
        // the policy and mark the document changed.
        if (!p || p->pair.Art == index + 1) return;
        p->pair.Art = index + 1;
        p->pair.Doppelt = 0;  // the policies of another kind mean something else
        showPolicies();
        edited();
    });
    policy_ = new QComboBox(pairEditor_);
    policy_->setObjectName(QStringLiteral("policy"));
    policyMsg_ = messageLabel("policyMessage");
    // The entry's index is itself the value kept in Doppelt, so the order of policyLabels must
    // match the stored numbers.
    connect(policy_, &QComboBox::activated, this, [this](int index) {
        if (EditPair* p = currentPair()) p->pair.Doppelt = static_cast<int8_t>(index);
        edited();
    });
    lastRun_ = new QLabel(pairEditor_);
    lastRun_->setObjectName(QStringLiteral("lastRun"));
    // Greyed out, as it reports the last run and cannot be edited.
    lastRun_->setEnabled(false);
    auto* previewButton = new QPushButton(QStringLiteral("&Vorschau"), pairEditor_);
    previewButton->setObjectName(QStringLiteral("previewButton"));
    previewButton->setToolTip(
        QStringLiteral("Zeigt, was der nächste Lauf täte, ohne etwas zu ändern"));
    connect(previewButton, &QPushButton::clicked, this, [this] { showPreview(); });

    auto* form = new QFormLayout;
    auto label = [this](const char* caption, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(caption), pairEditor_);
        // The buddy takes the focus when the caption's underlined letter is pressed with Alt.
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label("Her&kunft:", source_), folderRow(source_, true));
    form->addRow(QString(), sourceMsg_);
    form->addRow(label("&Ziel:", target_), folderRow(target_, false));
    auto* targetCheck = new QHBoxLayout;
    targetCheck->addWidget(targetMsg_, 1);
    targetCheck->addWidget(createTarget_);
    form->addRow(QString(), targetCheck);
    form->addRow(QString(), subfolders_);
    form->addRow(label("&Art:", kind_), kind_);
    form->addRow(QString(), kindMsg_);
    form->addRow(label("E&instellung:", policy_), policy_);
    form->addRow(QString(), policyMsg_);
    auto* layout = new QVBoxLayout(pairEditor_);
    layout->addLayout(form);
    auto* lower = new QHBoxLayout;
    lower->addWidget(buildTriggers());
    lower->addWidget(buildTimePoints(), 1);
    layout->addLayout(lower);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lastRun_, 1);
    bottom->addWidget(previewButton);
    layout->addLayout(bottom);
    layout->addStretch();
    return pairEditor_;
}

QWidget* EditorWindow::buildTriggers() {
    auto* box = new QGroupBox(QStringLiteral("Ausführen"), pairEditor_);
    boot_ = new QCheckBox(QStringLiteral("Beim &Booten"), box);
    shutdown_ = new QCheckBox(QStringLiteral("Beim Herunter&fahren"), box);
    idle_ = new QCheckBox(QStringLiteral("Beim &Leerlauf (ohne Wirkung)"), box);
    idle_->setToolTip(QStringLiteral("Wird gespeichert, kein Auslöser wertet es aus"));
    countSource_ = new QCheckBox(QStringLiteral("Fort&schritt zählt die Herkunft"), box);
    countSource_->setToolTip(
        QStringLiteral("Ein: Einträge der Herkunft zählen, aus: Einträge des Ziels"));
    // Ties each box to the member it edits, so that one handler serves all four; a further flag
    // needs a box and a line here.
    const std::pair<QCheckBox*, bool TVergleichThread::*> flags[] = {
        {boot_, &TVergleichThread::AStart},
        {shutdown_, &TVergleichThread::AEnde},
        {idle_, &TVergleichThread::AIdle},
        {countSource_, &TVergleichThread::AnzHer}};
    auto* layout = new QVBoxLayout(box);
    for (const auto& [check, field] : flags) {
        layout->addWidget(check);
        // The handler gets its own copy of the member pointer, because flags is gone by the time a
        // box is clicked.
        connect(check, &QCheckBox::toggled, this, [this, field = field](bool on) {
            if (EditPair* p = currentPair(); p && !loading_) p->pair.*field = on;
            edited();
        });
    }
    boot_->setObjectName(QStringLiteral("boot"));
    shutdown_->setObjectName(QStringLiteral("shutdown"));
    layout->addStretch();
    return box;
}

QWidget* EditorWindow::buildTimePoints() {
    auto* box = new QGroupBox(QStringLiteral("Zeitpunkte"), pairEditor_);
    timeList_ = new QListWidget(box);
    timeList_->setObjectName(QStringLiteral("timeList"));
    timeList_->setMaximumHeight(80);
    connect(timeList_, &QListWidget::currentRowChanged, this, [this] { showTimePoint(); });
    auto* add = new QPushButton(QStringLiteral("Zei&tpunkt hinzufügen"), box);
    add->setObjectName(QStringLiteral("addTimePoint"));
    connect(add, &QPushButton::clicked, this, [this] { addTimePoint(); });
    auto* remove = new QPushButton(QStringLiteral("Zeitpunkt entfe&rnen"), box);
    remove->setObjectName(QStringLiteral("removeTimePoint"));
    connect(remove, &QPushButton::clicked, this, [this] { removeTimePoint(); });

    timeEditor_ = new QWidget(box);
    auto* days = new QHBoxLayout(timeEditor_);
    days->setContentsMargins(0, 0, 0, 0);
    // 127 has bits 0 to 6 set, which asks for all seven days; the loop reads one letter for each.
    const std::string letters = weekdayLetters(127);
    for (int d = 0; d < 7; ++d) {
        days_[d] = new QCheckBox(QString(QLatin1Char(letters[d])), timeEditor_);
        days_[d]->setObjectName(QStringLiteral("day%1").arg(d));
        days_[d]->setToolTip(QString::fromUtf8(kDayNames[d]));
        days->addWidget(days_[d]);
        connect(days_[d], &QCheckBox::toggled, this, [this, d](bool on) {
            EditTimePoint* t = currentTimePoint();
            if (!t || loading_) return;
            const int bit = 1 << d;
            // Sets or clears one day and leaves the others. With Tag 5, Monday and Wednesday,
            // ticking Tuesday (bit 2) gives 7, and then unticking Monday gives 6. Seven bits reach
            // 127 at most, which int8_t holds.
            t->zeit.Tag = static_cast<int8_t>(on ? (t->zeit.Tag | bit) : (t->zeit.Tag & ~bit));
            refreshTimeItem();
        });
    }
    days->addWidget(new QLabel(QStringLiteral("um"), timeEditor_));
    hour_ = new TwoDigitSpinBox(timeEditor_);
    hour_->setObjectName(QStringLiteral("hour"));
    // The ranges of hour and minute also keep the casts to int8_t in the handlers free of loss.
    hour_->setRange(0, 23);
    minute_ = new TwoDigitSpinBox(timeEditor_);
    minute_->setObjectName(QStringLiteral("minute"));
    minute_->setRange(0, 59);
    days->addWidget(hour_);
    days->addWidget(new QLabel(QStringLiteral(":"), timeEditor_));
    days->addWidget(minute_);
    days->addWidget(new QLabel(QStringLiteral("Uhr"), timeEditor_));
    catchUp_ = new QCheckBox(QStringLiteral("na&chholen"), timeEditor_);
    catchUp_->setToolTip(
        QStringLiteral("Ein Zeitpunkt, der fiel, während das Programm nicht lief, wird beim "
                       "nächsten Start nachgeholt"));
    days->addWidget(catchUp_);
    days->addStretch();
    // valueChanged also fires when showTimePoint sets the box, so the write waits for loading_ to
    // be off; refreshTimeItem makes the same test itself.
    connect(hour_, &QSpinBox::valueChanged, this, [this](int value) {
        if (EditTimePoint* t = currentTimePoint(); t && !loading_)
            t->zeit.Stunde = static_cast<int8_t>(value);
        refreshTimeItem();
    });
    connect(minute_, &QSpinBox::valueChanged, this, [this](int value) {
        if (EditTimePoint* t = currentTimePoint(); t && !loading_)
            t->zeit.Minute = static_cast<int8_t>(value);
        refreshTimeItem();
    });
    connect(catchUp_, &QCheckBox::toggled, this, [this](bool on) {
        if (EditTimePoint* t = currentTimePoint(); t && !loading_) t->zeit.Nachh = on;
        refreshTimeItem();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(timeList_);
    layout->addLayout(buttons);
    layout->addWidget(timeEditor_);
    return box;
}

// Drops the former document without asking; the question belongs to the callers. dirty_ is cleared
// before the title is written, or the new document would start with a star.
void EditorWindow::setDocument(JobDocument doc) {
    doc_ = std::move(doc);
    dirty_ = false;
    showPairs();
    updateTitle();
}

void EditorWindow::showPairs() {
    // Read before clear, which takes the selection away.
    const int keep = pairList_->currentRow();
    loading_ = true;
    pairList_->clear();
    for (size_t i = 0; i < doc_.pairs.size(); ++i) {
        // Added empty, so that refreshPairItem alone decides what a line and its tool tip say.
        pairList_->addItem(QString());
        refreshPairItem(static_cast<int>(i));
    }
    loading_ = false;
    const int rows = pairList_->count();
    // Keeps the row where it still exists: row 2 of a list now two long becomes 1, and no
    // selection becomes row 0. The empty list is handled apart because clamp needs an upper bound
    // not below the lower one.
    pairList_->setCurrentRow(rows == 0 ? -1 : std::clamp(keep, 0, rows - 1));
    // Called directly as well, because setCurrentRow sends no signal when the row stays the same,
    // as with -1 in an empty list.
    showPair();
}

// The pointer leads into doc_.pairs, so it must not be used after a pair is added, inserted or
// removed. It is null when no row is selected.
EditPair* EditorWindow::currentPair() {
    const int row = pairList_->currentRow();
    if (row < 0 || row >= static_cast<int>(doc_.pairs.size())) return nullptr;
    return &doc_.pairs[static_cast<size_t>(row)];
}

// Null without a pair or a selected row. The pointer is good only until the pair's time points are
// added to or removed.
EditTimePoint* EditorWindow::currentTimePoint() {
    EditPair* p = currentPair();
    const int row = timeList_->currentRow();
    if (!p || row < 0 || row >= static_cast<int>(p->zeiten.size())) return nullptr;
    return &p->zeiten[static_cast<size_t>(row)];
}

void EditorWindow::showPair() {
    if (loading_) return;
    const EditPair* p = currentPair();
    pairEditor_->setEnabled(p != nullptr);
    // Stands in when no pair is selected, so that the disabled fields are reset instead of showing
    // the former pair.
    const EditPair empty;
    const EditPair& shown = p ? *p : empty;
    loading_ = true;
    source_->setText(text(shown.pair.VonDir));
    target_->setText(text(shown.pair.NachDir));
    subfolders_->setChecked(shown.pair.UV);
    // A kind from the file that none of the choices is shows no choice, and says so.
    kind_->setCurrentIndex(isKnownKind(shown.pair.Art) ? shown.pair.Art - 1 : -1);
    boot_->setChecked(shown.pair.AStart);
    shutdown_->setChecked(shown.pair.AEnde);
    idle_->setChecked(shown.pair.AIdle);
    countSource_->setChecked(shown.pair.AnzHer);
    lastRun_->setText(p ? lastRunText(shown) : QString());
    // loading_ is a plain flag, not a counter. The helpers below set and clear it themselves, so
    // they run after this block and not inside it.
    loading_ = false;
    showPolicies();
    showTimePoints();
    showChecks();
}

// Refreshes the line about the last run alone, so a save does not disturb the fields or the
// selected time point.
void EditorWindow::showRunRecord() {
    const EditPair* p = currentPair();
    lastRun_->setText(p ? lastRunText(*p) : QString());
}

void EditorWindow::showPolicies() {
    const EditPair* p = currentPair();
    loading_ = true;
    // The choices depend on the pair's kind, so the list is built anew each time.
    policy_->clear();
    if (p) {
        for (const std::string& label : policyLabels(p->pair.Art)) policy_->addItem(text(label));
        const int index = p->pair.Doppelt;
        // A stored value without an entry shows no choice: with three entries, 3 gives -1. The
        // value in doc_ is left alone.
        policy_->setCurrentIndex(index >= 0 && index < policy_->count() ? index : -1);
    }
    loading_ = false;
}

void EditorWindow::showTimePoints() {
    EditPair* p = currentPair();
    loading_ = true;
    timeList_->clear();
    if (p)
        for (const EditTimePoint& t : p->zeiten) timeList_->addItem(text(zeitpunktText(t.zeit)));
    loading_ = false;
    // Done with loading_ off, since the row's signal would otherwise be ignored.
    if (timeList_->count() > 0) timeList_->setCurrentRow(0);
    // Needed for a list without time points, where no row changes and the fields must still be
    // disabled.
    showTimePoint();
}

void EditorWindow::showTimePoint() {
    if (loading_) return;
    const EditTimePoint* t = currentTimePoint();
    timeEditor_->setEnabled(t != nullptr);
    // Without a time point the hour and minute show the values of a new one, while the day boxes
    // and the catch-up box stay off.
    const TZeitpunkt shown = t ? t->zeit : newTimePoint().zeit;
    loading_ = true;
    // Each box shows one bit of Tag: 65, which is 64 + 1, ticks Sunday and Monday.
    for (int d = 0; d < 7; ++d) days_[d]->setChecked(t && (shown.Tag & (1 << d)));
    hour_->setValue(shown.Stunde);
    minute_->setValue(shown.Minute);
    catchUp_->setChecked(t && shown.Nachh);
    loading_ = false;
}

void EditorWindow::showChecks() {
    const EditPair* p = currentPair();
    // Without a pair the list is empty, so the loop below clears all four labels and the button is
    // hidden.
    const std::vector<PairCheck> checks = p ? checkPair(p->pair) : std::vector<PairCheck>{};
    const std::pair<CheckField, QLabel*> labels[] = {{CheckField::Herkunft, sourceMsg_},
                                                     {CheckField::Ziel, targetMsg_},
                                                     {CheckField::Art, kindMsg_},
                                                     {CheckField::Doppelt, policyMsg_}};
    bool offerCreate = false;
    for (const auto& [field, label] : labels) {
        QStringList lines;
        bool refusal = false;
        for (const PairCheck& c : checks) {
            if (c.field != field) continue;
            // One refusal is enough to colour the whole label, even if warnings stand beside it.
            refusal = refusal || c.level == CheckLevel::Ablehnung;
            offerCreate = offerCreate || c.offerCreate;
            lines << (c.level == CheckLevel::Ablehnung ? QStringLiteral("Fehler: ")
                                                       : QStringLiteral("Warnung: ")) +
                         text(c.text);
        }
        label->setText(lines.join(QLatin1Char('\n')));
        label->setToolTip(label->text());  // in full, should a narrow window cut it
        label->setStyleSheet(
            QStringLiteral("color: %1").arg(messageColour(palette(), refusal).name()));
    }
    // Shown as soon as one check offers to create the folder, whichever field it belongs to.
    createTarget_->setVisible(offerCreate);
}

void EditorWindow::refreshPairItem(int row) {
    QListWidgetItem* item = pairList_->item(row);
    // Also catches row -1, for which item gives null, before the row is used as an index into
    // doc_.
    if (!item) return;
    const TVergleichThread& pair = doc_.pairs[static_cast<size_t>(row)].pair;
    item->setText(pairLine(row, pair));
    item->setToolTip(text(pair.VonDir) + QStringLiteral("\n→ ") + text(pair.NachDir));
}

// Called after a change to the selected time point. It rewrites that one line, because a rebuild
// through showTimePoints would move the selection to the first row.
void EditorWindow::refreshTimeItem() {
    if (loading_) return;
    const EditTimePoint* t = currentTimePoint();
    if (QListWidgetItem* item = timeList_->currentItem(); item && t)
        item->setText(text(zeitpunktText(t->zeit)));
    edited();
}

// Handlers write to doc_ before they call this, as the list line and the checks are taken from
// there. The form itself is not refilled, so the cursor stays put while the user types.
void EditorWindow::edited() {
    if (loading_) return;
    dirty_ = true;
    refreshPairItem(pairList_->currentRow());
    showChecks();
    updateTitle();
}

// Has to be called after each change of dirty_ or of the document's path. The star marks unsaved
// changes.
void EditorWindow::updateTitle() {
    const QString name =
        doc_.path().empty() ? QStringLiteral("Neue Vorgangsdatei") : text(doc_.path());
    setWindowTitle(QStringLiteral("TandrelEdit - ") + name +
                   (dirty_ ? QStringLiteral(" *") : QString()));
}

}  // namespace tandrel
