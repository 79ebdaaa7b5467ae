/*
 * Carries out the editor window's commands: opening and saving job files, changing the pairs and
 * time points of doc_, and starting the preview. A save runs from save or saveAs into saveTo,
 * which checks the pairs, writes the file and passes a newly created one on through handOver.
 * Commands that change the list write to doc_ first, then rebuild the list from it and select the
 * row concerned. dirty_ records unsaved changes, and askToKeepChanges turns it into a question
 * before a document is given up.
 */
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStatusBar>

#include "editor/editorsettings.h"
#include "editor/editorwindow.h"
#include "editor/previewwindow.h"
#include "support/startfiles.h"

namespace tandrel {
namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// The words are the ones the form uses as captions, so a message points at a visible field;
// Doppelt appears there as "Einstellung".
QString fieldName(CheckField field) {
    switch (field) {
        case CheckField::Herkunft:
            return QStringLiteral("Herkunft");
        case CheckField::Ziel:
            return QStringLiteral("Ziel");
        case CheckField::Art:
            return QStringLiteral("Art");
        case CheckField::Doppelt:
            return QStringLiteral("Einstellung");
    }
    return {};
}

}  // namespace

// Neither branch asks about unsaved changes, so a caller with an edited document runs
// askToKeepChanges first, as the menu does.
void EditorWindow::openArgument(const QString& argument) {
    if (argument.isEmpty())
        newFile();
    else
        openFile(argument);
}

// Starts with one default pair, so the form can be filled in at once. setDocument clears dirty_,
// so a new file nobody touched closes without a question.
void EditorWindow::newFile() {
    JobDocument doc;
    doc.pairs.push_back(newPair());
    setDocument(std::move(doc));
    statusBar()->showMessage(QStringLiteral("Neue Vorgangsdatei"));
}

void EditorWindow::openFile(const QString& given) {
    // The main window passes the path as its list holds it, which may be relative.
    const QString path = QFileInfo(given).absoluteFilePath();
    setDocument(JobDocument::open(path.toStdString()));
    statusBar()->showMessage(QStringLiteral("Geöffnet: ") + path);
    // The notes come last, when the document already stands in the window behind the message.
    if (doc_.notes().empty()) return;
    QStringList notes;
    for (const std::string& note : doc_.notes()) notes << text(note);
    prompts_.showNotes(this, path, notes);
}

// False covers a refused, failed or cancelled save alike; askToKeepChanges relies on that to keep
// the document.
bool EditorWindow::save() {
    if (doc_.path().empty()) return saveAs();
    return saveTo(text(doc_.path()));
}

bool EditorWindow::saveAs() {
    const std::string offered = defaultJobFolder(readEditorSettings(places_), places_.jobs);
    if (offered == places_.jobs) createMissingFolders(offered);  // else the dialog starts elsewhere
    QString folder = text(offered);
    // A document that already has a file is offered its own folder, whatever the settings say.
    if (!doc_.path().empty()) folder = QFileInfo(text(doc_.path())).absolutePath();
    const QString path = prompts_.chooseSavePath(this, folder);
    return !path.isEmpty() && saveTo(path);
}

// Refusals stop the save at the first pair that has one; warnings are asked about once.
bool EditorWindow::checkBeforeSave() {
    // Warnings are gathered over all pairs for one question at the end. They are dropped if a
    // later pair is refused, since nothing is saved then.
    QStringList warnings;
    for (size_t i = 0; i < doc_.pairs.size(); ++i) {
        const std::vector<PairCheck> checks = checkPair(doc_.pairs[i].pair);
        const QString pair = QStringLiteral("Auftrag %1, ").arg(i + 1);
        QStringList refusals;
        for (const PairCheck& c : checks) {
            const QString line = pair + fieldName(c.field) + QStringLiteral(": ") + text(c.text);
            (c.level == CheckLevel::Ablehnung ? refusals : warnings) << line;
        }
        if (refusals.isEmpty()) continue;
        // Selecting the row brings the refused pair into the form, where its messages stand beside
        // the fields. The row counts from 0, the message from 1: row 2 is "Auftrag 3".
        pairList_->setCurrentRow(static_cast<int>(i));
        prompts_.showError(this, QStringLiteral("Nicht gespeichert: ein Lauf würde diesen Auftrag "
                                                "ablehnen.\n") +
                                     refusals.join(QLatin1Char('\n')));
        return false;
    }
    return warnings.isEmpty() ||
           prompts_.confirm(
               this, warnings.join(QLatin1Char('\n')) + QStringLiteral("\n\nTrotzdem speichern?"));
}

// Nothing is written until the checks and the overwrite question are passed. Each early return
// leaves dirty_ as it was, so the changes still count as unsaved.
bool EditorWindow::saveTo(const QString& path) {
    if (!checkBeforeSave()) return false;
    // Asked only when the document goes back to its own path. The order of the tests matters: the
    // disk is looked at only for that path, and the user is asked only if the file changed.
    if (path.toStdString() == doc_.path() && doc_.changedOnDisk() &&
        !prompts_.confirm(this, QStringLiteral("Die Datei %1 wurde geändert, seit sie hier "
                                               "geöffnet wurde (von einem Lauf oder einem "
                                               "anderen Editor).\n\nÜberschreiben?")
                                    .arg(path)))
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Must be read before the save, because afterwards the file exists in either case and handOver
    // would never run.
    const bool isNew = !QFileInfo::exists(absolute);
    if (const IniResult saved = doc_.save(absolute.toStdString()); !saved) {
        prompts_.showError(
            this, text(saved.message) + QStringLiteral("\n\nDie Änderungen bleiben im Editor "
                                                       "erhalten."));
        return false;
    }
    // absolutePath gives the folder without a closing slash, so one is added: "/data/jobs/a.kvd"
    // is remembered as "/data/jobs/".
    rememberJobFolder(places_.settings, QFileInfo(absolute).absolutePath().toStdString() + "/");
    dirty_ = false;
    updateTitle();
    showRunRecord();  // the file may hold a newer one
    statusBar()->showMessage(QStringLiteral("Gespeichert: ") + absolute);
    // Comes after the "Gespeichert" message, so that the result of the hand-over replaces it in
    // the status bar.
    if (isNew) handOver(absolute);
    return true;
}

// A new file goes to the running program, which loads it as "Öffnen" does.
void EditorWindow::handOver(const QString& path) {
    // Read anew for each hand-over, so a setting changed while the editor is open takes effect.
    const bool sofortSync = readEditorSettings(places_).SofortSync;
    switch (handOverJobFile(program_, path.toStdString(), sofortSync)) {
        case HandOver::Uebergeben:
            statusBar()->showMessage(
                (sofortSync ? QStringLiteral("Gespeichert, an Tandrel übergeben und gestartet: ")
                            : QStringLiteral("Gespeichert und an Tandrel übergeben: ")) +
                path);
            return;
        case HandOver::KeinProgramm:
            keepForNextStart(path);
            return;
        case HandOver::Unzulaessig:
            statusBar()->showMessage(
                QStringLiteral("Gespeichert, nicht übergeben (Zeilenumbruch im Pfad): ") + path);
            return;
    }
}

// Without a running program the file becomes a start file here, so that the next start
// loads it as the program would have kept it.
void EditorWindow::keepForNextStart(const QString& path) {
    bool added = false;
    // A failure here does not undo the save; the status bar gives the reason and the job file
    // stays where it was written.
    const IniResult kept = addStartFile(places_.settings, path.toStdString(), added);
    statusBar()->showMessage(
        kept ? QStringLiteral("Gespeichert; Tandrel läuft nicht und lädt die Datei beim nächsten "
                              "Start: ") +
                   path
             : QStringLiteral("Gespeichert; Tandrel läuft nicht, nicht als Startvorgabe "
                              "eingetragen (") +
                   text(kept.message) + QStringLiteral("): ") + path);
}

// True means the caller may replace or close the document. After "Speichern" that depends on the
// save itself, so a refusal or a cancelled file dialog also stops the caller.
bool EditorWindow::askToKeepChanges() {
    if (!dirty_) return true;
    switch (prompts_.askSaveChanges(this)) {
        case SaveChoice::Speichern:
            return save();
        case SaveChoice::Verwerfen:
            return true;
        case SaveChoice::Abbrechen:
            break;
    }
    return false;
}

// An ignored event leaves the window open with its document.
void EditorWindow::closeEvent(QCloseEvent* event) {
    if (askToKeepChanges())
        event->accept();
    else
        event->ignore();
}

void EditorWindow::addPair() {
    doc_.pairs.push_back(newPair());
    dirty_ = true;
    showPairs();
    // showPairs keeps the earlier selection, so the new last row has to be selected here.
    pairList_->setCurrentRow(pairList_->count() - 1);
    updateTitle();
}

void EditorWindow::duplicatePair() {
    const EditPair* p = currentPair();
    if (!p) return;
    // Copied by value before the insert, which may move the vector's elements and leave p
    // dangling.
    EditPair copy = *p;
    // The copy has not run: its run results would belong to the original.
    copy.pair.Anzahl = 0;
    copy.pair.Letzte = 0;
    copy.aufrufT = 0;
    copy.aufrufS = 0;
    copy.readAs.reset();
    // The copy goes right below its original: duplicating row 0 puts it at row 1 and pushes the
    // old row 1 to 2.
    const int row = pairList_->currentRow() + 1;
    doc_.pairs.insert(doc_.pairs.begin() + row, std::move(copy));
    dirty_ = true;
    showPairs();
    pairList_->setCurrentRow(row);
    updateTitle();
}

// The selection is settled by showPairs: removing the last of three rows selects row 1, and
// removing the only one leaves none and disables the form.
void EditorWindow::removePair() {
    const int row = pairList_->currentRow();
    if (!currentPair()) return;
    doc_.pairs.erase(doc_.pairs.begin() + row);
    dirty_ = true;
    showPairs();
    updateTitle();
}

// step is -1 for up and 1 for down. At either end the target row falls outside the list, as with
// row 0 and -1, and nothing changes.
void EditorWindow::movePair(int step) {
    const int row = pairList_->currentRow();
    const int to = row + step;
    if (!currentPair() || to < 0 || to >= static_cast<int>(doc_.pairs.size())) return;
    std::swap(doc_.pairs[static_cast<size_t>(row)], doc_.pairs[static_cast<size_t>(to)]);
    dirty_ = true;
    showPairs();
    // The selection follows the moved pair, so repeated clicks carry the same pair further.
    pairList_->setCurrentRow(to);
    updateTitle();
}

void EditorWindow::addTimePoint() {
    EditPair* p = currentPair();
    if (!p) return;
    p->zeiten.push_back(newTimePoint());
    showTimePoints();
    // showTimePoints selects the first row; the new time point is the last one and is selected so
    // that the fields edit it.
    timeList_->setCurrentRow(timeList_->count() - 1);
    edited();
}

void EditorWindow::removeTimePoint() {
    EditPair* p = currentPair();
    const int row = timeList_->currentRow();
    if (!p || !currentTimePoint()) return;
    p->zeiten.erase(p->zeiten.begin() + row);
    showTimePoints();
    edited();
}

void EditorWindow::pickFolder(bool source) {
    EditPair* p = currentPair();
    if (!p) return;
    // A reference into doc_, so the assignment below changes the document itself.
    std::string& folder = source ? p->pair.VonDir : p->pair.NachDir;
    const QString chosen =
        prompts_.chooseFolder(this,
                              source ? QStringLiteral("Herkunftsverzeichnis auswählen")
                                     : QStringLiteral("Zielverzeichnis auswählen"),
                              folder.empty() ? QDir::homePath() : text(folder));
    if (chosen.isEmpty()) return;
    folder = chosen.toStdString();
    // Setting the field's text does not fire textEdited, so edited has to be called separately to
    // mark the change.
    showPair();
    edited();
}

void EditorWindow::createTarget() {
    EditPair* p = currentPair();
    if (!p) return;
    if (const std::string problem = createFolderPath(p->pair.NachDir); !problem.empty())
        prompts_.showError(this, text(problem));
    else
        statusBar()->showMessage(QStringLiteral("Verzeichnis angelegt: ") + text(p->pair.NachDir));
    // Runs the checks again after success or failure, so the message and the button match the
    // folder's present state. The document is not changed, so dirty_ stays as it is.
    showChecks();
}

void EditorWindow::showPreview() {
    const EditPair* p = currentPair();
    if (!p) return;
    // Created on first use, then reused for later previews; as its parent, the editor window
    // deletes it.
    if (!preview_) preview_ = new PreviewWindow(this);
    // Passes the pair as it stands in memory, including edits that are not saved yet.
    preview_->start(p->pair, doc_.path(), places_);
    preview_->show();
    preview_->raise();
}

}  // namespace tandrel
