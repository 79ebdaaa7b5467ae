/*
 * Drives the settings dialog as a user would: finds controls by name or text, changes them, clicks
 * Ja or Abbruch, and checks Main.sda, the log and the backup folder. init() gives a test its own
 * temporary folder, scripted dialogs and log writer, and dialog() builds a TEinstellungen on them.
 * The dialog reads Main.sda while it is built, so a test writes the file first. A dialog is local
 * to its test and therefore gone before cleanup() takes away what it was built on.
 */
#include "ui/einstellungen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "support/logwriter.h"
#include "tests/fakes/fakeclock.h"
#include "tests/fakes/mnemonics.h"
#include "tests/fakes/replacewatch.h"
#include "tests/fakes/scripteddialogs.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {

using test::fileExists;
using test::readFile;
using test::writeFile;

class EinstellungenTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingFileShowsTheDefaultsAndOkWritesThemInOrder();
    void badValuesShowClampedAndOkWritesValidValues();
    void debugBuildOffersEveryLevel();
    void aTypedRotationModeIsWrittenAsNoItem();
    void roundTripKeepsEveryValue();
    void eachControlWritesItsOwnKey();
    void upDownClampsAndTexts();
    void visibilityRules();
    void backupFolderCreatedWithLogLinesAndMarkerFile_data();
    void backupFolderCreatedWithLogLinesAndMarkerFile();
    void otherPoliciesDeleteTheMarkerFile();
    void choosingABackupFolderSwitchesToMove();
    void standardFolderPickerHasItsTitle();
    void longHintGoesToTheStatusBar();
    void cancelReloadsTitleBarCloseKeepsEdits();
    void okReplacesTheSettingsFileOnce();
    void refusedSettingsWriteIsReportedAndTheDialogStaysOpen();
    void unmakeableBackupFolderIsReportedWithItsPath();

private:
    // The build tag decides how many log levels are offered: 8 with the default tag, 10 with
    // Debugversion.
    std::unique_ptr<TEinstellungen> dialog(const std::string& buildTag = "Internetversion");
    // Type and object name both have to match. qFatal ends the whole run, so a renamed control is
    // reported by name instead of being used as a null pointer.
    template <typename W>
    W* control(TEinstellungen& d, const char* name) {
        W* w = d.findChild<W*>(QString::fromLatin1(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    // Finds a radio button by its text, for buttons the tests do not know by name. The text has to
    // contain the & of the keyboard shortcut just as the dialog sets it.
    QRadioButton* radio(TEinstellungen& d, const char* text) {
        for (QRadioButton* r : d.findChildren<QRadioButton*>())
            if (r->text() == QString::fromUtf8(text)) return r;
        qFatal("no radio button %s", text);
    }
    // Without a name this gives the folder itself with a slash at the end, so a file name can be
    // put right behind it.
    std::string dir(const std::string& name = "") const { return *temp_ / name; }
    // Every key of Main.sda as "Section/Key" with its value.
    std::map<std::string, std::string> settingsKeys() const;

    std::unique_ptr<test::TempDir> temp_;
    // Unlike the members around it, the clock is not renewed by init() and lives as long as the
    // test object.
    test::FakeClock clock_;
    std::unique_ptr<test::ScriptedDialogs> dialogs_;
    std::unique_ptr<LogWriter> log_;
};

// Runs before every test function and every data row. The log writer is built on the scripted
// dialogs, so they have to exist first.
void EinstellungenTest::init() {
    temp_ = std::make_unique<test::TempDir>();
    dialogs_ = std::make_unique<test::ScriptedDialogs>();
    log_ = std::make_unique<LogWriter>(clock_, *dialogs_, "Debugversion");
}

// Takes things down in reverse order: the log writer before the dialogs it was given, and the
// folder, where Main.log is written, last.
void EinstellungenTest::cleanup() {
    log_.reset();
    dialogs_.reset();
    temp_.reset();
}

std::unique_ptr<TEinstellungen> EinstellungenTest::dialog(const std::string& buildTag) {
    return std::make_unique<TEinstellungen>(temp_->path(), buildTag, *log_, *dialogs_);
}

void EinstellungenTest::missingFileShowsTheDefaultsAndOkWritesThemInOrder() {
    auto d = dialog();
    // The log writer's own file: an untouched OK keeps logging where it is.
    QCOMPARE(control<QLineEdit>(*d, "Datei")->text().toStdString(), dir("Main.log"));
    QCOMPARE(control<QComboBox>(*d, "LogLev")->count(), 8);
    QCOMPARE(control<QComboBox>(*d, "Logrotieren")->currentText(), QString("0 - Keine Grenze"));
    QVERIFY(radio(*d, "&Zentriert")->isChecked());
    QVERIFY(radio(*d, "Im &Programmverzeichnis")->isChecked());
    QVERIFY(control<QRadioButton>(*d, "SLNormal")->isChecked());
    QCOMPARE(control<QLineEdit>(*d, "SLVerz")->text().toStdString(), dir("Loesch"));
    QCOMPARE(control<QLineEdit>(*d, "SyncVerz")->text().toStdString(), dir());
    QCOMPARE(control<QLabel>(*d, "LAnzahlSync")->text(),
             QString("Mit Synchronisation warten, bis vorherige beendet."));
    QCOMPARE(control<QSpinBox>(*d, "ZeitBoot")->value(), 5);
    QCOMPARE(control<QSpinBox>(*d, "ZeitLeerlauf")->value(), 5);
    // Disabled does not mean off: OK still writes Idle=1, as the expected file below shows.
    QVERIFY(!control<QCheckBox>(*d, "Idle")->isEnabled());
    const QStringList nameless = test::namelessButtons(d.get());
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(", ")));

    // The spy has to be connected before the click, since it counts just the signals sent after
    // that.
    QSignalSpy closed(d.get(), &TEinstellungen::settingsClosed);
    control<QPushButton>(*d, "Ja")->click();
    QCOMPARE(closed.count(), 1);
    const std::string d0 = dir();
    // The file is compared as a whole, so the order of sections and keys and the CRLF line ends
    // are fixed along with the values. A new key in the dialog has to be added here in its place.
    QCOMPARE(
        readFile(dir("Main.sda")),
        "[Allgemein]\r\nVersion=1\r\nLDat=" + d0 +
            "Main.log\r\nLLev=0\r\nHint=1\r\nLWarn=1\r\nLArt=0\r\nLAnz=0\r\n"
            "[Form]\r\nPosS=0\r\n"
            "[Data]\r\nSyncDirData=0\r\nSyncDir=" +
            d0 +
            "\r\nSofortSync=1\r\nWarnungen=0\r\nFehler=0\r\nLoeschen=1\r\nLoeschenWohin=" + d0 +
            "Loesch\r\nAnzSync=1\r\n"
            "[Hauptprogramm]\r\nBoot=1\r\nZeit=1\r\nIdle=1\r\nShut=1\r\nBootZeit=5\r\n"
            "IdleZeit=5\r\nHaltezeit=1\r\nWartezeit=0\r\nWartezeitE=0\r\nMeldungen=1\r\n");
    QVERIFY(dialogs_->shown().empty());
    // The path of the backup folder is stored, but under the normal policy the folder itself is
    // not made.
    QVERIFY(!fileExists(dir("Loesch")));
}

void EinstellungenTest::badValuesShowClampedAndOkWritesValidValues() {
    writeFile(dir("Main.sda"),
              "[Allgemein]\nLLev=9\nLArt=9\nLAnz=-3\nLWarn=x\n[Form]\nPosS=4\n"
              "[Data]\nAnzSync=0\nLoeschen=7\nSyncDirData=-1\n"
              "[Hauptprogramm]\nBootZeit=1\nIdleZeit=abc\nHaltezeit=2001\nWartezeit=99\n"
              "WartezeitE=5\n");
    auto d = dialog();
    // Level 9 is valid in the file, but this build ends at level 7, so the last item is chosen and
    // OK writes 7 back.
    QCOMPARE(control<QComboBox>(*d, "LogLev")->currentIndex(), 7);
    QCOMPARE(control<QComboBox>(*d, "Logrotieren")->currentIndex(), 0);  // unknown: none
    QCOMPARE(control<QSpinBox>(*d, "LogAnz")->value(), 0);
    QVERIFY(control<QCheckBox>(*d, "LogWarn")->isChecked());
    QVERIFY(radio(*d, "Letzte Position &merken")->isChecked());
    QCOMPARE(control<QLabel>(*d, "LAnzahlSync")->text(),
             QString("Mit Synchronisation warten, bis vorherige beendet."));
    QVERIFY(control<QRadioButton>(*d, "SLNie")->isChecked());  // unknown: delete nothing
    QVERIFY(radio(*d, "Im &Programmverzeichnis")->isChecked());
    QCOMPARE(control<QSpinBox>(*d, "ZeitBoot")->value(), 5);
    QCOMPARE(control<QSpinBox>(*d, "ZeitLeerlauf")->value(), 5);
    // 2001 is shown as 2 seconds and written as 2 * 1000 + 1, so the stored number survives.
    QCOMPARE(control<QSpinBox>(*d, "ZeitShut")->value(), 2);
    QCOMPARE(control<QSpinBox>(*d, "ZeitWarte")->value(), 60);
    QCOMPARE(control<QComboBox>(*d, "EinheitWarte")->currentIndex(), 0);  // unknown: minutes

    control<QPushButton>(*d, "Ja")->click();
    const IniFile ini(dir("Main.sda"));
    const struct {
        const char* section;
        const char* key;
        int32_t value;
    } expected[] = {
        {"Allgemein", "LLev", 7},
        {"Allgemein", "LArt", 0},
        {"Allgemein", "LAnz", 0},
        {"Form", "PosS", 1},
        {"Data", "AnzSync", 1},
        {"Data", "Loeschen", 2},
        {"Data", "SyncDirData", 0},
        {"Hauptprogramm", "BootZeit", 5},
        {"Hauptprogramm", "IdleZeit", 5},
        {"Hauptprogramm", "Haltezeit", 2001},
        {"Hauptprogramm", "Wartezeit", 60},
        {"Hauptprogramm", "WartezeitE", 0},
    };
    // -99 is the fallback for a missing key and none of the expected values, so a key that was not
    // written fails the comparison.
    for (const auto& e : expected) QCOMPARE(ini.readInteger(e.section, e.key, -99), e.value);
}

void EinstellungenTest::debugBuildOffersEveryLevel() {
    writeFile(dir("Main.sda"), "[Allgemein]\nLLev=9\n");
    auto d = dialog("Debugversion");
    QCOMPARE(control<QComboBox>(*d, "LogLev")->count(), 10);
    QCOMPARE(control<QComboBox>(*d, "LogLev")->currentText(),
             QString("9 - Ausführliches Debugging"));
}

void EinstellungenTest::aTypedRotationModeIsWrittenAsNoItem() {
    auto d = dialog();
    auto* rotation = control<QComboBox>(*d, "Logrotieren");
    // The typed text matches no item, so the box has no current index and -1 is stored. The reader
    // takes -1 as 0, which means no rotation.
    rotation->setEditText("7 - Stündlich");
    control<QPushButton>(*d, "Ja")->click();
    QCOMPARE(IniFile(dir("Main.sda")).readInteger("Allgemein", "LArt", 99), -1);
    // The same dialog saves a second time after it was closed, now with a real item.
    rotation->setCurrentIndex(3);
    control<QPushButton>(*d, "Ja")->click();
    QCOMPARE(IniFile(dir("Main.sda")).readInteger("Allgemein", "LArt", 99), 3);
}

void EinstellungenTest::roundTripKeepsEveryValue() {
    auto d = dialog();
    control<QLineEdit>(*d, "Datei")->setText("/var/log/t.log");
    control<QComboBox>(*d, "LogLev")->setCurrentIndex(4);
    control<QCheckBox>(*d, "LogWarn")->setChecked(false);
    control<QComboBox>(*d, "Logrotieren")->setCurrentIndex(5);
    control<QSpinBox>(*d, "LogAnz")->setValue(7);
    radio(*d, "Letzte Position &merken")->setChecked(true);
    control<QCheckBox>(*d, "HintShow")->setChecked(false);
    control<QCheckBox>(*d, "WNein")->setChecked(true);
    control<QCheckBox>(*d, "FNein")->setChecked(true);
    // Three clicks take the value from its default 1 to 4.
    for (int i = 0; i < 3; ++i) control<QToolButton>(*d, "AnzahlSyncUp")->click();
    control<QRadioButton>(*d, "SLNie")->setChecked(true);
    control<QLineEdit>(*d, "SLVerz")->setText(QString::fromStdString(dir("Weg")));
    control<QCheckBox>(*d, "Boot")->setChecked(false);
    control<QSpinBox>(*d, "ZeitBoot")->setValue(33);
    control<QCheckBox>(*d, "Time")->setChecked(false);
    control<QCheckBox>(*d, "Shutdown")->setChecked(false);
    control<QSpinBox>(*d, "ZeitShut")->setValue(10);
    control<QSpinBox>(*d, "ZeitWarte")->setValue(45);
    control<QComboBox>(*d, "EinheitWarte")->setCurrentIndex(1);
    radio(*d, "&Standardverzeichnis")->click();
    control<QLineEdit>(*d, "SyncVerz")->setText("/home/u/Auftraege");
    control<QCheckBox>(*d, "SSync")->setChecked(false);
    // Taken before the click on Ja, so it shows what the controls held and not what was stored.
    const EinstellungenWerte chosen = d->werte();
    QCOMPARE(chosen.AnzahlSyncWert, 4);
    control<QPushButton>(*d, "Ja")->click();

    EinstellungenWerte loaded;
    // The file is read back in two ways, by the loading function alone and through a new dialog,
    // so an error in filling the controls can be told from one in the file.
    loadEinstellungen(temp_->path(), "Internetversion", loaded);
    QVERIFY(loaded == chosen);
    QVERIFY(dialog()->werte() == chosen);
    // 10 seconds are stored as 10 * 1000 + 1.
    QCOMPARE(IniFile(dir("Main.sda")).readInteger("Hauptprogramm", "Haltezeit", 0), 10001);
}

// Reads the file anew at each call, so two calls give two snapshots that can be compared. Because
// the section is part of the name, keys of the same name in two sections stay apart.
std::map<std::string, std::string> EinstellungenTest::settingsKeys() const {
    const IniFile ini(dir("Main.sda"));
    std::map<std::string, std::string> result;
    for (const std::string& section : ini.sections())
        for (const std::string& key : ini.keys(section))
            result[section + "/" + key] = ini.readString(section, key, "");
    return result;
}

// Values that survive a round trip would survive two keys swapped as well; changing one
// control at a time shows which key it writes.
void EinstellungenTest::eachControlWritesItsOwnKey() {
    // The dialog is a temporary that lives to the end of this statement, long enough for the click
    // to save. The saved text is the starting point of the cases, and its keys are what they are
    // compared with.
    control<QPushButton>(*dialog(), "Ja")->click();
    const std::string defaults = readFile(dir("Main.sda"));
    const std::map<std::string, std::string> before = settingsKeys();

    const std::string logFile = dir("anders.log");
    const std::string backupFolder = dir("Weg");
    // A row has a name for the failure message, the change to make, and the single key and value
    // that have to differ afterwards. ZeitShut shows that the stored value can differ from the
    // shown one: 7 seconds are written as 7001.
    const struct {
        const char* control;
        std::function<void(TEinstellungen&)> change;
        std::string key;
        std::string value;
    } cases[] = {
        {"Datei",
         [&](TEinstellungen& d) {
             control<QLineEdit>(d, "Datei")->setText(QString::fromStdString(logFile));
         },
         "Allgemein/LDat", logFile},
        {"LogLev", [&](TEinstellungen& d) { control<QComboBox>(d, "LogLev")->setCurrentIndex(4); },
         "Allgemein/LLev", "4"},
        {"LogWarn", [&](TEinstellungen& d) { control<QCheckBox>(d, "LogWarn")->setChecked(false); },
         "Allgemein/LWarn", "0"},
        {"Logrotieren",
         [&](TEinstellungen& d) { control<QComboBox>(d, "Logrotieren")->setCurrentIndex(5); },
         "Allgemein/LArt", "5"},
        {"LogAnz", [&](TEinstellungen& d) { control<QSpinBox>(d, "LogAnz")->setValue(7); },
         "Allgemein/LAnz", "7"},
        {"DPosition", [&](TEinstellungen& d) { radio(d, "Letzte Position &merken")->click(); },
         "Form/PosS", "1"},
        {"HintShow",
         [&](TEinstellungen& d) { control<QCheckBox>(d, "HintShow")->setChecked(false); },
         "Allgemein/Hint", "0"},
        {"WNein", [&](TEinstellungen& d) { control<QCheckBox>(d, "WNein")->setChecked(true); },
         "Data/Warnungen", "1"},
        {"FNein", [&](TEinstellungen& d) { control<QCheckBox>(d, "FNein")->setChecked(true); },
         "Data/Fehler", "1"},
        {"AnzahlSyncUp",
         [&](TEinstellungen& d) { control<QToolButton>(d, "AnzahlSyncUp")->click(); },
         "Data/AnzSync", "2"},
        {"SLNie", [&](TEinstellungen& d) { control<QRadioButton>(d, "SLNie")->click(); },
         "Data/Loeschen", "2"},
        {"SLVersch", [&](TEinstellungen& d) { control<QRadioButton>(d, "SLVersch")->click(); },
         "Data/Loeschen", "3"},
        {"SLVerz",
         [&](TEinstellungen& d) {
             control<QLineEdit>(d, "SLVerz")->setText(QString::fromStdString(backupFolder));
         },
         "Data/LoeschenWohin", backupFolder},
        {"Boot", [&](TEinstellungen& d) { control<QCheckBox>(d, "Boot")->setChecked(false); },
         "Hauptprogramm/Boot", "0"},
        {"ZeitBoot", [&](TEinstellungen& d) { control<QSpinBox>(d, "ZeitBoot")->setValue(33); },
         "Hauptprogramm/BootZeit", "33"},
        {"Time", [&](TEinstellungen& d) { control<QCheckBox>(d, "Time")->setChecked(false); },
         "Hauptprogramm/Zeit", "0"},
        {"Idle", [&](TEinstellungen& d) { control<QCheckBox>(d, "Idle")->setChecked(false); },
         "Hauptprogramm/Idle", "0"},
        {"ZeitLeerlauf",
         [&](TEinstellungen& d) { control<QSpinBox>(d, "ZeitLeerlauf")->setValue(9); },
         "Hauptprogramm/IdleZeit", "9"},
        {"Shutdown",
         [&](TEinstellungen& d) { control<QCheckBox>(d, "Shutdown")->setChecked(false); },
         "Hauptprogramm/Shut", "0"},
        {"ZeitShut", [&](TEinstellungen& d) { control<QSpinBox>(d, "ZeitShut")->setValue(7); },
         "Hauptprogramm/Haltezeit", "7001"},
        {"ZeitWarte", [&](TEinstellungen& d) { control<QSpinBox>(d, "ZeitWarte")->setValue(45); },
         "Hauptprogramm/Wartezeit", "45"},
        {"EinheitWarte",
         [&](TEinstellungen& d) { control<QComboBox>(d, "EinheitWarte")->setCurrentIndex(1); },
         "Hauptprogramm/WartezeitE", "1"},
        {"Dateiablage Standardverzeichnis",
         [&](TEinstellungen& d) { radio(d, "&Standardverzeichnis")->click(); }, "Data/SyncDirData",
         "1"},
        {"Dateiablage Letztes Verzeichnis",
         [&](TEinstellungen& d) { radio(d, "Let&ztes Verzeichnis")->click(); }, "Data/SyncDirData",
         "2"},
        {"SyncVerz",
         [&](TEinstellungen& d) {
             control<QLineEdit>(d, "SyncVerz")->setText("/home/u/Auftraege");
         },
         "Data/SyncDir", "/home/u/Auftraege"},
        {"SSync", [&](TEinstellungen& d) { control<QCheckBox>(d, "SSync")->setChecked(false); },
         "Data/SofortSync", "0"},
    };
    for (const auto& c : cases) {
        // Back to the defaults before the dialog is built, or the change of the last case would
        // still be in the file and count for this one.
        writeFile(dir("Main.sda"), defaults);
        auto d = dialog();
        c.change(*d);
        control<QPushButton>(*d, "Ja")->click();
        const std::map<std::string, std::string> after = settingsKeys();
        std::map<std::string, std::string> changed;
        // Collects keys that are new or have another value; the loop after it adds those that
        // disappeared, marked with a text that no case expects.
        for (const auto& [key, value] : after) {
            const auto old = before.find(key);
            if (old == before.end() || old->second != value) changed[key] = value;
        }
        for (const auto& [key, value] : before)
            if (!after.count(key)) changed[key] = "<gone>";
        const std::map<std::string, std::string> expected = {{c.key, c.value}};
        std::string wrote;
        for (const auto& [key, value] : changed) wrote += " " + key + "=" + value;
        // The whole map has to match, so a second key changed by the same control fails as well,
        // and the message lists what was written.
        QVERIFY2(changed == expected, (std::string(c.control) + " changed:" + wrote).c_str());
    }
}

void EinstellungenTest::upDownClampsAndTexts() {
    auto d = dialog();
    auto* up = control<QToolButton>(*d, "AnzahlSyncUp");
    auto* down = control<QToolButton>(*d, "AnzahlSyncDown");
    auto* text = control<QLabel>(*d, "LAnzahlSync");
    // The text for a value stands at index value - 1. The value is a step and not the number of
    // jobs: 3 stands for up to 4 in parallel, 4 for up to 8, and 5 for no limit.
    const char* const texts[] = {
        "Mit Synchronisation warten, bis vorherige beendet.",
        "Maximal 2 Synchronisationen parallel durchführen.",
        "Maximal 4 Synchronisationen parallel durchführen.",
        "Maximal 8 Synchronisationen parallel durchführen.",
        "Synchronisationen nie warten lassen, sofort starten.",
    };
    // At the lowest value a further click down changes nothing; the click after the loop checks
    // the same at the top.
    down->click();
    QCOMPARE(d->werte().AnzahlSyncWert, 1);
    QCOMPARE(text->text(), QString::fromUtf8(texts[0]));
    for (int value = 2; value <= 5; ++value) {
        up->click();
        QCOMPARE(d->werte().AnzahlSyncWert, value);
        QCOMPARE(text->text(), QString::fromUtf8(texts[value - 1]));
    }
    up->click();
    QCOMPARE(d->werte().AnzahlSyncWert, 5);
    QCOMPARE(text->text(), QString::fromUtf8(texts[4]));
    QCOMPARE(text->toolTip(), QString("Anzahl paralleler Synchronisationsvorgänge"));
}

void EinstellungenTest::visibilityRules() {
    // Starts with a policy other than moving, so the two SLV controls begin disabled, and with a
    // stored folder that must survive being hidden.
    writeFile(dir("Main.sda"), "[Data]\nSyncDir=/gespeichert\nLoeschen=2\n");
    auto d = dialog();
    QWidget* folderControls[] = {control<QLineEdit>(*d, "SyncVerz"),
                                 control<QLabel>(*d, "SyncVerzLabel"),
                                 control<QPushButton>(*d, "VerzWahl")};
    // The standard folder is chosen twice, so its controls have to come back after they were
    // hidden.
    const struct {
        const char* item;
        bool shown;
    } cases[] = {{"&Standardverzeichnis", true},
                 {"Let&ztes Verzeichnis", false},
                 {"&Standardverzeichnis", true},
                 {"Im &Programmverzeichnis", false}};
    for (const auto& c : cases) {
        radio(*d, c.item)->click();
        // The dialog is not shown in this test, so isVisible() would be false for all of them.
        // isHidden() tells whether the control itself was hidden.
        for (QWidget* w : folderControls) QCOMPARE(!w->isHidden(), c.shown);
    }
    auto* slvJa = control<QCheckBox>(*d, "SLVJa");
    auto* slvAnz = control<QSpinBox>(*d, "SLVAnz");
    // These two stay out of sight, but their enabled state still follows the choice of SLVersch.
    QVERIFY(slvJa->isHidden() && slvAnz->isHidden());
    QVERIFY(!slvJa->isEnabled() && !slvAnz->isEnabled());
    control<QRadioButton>(*d, "SLVersch")->click();
    QVERIFY(slvJa->isEnabled() && slvAnz->isEnabled());
    control<QRadioButton>(*d, "SLNormal")->click();
    QVERIFY(!slvJa->isEnabled() && !slvAnz->isEnabled());

    // The hidden standard folder is written back as it was stored.
    control<QPushButton>(*d, "Ja")->click();
    QCOMPARE(IniFile(dir("Main.sda")).readString("Data", "SyncDir", ""),
             std::string("/gespeichert"));
}

// The two rows run the same test with and without a slash at the end of the typed folder; the
// created folders and the log lines have to be the same.
void EinstellungenTest::backupFolderCreatedWithLogLinesAndMarkerFile_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("without trailing slash") << "";
    QTest::newRow("with trailing slash") << "/";
}

void EinstellungenTest::backupFolderCreatedWithLogLinesAndMarkerFile() {
    QFETCH(QString, suffix);
    // The expected lines are marked (9), so the level is set to 9 in the file before Reset() gets
    // the folder.
    writeFile(dir("Main.sda"), "[Allgemein]\nLLev=9\n");
    log_->Reset(temp_->path(), 1);
    // Archiv exists already, so just the two folders below it are made and logged.
    std::filesystem::create_directory(dir("Archiv"));
    auto d = dialog();
    control<QRadioButton>(*d, "SLVersch")->click();
    control<QLineEdit>(*d, "SLVerz")
        ->setText(QString::fromStdString(dir("Archiv/Neu/Loesch")) + suffix);
    control<QPushButton>(*d, "Ja")->click();

    QVERIFY(dialogs_->shown().empty());
    // The marker file has to lie in the new backup folder and carry Max=1.
    QCOMPARE(IniFile(dir("Archiv/Neu/Loesch/Sync.dat")).readInteger("Main", "Max", 0), 1);
    std::vector<std::string> created;
    for (const std::string& line : test::logTexts(dir("Main.log")))
        if (line.find("Verzeichnis angelegt") != std::string::npos) created.push_back(line);
    // One line for each folder made, the outer one first, with a slash at the end.
    const std::vector<std::string> expected = {
        "(9)Vergl: Verzeichnis angelegt:" + dir("Archiv/Neu/"),
        "(9)Vergl: Verzeichnis angelegt:" + dir("Archiv/Neu/Loesch/"),
    };
    QCOMPARE(created, expected);
    QCOMPARE(IniFile(dir("Main.sda")).readInteger("Data", "Loeschen", 0), 3);
}

void EinstellungenTest::otherPoliciesDeleteTheMarkerFile() {
    for (const char* policy : {"SLNormal", "SLNie"}) {
        std::filesystem::create_directories(dir("Loesch"));
        writeFile(dir("Loesch/Sync.dat"), "[Main]\nMax=1\n");
        // The marker has to go although it is read-only; on Linux deleting needs rights on the
        // folder, not on the file.
        std::filesystem::permissions(dir("Loesch/Sync.dat"), std::filesystem::perms::owner_read);
        // The file names no backup folder, so the default Loesch, prepared above, is the one to
        // tidy up.
        writeFile(dir("Main.sda"), "[Data]\nLoeschen=3\n");
        auto d = dialog();
        control<QRadioButton>(*d, policy)->click();
        control<QPushButton>(*d, "Ja")->click();
        QVERIFY2(!fileExists(dir("Loesch/Sync.dat")), policy);
        // The marker alone is deleted. The folder stays, as it may hold files that were moved
        // there.
        QVERIFY(fileExists(dir("Loesch")));
        QVERIFY(dialogs_->shown().empty());
    }
}

void EinstellungenTest::choosingABackupFolderSwitchesToMove() {
    auto d = dialog();
    QString title;
    // Takes the place of the folder picker, which would wait for a user. The folder is passed by
    // reference, so the chosen path goes back through it, and the return value tells whether a
    // choice was made.
    d->setFolderChooser([&](QWidget*, const QString& t, QString& folder) {
        title = t;
        folder = "/bak/neu";
        return true;
    });
    d->findChild<QPushButton*>("SLWahl")->click();
    QCOMPARE(title, QString("Wohin sollen die zu löschenden Dateien gespeichert werden?"));
    QCOMPARE(control<QLineEdit>(*d, "SLVerz")->text(), QString("/bak/neu"));
    // Choosing a backup folder counts as choosing to move files there, so the policy changes with
    // it.
    QVERIFY(control<QRadioButton>(*d, "SLVersch")->isChecked());

    // A cancelled picker leaves the text and the choice alone.
    control<QRadioButton>(*d, "SLNie")->click();
    d->setFolderChooser([](QWidget*, const QString&, QString&) { return false; });
    d->findChild<QPushButton*>("SLWahl")->click();
    QCOMPARE(control<QLineEdit>(*d, "SLVerz")->text(), QString("/bak/neu"));
    QVERIFY(control<QRadioButton>(*d, "SLNie")->isChecked());
}

void EinstellungenTest::standardFolderPickerHasItsTitle() {
    auto d = dialog();
    QString title;
    QString preset;
    d->setFolderChooser([&](QWidget*, const QString& t, QString& folder) {
        title = t;
        // On the way in the reference carries the text of the field, so the picker can open at the
        // current folder, here the program's own.
        preset = folder;
        folder = "/home/anna/Auftraege";
        return true;
    });
    // The dialog is not shown here. click() works all the same, since it asks just whether the
    // button is enabled.
    control<QPushButton>(*d, "VerzWahl")->click();
    QCOMPARE(title, QString("Bitte wählen Sie das Standardverzeichnis aus."));
    QCOMPARE(preset.toStdString(), dir());
    QCOMPARE(control<QLineEdit>(*d, "SyncVerz")->text(), QString("/home/anna/Auftraege"));
}

void EinstellungenTest::longHintGoesToTheStatusBar() {
    auto d = dialog();
    d->show();
    auto* slNie = control<QRadioButton>(*d, "SLNie");
    QCOMPARE(slNie->toolTip(), QString("Auf gelöschte Dateien wird nicht eingegangen"));
    // No mouse is moved: the enter event is built by hand, and sendEvent() delivers it before it
    // returns, so the message can be checked at once.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(slNie, &enter);
    QCOMPARE(control<QStatusBar>(*d, "StatusBar")->currentMessage(),
             QString("Achtung! Datei bleibt einseitig stehen!"));
}

void EinstellungenTest::cancelReloadsTitleBarCloseKeepsEdits() {
    writeFile(dir("Main.sda"), "[Hauptprogramm]\nBootZeit=20\n");
    auto d = dialog();
    QSignalSpy closed(d.get(), &TEinstellungen::settingsClosed);
    auto* zeitBoot = control<QSpinBox>(*d, "ZeitBoot");

    d->show();
    zeitBoot->setValue(40);
    // Stands for the title bar's close button: the closing is announced, but the edited value
    // stays in the control.
    d->close();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(zeitBoot->value(), 40);

    d->show();
    // The file changes while the dialog is open. Abbruch then has to show 25, not the edited 40 or
    // the 20 read at the start, so it reads the file again, and it writes nothing.
    writeFile(dir("Main.sda"), "[Hauptprogramm]\nBootZeit=25\n");
    control<QPushButton>(*d, "Abbruch")->click();
    QCOMPARE(closed.count(), 2);
    QCOMPARE(zeitBoot->value(), 25);
    QCOMPARE(readFile(dir("Main.sda")), std::string("[Hauptprogramm]\nBootZeit=25\n"));
}

void EinstellungenTest::okReplacesTheSettingsFileOnce() {
    writeFile(dir("Main.sda"), "[Start]\nAnzahl=1\nVorgang 1 Datei=/a.kvd\n");
    auto d = dialog();
    control<QRadioButton>(*d, "SLVersch")->click();
    control<QSpinBox>(*d, "ZeitBoot")->setValue(33);
    // Created after the file was set up, so it counts what the click does. All settings have to go
    // out in a single replace, or a reader could meet a file that is half old and half new.
    test::ReplaceWatch watch(dir("Main.sda"));
    control<QPushButton>(*d, "Ja")->click();
    QCOMPARE(watch.replaces(), 1);
    QVERIFY(dialogs_->shown().empty());
    const IniFile ini(dir("Main.sda"));
    QCOMPARE(ini.readInteger("Hauptprogramm", "BootZeit", 0), 33);
    // The start list does not belong to the dialog and has to survive the rewrite.
    QCOMPARE(ini.readString("Start", "Vorgang 1 Datei", ""), std::string("/a.kvd"));
    QVERIFY(fileExists(dir("Loesch/Sync.dat")));
}

// The dialog shows defaults for a file it could not read; they never go over the real values.
void EinstellungenTest::refusedSettingsWriteIsReportedAndTheDialogStaysOpen() {
    // A folder in the place of the settings file can be neither read nor written, also by root.
    std::filesystem::create_directory(dir("Main.sda"));
    auto d = dialog();
    QSignalSpy closed(d.get(), &TEinstellungen::settingsClosed);
    // Moving is chosen on purpose: it would make the backup folder, so the test can see that
    // nothing is made when the settings cannot be saved.
    control<QRadioButton>(*d, "SLVersch")->click();
    control<QSpinBox>(*d, "ZeitBoot")->setValue(33);
    d->show();
    control<QPushButton>(*d, "Ja")->click();
    QCOMPARE(closed.count(), 0);
    QVERIFY(d->isVisible());
    const auto shown = dialogs_->shown();
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(shown[0].title, std::string("Fehler"));
    // rfind() with position 0 looks at the very beginning, so the text has to start with this
    // heading.
    QVERIFY(shown[0].text.rfind("Einstellungen nicht gespeichert:\r", 0) == 0);
    QVERIFY(shown[0].text.find(dir("Main.sda")) != std::string::npos);
    QVERIFY(!fileExists(dir("Loesch")));  // refused before anything was made

    // Mended, the dialog shows the file's values when it is shown again, and saves edits.
    std::filesystem::remove(dir("Main.sda"));
    writeFile(dir("Main.sda"), "[Hauptprogramm]\nBootZeit=44\n[Data]\nLoeschen=2\n");
    // The file is read again when the dialog is shown, so it has to be hidden first. The edit to
    // 33 that was not saved gives way to the 44 of the mended file.
    d->hide();
    d->show();
    QCOMPARE(control<QSpinBox>(*d, "ZeitBoot")->value(), 44);
    QVERIFY(control<QRadioButton>(*d, "SLNie")->isChecked());
    control<QRadioButton>(*d, "SLVersch")->click();
    control<QSpinBox>(*d, "ZeitBoot")->setValue(33);
    control<QPushButton>(*d, "Ja")->click();
    // Just the successful OK counts; neither the refused one nor hide() reported a closing.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!d->isVisible());
    QCOMPARE(IniFile(dir("Main.sda")).readInteger("Hauptprogramm", "BootZeit", 0), 33);
    QVERIFY(fileExists(dir("Loesch/Sync.dat")));
}

// Together with the test above this fixes the order of OK: first it is found out whether the
// settings can be saved, then the backup folder is made, and the settings are written last.
// Otherwise the file could ask for moving into a folder that does not exist.
void EinstellungenTest::unmakeableBackupFolderIsReportedWithItsPath() {
    // Datei is a plain file, so no folder can be made below it.
    writeFile(dir("Datei"), "im Weg");
    writeFile(dir("Main.sda"), "[Data]\nLoeschen=2\n");
    const std::string before = test::readFile(dir("Main.sda"));
    auto d = dialog();
    QSignalSpy closed(d.get(), &TEinstellungen::settingsClosed);
    control<QRadioButton>(*d, "SLVersch")->click();
    control<QLineEdit>(*d, "SLVerz")->setText(QString::fromStdString(dir("Datei/Loesch")));
    d->show();
    control<QPushButton>(*d, "Ja")->click();
    const auto shown = dialogs_->shown();
    QCOMPARE(shown.size(), size_t{1});
    // The message has to name the folder that could not be made, written with a slash at the end
    // although none was typed.
    QVERIFY(shown[0].text.find(dir("Datei/Loesch/")) != std::string::npos);
    // Nothing is saved: the dialog stays open for another backup folder.
    QCOMPARE(test::readFile(dir("Main.sda")), before);
    QCOMPARE(closed.count(), 0);
    QVERIFY(d->isVisible());
}

}  // namespace tandrel

QTEST_MAIN(tandrel::EinstellungenTest)
#include "einstellungen_test.moc"
