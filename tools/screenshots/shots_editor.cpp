/*
 * Writes a job file and the folders it names, then grabs the editor, its preview and a second
 * editor under a dark palette. The files come first because the windows open them by path. The job
 * path goes to openFile(), and the waits run the event loop so that the preview can finish.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <chrono>
#include <filesystem>

#include "editor/editorprompts.h"
#include "editor/editorwindow.h"
#include "editor/previewwindow.h"
#include "tools/screenshots/shots.h"

namespace tandrel {
namespace {

// Every send fails, so the editor works here as if no running program could be reached.
class NoProgram : public RunningProgram {
public:
    bool send(const std::string&) override { return false; }
};

// Makes a file look last saved so many hours ago.
void age(const std::string& path, int hours) {
    // Counted back from now, so 2 means two hours old whenever the pictures are made.
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours));
}

// A job file of two pairs: documents kept in step each weekday evening and at boot, photos
// archived at shutdown; the first has run before.
std::string twoPairJob(const shots::ProgramFolder& folder) {
    // Ends in "/", so f + "Dokumente" in the job text is an absolute path.
    const std::string& f = folder.path();
    folder.write("Dokumente/Bericht.odt", std::string(48213, 'b'));
    folder.write("Dokumente/Briefe/Vermieter.txt", "Sehr geehrte Damen und Herren");
    folder.write("Dokumente/Rechnungen/2026-11.pdf", std::string(120345, 'r'));
    // This copy is smaller than its source (41870 against 48213 bytes) and two hours older, while
    // the next file exists on the target side only. The preview thus has differences of several
    // kinds to work on.
    age(folder.write("Sicherung/Dokumente/Bericht.odt", std::string(41870, 'a')), 2);
    folder.write("Sicherung/Dokumente/Alte Notiz.txt", "alt");
    folder.write("Fotos/Urlaub/Strand.jpg", std::string(2345678, 'j'));
    // Empty on purpose: write() makes the Archiv folder on the way.
    folder.write("Archiv/.keep", "");
    // Anzahl=2 must match the number of Vorgang sections, and Zeiten=1 the one section [Zeit V1
    // Z1]. Tag=31 has the five lowest bits set (1+2+4+8+16), one for each weekday. AufrufS counts
    // seconds of the day: 66600 = 18 * 3600 + 30 * 60, so 18:30.
    return folder.write("Vorgaenge/Sicherung.kvd",
                        "[Allgemein]\nAnzahl=2\nVersion=2\n"
                        "[Vorgang 1]\nHerkunft=" +
                            f + "Dokumente\nZiel=" + f +
                            "Sicherung/Dokumente\nUnterverzeichnisse=1\nArt=1\nDoppelt=0\n"
                            "Booten=1\nZeiten=1\nZaehler=412\nAufrufT=46370\nAufrufS=66600\n"
                            "[Zeit V1 Z1]\nTag=31\nStunde=18\nMinute=30\nNachholen=1\n"
                            "[Vorgang 2]\nHerkunft=" +
                            f + "Fotos\nZiel=" + f +
                            "Archiv\nUnterverzeichnisse=1\nArt=3\nDoppelt=0\n"
                            "Herunterfahren=1\nZeiten=0\n");
}

// Gives up after 20 seconds without a message; the caller goes on and grabs the window as it is
// then.
void settle(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

void shootEditor(const QString& dir) {
    shots::ProgramFolder folder;
    const std::string job = twoPairJob(folder);
    DialogPrompts prompts;
    NoProgram program;
    EditorWindow window(prompts, program, folder.path());
    window.resize(900, 620);
    window.show();
    window.openFile(QString::fromStdString(job));
    shots::grab(window, dir, QStringLiteral("editor"));

    window.showPreview();
    PreviewWindow* preview = window.previewWindow();
    settle([preview] { return preview->finished(); });
    shots::grab(*preview, dir, QStringLiteral("editor-preview"));
    preview->close();
    window.close();

    // A dark theme: the messages must still read. The pair's target does not exist yet.
    const QPalette light = QApplication::palette();
    // Set before the second editor is made, so the window is built with the dark colours; the
    // palette is global and is put back at the end.
    QApplication::setPalette(QPalette(QColor(0x3a, 0x3a, 0x40), QColor(0x2a, 0x2a, 0x2e)));
    EditorWindow dark(prompts, program, folder.path());
    dark.resize(900, 620);
    dark.show();
    dark.openFile(QString::fromStdString(job));
    dark.findChild<QLineEdit*>(QStringLiteral("target"))->setText(QStringLiteral("/gibt/es/nicht"));
    // Qt sends textEdited only for typing, not for setText(), so the signal is sent by hand with
    // the same text.
    dark.findChild<QLineEdit*>(QStringLiteral("target"))
        ->textEdited(QStringLiteral("/gibt/es/nicht"));
    shots::grab(dark, dir, QStringLiteral("editor-dunkel"));
    QApplication::setPalette(light);  // not closed: it would ask to save the edit
}

}  // namespace tandrel
