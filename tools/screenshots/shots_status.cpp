/*
 * Shows the status window and the settings window on made-up data and grabs each of their tab
 * pages. Settings and log are files in a temporary folder, written before the windows that get its
 * path are made; the queue is filled in memory. No run is started: the pairs just have their
 * fields set.
 */
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>

#include <list>
#include <string>

#include "jobs/queue.h"
#include "support/datetime.h"
#include "support/logwriter.h"
#include "support/quietdialogs.h"
#include "support/systemclock.h"
#include "tools/screenshots/shots.h"
#include "ui/einstellungen.h"
#include "ui/statusfenster.h"

namespace {

// Opened without the Text flag, so the "\r\n" in the fixtures reaches the file unchanged on each
// platform.
void writeText(const QString& path, const std::string& text) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text.data(), static_cast<qint64>(text.size()));
}

// A program folder with settings and a log as a user's would look.
void writeFixtures(const QString& folder) {
    const std::string home = QDir(folder).absolutePath().toStdString() + "/";
    writeText(folder + "/Main.sda",
              "[Allgemein]\r\nLLev=4\r\nLArt=1\r\nLAnz=3\r\n[Data]\r\nAnzSync=2\r\nLoeschen=3\r\n"
              "LoeschenWohin=" +
                  home +
                  "Loesch\r\nSyncDirData=1\r\nSyncDir=/home/anna/Auftraege\r\n"
                  "[Hauptprogramm]\r\nBootZeit=10\r\nHaltezeit=3001\r\nWartezeit=30\r\n");
    // Forty entries with times and numbers that cycle: i = 13 gives 17:03:11 and Vergl[2], from 13
    // % 10 = 3, 13 % 6 = 1 and 13 % 3 + 1 = 2. The minutes start over after ten entries.
    std::string log;
    for (int i = 0; i < 40; ++i) {
        log += "15.12.26 17:0" + std::to_string(i % 10) + ":1" + std::to_string(i % 6) +
               " Haupt/(4)Vergl[" + std::to_string(i % 3 + 1) +
               "]: Kopiere /home/anna/Dokumente/Bericht " + std::to_string(i) + ".odt\r\n";
    }
    writeText(folder + "/Main.log", log);
}

// Each page once it is drawn; the status window reads the log on a thread of its own.
void grabPages(QWidget& window, QTabWidget& pages, const QString& dir, const QString& stem,
               const QStringList& names) {
    // names needs an entry for each tab, in tab order, since it is indexed without a check. Page 1
    // of "statusfenster" becomes statusfenster_logdatei.png.
    for (int i = 0; i < pages.count(); ++i) {
        pages.setCurrentIndex(i);
        tandrel::shots::grab(window, dir, stem + "_" + names[i]);
    }
}

}  // namespace

namespace tandrel {

// Both windows on fixtures, each page grabbed to dir.
void shootStatusAndSettings(const QString& dir) {
    QTemporaryDir folder;
    writeFixtures(folder.path());
    const std::string home = folder.path().toStdString() + "/";
    SystemClock clock;
    QuietDialogs dialogs;
    LogWriter log(clock, dialogs, "Internetversion");

    // Lists keep their elements in place, so the addresses handed to the queue below stay valid.
    // Both are declared before the queue and the windows and so outlive them.
    std::list<TVergleichThread> pairs(3);
    std::list<TZeitpunkt> points(1);
    auto pair = pairs.begin();
    pair->VonDir = "/home/anna/Dokumente";
    pair->NachDir = "/media/stick/Dokumente";
    pair->Handle = reinterpret_cast<Vergleiche*>(&pairs);  // drawn as running, never followed
    (++pair)->VonDir = "/home/anna/Bilder/Urlaub/2026/Sommer";
    pair->NachDir = "/srv/archiv/bilder";
    (++pair)->VonDir = "/home/anna/Projekte";
    pair->NachDir = "/mnt/sicherung/Projekte";
    Ausfuehrliste queue;
    pair = pairs.begin();
    // pair++ hands over the current pair and moves on, so the first two requests take pairs one
    // and two and the timed entry takes the third.
    queue.insertRequest({0, nullptr, true, &*pair++, false});
    queue.insertRequest({0, nullptr, true, &*pair++, true});
    // Times count in days: 0.1 is 2 hours and 24 minutes from now.
    queue.insertTimed({clock.now() + 0.1, &points.front(), false, &*pair, false});

    TStatusfenster status(queue, home, clock, dialogs);
    status.show();
    grabPages(status, *status.findChild<QTabWidget*>("Seiten"), dir, "statusfenster",
              {"auftraege", "logdatei"});

    // The four names below follow the order of the tabs in this window.
    TEinstellungen settings(home, "Internetversion", log, dialogs);
    settings.show();
    grabPages(settings, *settings.findChild<QTabWidget*>("Seiten"), dir, "einstellungen",
              {"programm", "synchronisation", "hauptprogramm", "editor"});
}

}  // namespace tandrel
