/*
 * Drives a real EditorWindow through its named child widgets and checks what reaches the disk, the
 * prompts and the running program. The tests of the window build it over a temporary data folder
 * with two fakes: FakePrompts answers the dialogs from values set beforehand and records what was
 * said, FakeProgram records the lines handed over. Saved files are read back from disk, so those
 * results do not rest on the window's own state. The last test leaves the window out and sends
 * lines through LocalSocketProgram to a SingleInstance.
 */
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <deque>
#include <filesystem>

#include "editor/editorwindow.h"
#include "editor/localsocketprogram.h"
#include "editor/previewwindow.h"
#include "support/inifile.h"
#include "support/startfiles.h"
#include "tests/fakes/mnemonics.h"
#include "tests/fakes/tempdir.h"
#include "ui/singleinstance.h"

namespace tandrel {
namespace {

using test::TempDir;

// Takes the place of dialogs that would wait for a user. Texts are collected for the test to
// compare; answers and paths must be set before the action that asks for them.
class FakePrompts : public EditorPrompts {
public:
    void showError(QWidget*, const QString& text) override { errors << text; }
    void showNotes(QWidget*, const QString&, const QStringList& list) override { notes << list; }
    bool confirm(QWidget*, const QString& text) override {
        questions << text;
        // A question without a prepared answer counts as no, so an unexpected question shows up as
        // a save that fails.
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    SaveChoice askSaveChanges(QWidget*) override { return SaveChoice::Verwerfen; }
    QString chooseSavePath(QWidget*, const QString& folder) override {
        offeredFolder = folder;
        return savePath;
    }
    QString chooseOpenPath(QWidget*, const QString&) override { return {}; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return folder; }

    QStringList errors;
    QStringList notes;
    QStringList questions;
    std::deque<bool> answers;
    QString savePath;
    QString offeredFolder;
    QString folder;
};

// The running flag plays both cases: while true a line is kept and reported as delivered; when
// false it is dropped and send returns false, which tells the editor that nobody took it.
class FakeProgram : public RunningProgram {
public:
    bool send(const std::string& line) override {
        if (running) lines.push_back(line);
        return running;
    }
    bool running = true;
    std::vector<std::string> lines;
};

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

class EditorWindowTest : public QObject {
    Q_OBJECT

    template <typename T>
    T* child(EditorWindow& w, const char* name) {
        T* found = w.findChild<T*>(QString::fromUtf8(name));
        // A renamed or missing widget ends the whole run here with its name, instead of a null
        // pointer being used further on.
        if (!found) qFatal("no child %s", name);
        return found;
    }
    void type(EditorWindow& w, const char* field, const std::string& value) {
        QLineEdit* edit = child<QLineEdit>(w, field);
        // With the old text selected the first key replaces it; otherwise the value would be added
        // to what is there. Keys also raise textEdited as a user's typing does, which setText
        // would not.
        edit->selectAll();
        QTest::keyClicks(edit, q(value));
    }

private slots:
    void newFileWithTwoPairsAndATimePointIsSavedAndHandedOver() {
        TempDir dir;
        std::filesystem::create_directories(dir / "a");
        std::filesystem::create_directories(dir / "b");
        std::filesystem::create_directories(dir / "c");
        FakePrompts prompts;
        FakeProgram program;
        EditorWindow w(prompts, program, dir.path());
        w.openArgument(QString());
        // A new file already holds one pair, so the fields typed next belong to Vorgang 1 without
        // a click on addPair.
        QCOMPARE(child<QListWidget>(w, "pairList")->count(), 1);
        type(w, "source", dir / "a");
        type(w, "target", dir / "b");
        child<QPushButton>(w, "addTimePoint")->click();
        // A new time point has all seven day bits set. Clearing bits 5 and 6 takes 32 and 64 from
        // 127 and leaves the 31 read back as "Tag" below.
        child<QCheckBox>(w, "day5")->setChecked(false);
        child<QCheckBox>(w, "day6")->setChecked(false);
        child<QSpinBox>(w, "hour")->setValue(7);
        child<QSpinBox>(w, "minute")->setValue(5);
        // Capitals are the days still set, small letters the two cleared ones; hour and minute are
        // padded to two digits.
        QCOMPARE(child<QListWidget>(w, "timeList")->item(0)->text(),
                 QStringLiteral("MDMDFss um 07:05 Uhr"));
        // The new pair becomes the one shown: what is typed from here on lands in Vorgang 2 and
        // leaves the first pair alone.
        child<QPushButton>(w, "addPair")->click();
        type(w, "source", dir / "a");
        type(w, "target", dir / "c");
        QComboBox* kind = child<QComboBox>(w, "kind");
        kind->setCurrentIndex(1);
        // setCurrentIndex called from code does not send activated, which Qt keeps for a user's
        // choice, so the test sends it itself.
        emit kind->activated(1);
        QCOMPARE(child<QComboBox>(w, "policy")->currentText(),
                 QStringLiteral("Nur wenn Herkunft neuer"));
        QVERIFY(w.isDirty());

        prompts.savePath = q(dir / "neu.kvd");
        QVERIFY(w.save());
        // No settings file names a job folder, so the dialog is offered the data folder itself.
        QCOMPARE(prompts.offeredFolder, q(dir.path()));
        QVERIFY(prompts.errors.isEmpty());
        QVERIFY(!w.isDirty());
        // Main.sda does not exist here and SofortSync is then on, hence the command with "-sync".
        QCOMPARE(program.lines, std::vector<std::string>{"uebernehmen-sync " + dir / "neu.kvd"});

        const IniFile ini(dir / "neu.kvd");
        QCOMPARE(ini.readInteger("Allgemein", "Anzahl", 0), 2);
        QCOMPARE(ini.readInteger("Allgemein", "Version", 0), 2);
        QCOMPARE(q(ini.readString("Vorgang 1", "Herkunft", "")), q(dir / "a"));
        QCOMPARE(ini.readInteger("Vorgang 1", "Zeiten", 0), 1);
        QCOMPARE(ini.readInteger("Zeit V1 Z1", "Tag", 0), 31);
        QCOMPARE(ini.readInteger("Zeit V1 Z1", "Stunde", 0), 7);
        QCOMPARE(ini.readInteger("Zeit V1 Z1", "Minute", 0), 5);
        QCOMPARE(q(ini.readString("Vorgang 2", "Ziel", "")), q(dir / "c"));
        // Index 1 of the kind box is stored as 2, one more than its position.
        QCOMPARE(ini.readInteger("Vorgang 2", "Art", 0), 2);

        // Saving it again is no new file: the running program is not told twice.
        type(w, "target", dir / "b");
        QVERIFY(w.save());
        QCOMPARE(program.lines.size(), size_t{1});
    }

    // With a pair and a time point shown, every control has an Alt key of its own.
    void eachControlHasItsOwnAltKey() {
        TempDir dir;
        FakePrompts prompts;
        FakeProgram program;
        EditorWindow w(prompts, program, dir.path());
        w.openArgument(QString());
        child<QPushButton>(w, "addTimePoint")->click();
        const QStringList shared = test::sharedMnemonics(&w);
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join("\n")));
        const QStringList nameless = test::namelessButtons(&w);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(", ")));
    }

    // The counterpart of the first test: SofortSync=0 turns the command sent for a new file into
    // the one without "-sync".
    void withoutSofortSyncTheFileIsOnlyLoaded() {
        TempDir dir;
        test::writeFile(dir / "Main.sda", "[Data]\r\nSofortSync=0\r\n");
        std::filesystem::create_directories(dir / "a");
        std::filesystem::create_directories(dir / "b");
        FakePrompts prompts;
        FakeProgram program;
        EditorWindow w(prompts, program, dir.path());
        w.openArgument(q(dir / "neu.kvd"));  // not there yet: a new file under that name
        child<QPushButton>(w, "addPair")->click();
        type(w, "source", dir / "a");
        type(w, "target", dir / "b");
        QVERIFY(w.save());
        QCOMPARE(program.lines, std::vector<std::string>{"uebernehmen " + dir / "neu.kvd"});
    }

    // Without a running program the editor makes the new file a start file itself, once.
    void withoutARunningProgramTheNextStartLoadsTheFile() {
        TempDir dir;
        test::writeFile(dir / "Main.sda", "[Start]\r\nAnzahl=1\r\nVorgang 1 Datei=/alt.kvd\r\n");
        std::filesystem::create_directories(dir / "a");
        std::filesystem::create_directories(dir / "b");
        FakePrompts prompts;
        FakeProgram program;
        // send now refuses, so the editor has to fall back on the list of start files in Main.sda.
        program.running = false;
        EditorWindow w(prompts, program, dir.path());
        w.openArgument(QString());
        type(w, "source", dir / "a");
        type(w, "target", dir / "b");
        prompts.savePath = q(dir / "neu.kvd");
        QVERIFY(w.save());
        QVERIFY(w.statusBar()->currentMessage().contains(QStringLiteral("beim nächsten Start")));
        const IniFile settings(dir / "Main.sda");
        // The new path goes behind the entry that was there, and "Anzahl" must have risen from 1
        // to 2, as readStartFiles leaves out what lies above it.
        QCOMPARE(readStartFiles(settings), (std::vector<std::string>{"/alt.kvd", dir / "neu.kvd"}));

        QVERIFY(w.saveAs());  // over itself: no new file
        prompts.savePath = q(dir / "zwei.kvd");
        QVERIFY(w.saveAs());
        QCOMPARE(readStartFiles(IniFile(dir / "Main.sda")).size(), size_t{3});
    }

    // An error ends the save, a warning only asks. The three saves meet an error, then a warning
    // answered no, then neither.
    void refusalsStopTheSaveAndWarningsAreAsked() {
        TempDir dir;
        std::filesystem::create_directories(dir / "a");
        FakePrompts prompts;
        FakeProgram program;
        EditorWindow w(prompts, program, dir.path());
        w.newFile();
        prompts.savePath = q(dir / "x.kvd");
        type(w, "target", dir / "b");
        QVERIFY(!child<QLabel>(w, "sourceMessage")->text().isEmpty());
        QVERIFY(!w.save());
        QCOMPARE(prompts.errors.size(), 1);
        QVERIFY(prompts.errors[0].contains(
            QStringLiteral("Auftrag 1, Herkunft: Kein Verzeichnis angegeben")));
        QVERIFY(!test::fileExists(dir / "x.kvd"));

        type(w, "source", dir / "a");
        // The window is not shown in this test, so isVisible would be false for its children;
        // isVisibleTo asks whether the button would show along with the window.
        QVERIFY(child<QPushButton>(w, "createTarget")->isVisibleTo(&w));
        QVERIFY(!w.save());  // the missing target is asked about, and the answer is no
        // One question after two saves: the first, stopped by its error, had not asked about the
        // missing target.
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(prompts.questions[0].contains(QStringLiteral("Ziel: Verzeichnis nicht vorhanden")));
        QVERIFY(!test::fileExists(dir / "x.kvd"));

        child<QPushButton>(w, "createTarget")->click();
        QVERIFY(std::filesystem::is_directory(dir / "b"));
        QVERIFY(!child<QPushButton>(w, "createTarget")->isVisibleTo(&w));
        // No answer is prepared, so this save succeeds only if nothing is asked any more.
        QVERIFY(w.save());
        QVERIFY(test::fileExists(dir / "x.kvd"));
    }

    // Messages come and go while the user types; the fields below keep their place, and the
    // messages read well on a light and on a dark window.
    void messagesNeitherMoveTheFormNorFadeIntoTheBackground() {
        TempDir dir;
        std::filesystem::create_directories(dir / "a");
        FakePrompts prompts;
        FakeProgram program;
        EditorWindow w(prompts, program, dir.path());
        w.newFile();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QLineEdit* target = child<QLineEdit>(w, "target");
        const auto place = [&] {
            // A changed label asks for a new layout through the event queue; without running it
            // the old position would be measured and a shift missed.
            QApplication::processEvents();
            return target->mapTo(&w, QPoint(0, 0));
        };
        const QPoint empty = place();
        type(w, "source", dir / "fehlt");
        QVERIFY(!child<QLabel>(w, "sourceMessage")->text().isEmpty());
        QCOMPARE(place(), empty);
        type(w, "source", dir / "a");
        type(w, "target", dir / "b");  // offers to create it
        QVERIFY(child<QPushButton>(w, "createTarget")->isVisibleTo(&w));
        QCOMPARE(place(), empty);

        // Relative luminance from 0 for black to 1 for white: each channel is made linear first,
        // then weighted by its share in perceived brightness.
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) {
                v /= 255.0;
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) +
                   0.0722 * channel(c.blue());
        };
        // To reach 4.5, the text's luminance must be at most about 0.18 on white and at least
        // about 0.28 on the dark grey, so no single fixed colour passes both rounds.
        for (const QColor background : {QColor(Qt::white), QColor(0x2a, 0x2a, 0x2e)}) {
            QPalette palette = w.palette();
            palette.setColor(QPalette::Window, background);
            w.setPalette(palette);
            type(w, "target", dir / "c");
            for (const char* name : {"sourceMessage", "targetMessage"}) {
                QLabel* label = child<QLabel>(w, name);
                if (label->text().isEmpty()) continue;
                // Takes all that follows the first colon, so "color: #aa0000" gives "#aa0000". The
                // style sheet must hold that one property alone; a second one would spoil the
                // colour.
                const QColor colour(label->styleSheet().section(':', 1).trimmed());
                const double a = luminance(colour) + 0.05;
                const double b = luminance(background) + 0.05;
                // The contrast ratio runs from 1 for equal colours to 21 for black on white;
                // dividing the larger by the smaller makes it the same whichever of the two is
                // lighter.
                QVERIFY2(std::max(a, b) / std::min(a, b) >= 4.5, name);
            }
        }
    }

    void aReadOnlyFileIsNamedAndTheEditsStay() {
        TempDir dir;
        std::filesystem::create_directories(dir / "a");
        std::filesystem::create_directories(dir / "b");
        const std::string path = dir / "fest.kvd";
        test::writeFile(path, "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=" +
                                  dir / "a" + "\nZiel=" + dir / "b" + "\nArt=1\n");
        // Reading still works and the folder stays writable, so the refusal rests on the mode of
        // the file itself.
        chmod(path.c_str(), 0444);
        FakePrompts prompts;
        FakeProgram program;
        EditorWindow w(prompts, program, dir.path());
        w.openFile(q(path));
        child<QCheckBox>(w, "subfolders")->setChecked(true);
        QVERIFY(!w.save());
        QCOMPARE(prompts.errors.size(), 1);
        QVERIFY(prompts.errors[0].contains(q(path)));
        // A failed save must not count as one: the dirty mark, the box and the document behind it
        // all keep the edit.
        QVERIFY(w.isDirty());
        QVERIFY(child<QCheckBox>(w, "subfolders")->isChecked());
        QVERIFY(w.document().pairs[0].pair.UV);
    }

    void aFileChangedSinceOpeningIsAskedAboutBeforeOverwriting() {
        TempDir dir;
        std::filesystem::create_directories(dir / "a");
        std::filesystem::create_directories(dir / "b");
        const std::string path = dir / "job.kvd";
        const std::string text =
            "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=" + dir / "a" +
            "\nZiel=" + dir / "b" + "\nArt=1\n";
        test::writeFile(path, text);
        FakePrompts prompts;
        FakeProgram program;
        EditorWindow w(prompts, program, dir.path());
        w.openFile(q(path));
        // The line lands in [Vorgang 1], the last section, and sets a key the user edits, so it
        // counts as a change by someone else.
        test::writeFile(path, text + "Booten=1\n");
        QVERIFY(!w.save());
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(prompts.questions[0].contains(QStringLiteral("wurde geändert")));
        QCOMPARE(test::readFile(path), text + "Booten=1\n");
        prompts.answers = {true};
        QVERIFY(w.save());
        QVERIFY(program.lines.empty());  // not a new file
    }

    // What a run writes back is no change of another's: the editor saves without asking and
    // keeps it, and shows it.
    void theProgramsRunRecordIsKeptWithoutAsking() {
        TempDir dir;
        std::filesystem::create_directories(dir / "a");
        std::filesystem::create_directories(dir / "b");
        const std::string path = dir / "job.kvd";
        const std::string text =
            "[Allgemein]\r\nAnzahl=1\r\nVersion=2\r\n[Vorgang 1]\r\nHerkunft=" + dir / "a" +
            "\r\nZiel=" + dir / "b" + "\r\nArt=2\r\n";
        test::writeFile(path, text);
        FakePrompts prompts;
        FakeProgram program;
        EditorWindow w(prompts, program, dir.path());
        w.openFile(q(path));
        QVERIFY(child<QLabel>(w, "lastRun")->text().startsWith(QStringLiteral("Erstabgleich")));
        // Plays the running program, which writes these three keys into the file while the editor
        // has it open.
        test::writeFile(path, text + "Zaehler=5\r\nAufrufT=46000\r\nAufrufS=43200\r\n");
        // An edit of a different key: the saved file must hold this one and the three from the
        // run.
        child<QCheckBox>(w, "boot")->setChecked(true);
        QVERIFY(w.save());
        QVERIFY(prompts.questions.isEmpty());
        const IniFile saved(path);
        QCOMPARE(saved.readInteger("Vorgang 1", "Zaehler", 0), 5);
        QCOMPARE(saved.readInteger("Vorgang 1", "AufrufT", 0), 46000);
        QCOMPARE(saved.readInteger("Vorgang 1", "AufrufS", 0), 43200);
        QCOMPARE(saved.readInteger("Vorgang 1", "Booten", 0), 1);
        // The save also took the record into the window, whose label changes without the file
        // being opened again.
        QVERIFY(child<QLabel>(w, "lastRun")->text().startsWith(QStringLiteral("Letzter um")));
        QVERIFY(child<QLabel>(w, "lastRun")->text().contains(QStringLiteral("Einträge: 5")));
    }

    void aBinaryFileOpensEmptyWithANote() {
        TempDir dir;
        const std::string path = dir / "binaer.kvd";
        // The length is given because the text holds NUL bytes, at which a plain literal would
        // end. The literal is split after \x7f since the E would be read as a further hex digit.
        test::writeFile(path, std::string("\x7f"
                                          "ELF\0\0\0[Allgemein]\nAnzahl=99\n",
                                          26));
        FakePrompts prompts;
        FakeProgram program;
        EditorWindow w(prompts, program, dir.path());
        w.openFile(q(path));
        QCOMPARE(child<QListWidget>(w, "pairList")->count(), 0);
        QCOMPARE(prompts.notes.size(), 1);
        QVERIFY(prompts.notes[0].contains(QStringLiteral("Nullbytes")));
    }

    void thePreviewListsWhatTheRunWouldCopy() {
        TempDir dir;
        std::filesystem::create_directories(dir / "a");
        std::filesystem::create_directories(dir / "b");
        test::writeFile(dir / "a/neu.txt", "12345");
        FakePrompts prompts;
        FakeProgram program;
        EditorWindow w(prompts, program, dir.path());
        w.newFile();
        type(w, "source", dir / "a");
        type(w, "target", dir / "b");
        // The pair was never saved: the preview works from what the fields hold.
        child<QPushButton>(w, "previewButton")->click();
        PreviewWindow* preview = w.previewWindow();
        QVERIFY(preview);
        // The comparison needs time, so the macro keeps the event loop turning until it is
        // finished or 20 seconds are over.
        QTRY_VERIFY_WITH_TIMEOUT(preview->finished(), 20000);
        auto* tree = preview->findChild<QTreeWidget*>(QStringLiteral("previewTree"));
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Herkunft -> Ziel (1)"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("/neu.txt"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(1), QStringLiteral("5 Byte"));
        QVERIFY(!test::fileExists(dir / "b/neu.txt"));
    }

    void theHandOverReachesARunningProgram() {
        TempDir dir;
        const QString folder = q(dir / "");
        LocalSocketProgram program(folder);
        QVERIFY(!program.send("oeffnen /x.kvd"));
        SingleInstance running;
        QVERIFY(running.acquire(folder));
        QSignalSpy adopted(&running, &SingleInstance::adoptRequested);
        // The path begins after the first blank and may hold blanks itself; the command word
        // decides the signal's second argument.
        QVERIFY(program.send("uebernehmen-sync /x y.kvd"));
        QVERIFY(program.send("uebernehmen /z.kvd"));
        // The count is polled with the event loop running, as socket input is handled there.
        QTRY_COMPARE(adopted.count(), 2);
        QCOMPARE(adopted.at(0).at(0).toString(), QStringLiteral("/x y.kvd"));
        QCOMPARE(adopted.at(0).at(1).toBool(), true);
        QCOMPARE(adopted.at(1).at(0).toString(), QStringLiteral("/z.kvd"));
        QCOMPARE(adopted.at(1).at(1).toBool(), false);
    }
};

}  // namespace
}  // namespace tandrel

// Supplies main with a QApplication and runs the private slots in the order of their declaration.
// The class is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(tandrel::EditorWindowTest)
#include "editorwindow_test.moc"
