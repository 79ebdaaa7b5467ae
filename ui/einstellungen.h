#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "support/dialogs.h"
#include "support/einstellungswerte.h"
#include "support/logwriter.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace tandrel {

// The settings dialog: every key of Main.sda the user may change. Created once; loads its
// controls from the file at creation and on Cancel, writes them on OK; an OK that could not
// save leaves it open. Whichever way it closes, settingsClosed() follows, so the main window
// re-reads the run settings and resets the log.
class TEinstellungen : public QDialog {
    Q_OBJECT

public:
    // places: where Main.sda lies and the defaults point; buildTag decides the log levels.
    TEinstellungen(ProgramPlaces places, std::string buildTag, LogWriter& log, Dialogs& dialogs,
                   QWidget* parent = nullptr);

    // The pickers; tests put their own in. Each returns false when the user cancels.
    using FolderChooser = std::function<bool(QWidget*, const QString& title, QString& folder)>;
    using FileChooser = std::function<bool(QWidget*, QString& file)>;
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
    void setLogFileChooser(FileChooser chooser) { chooseLogFile_ = std::move(chooser); }

    // What the controls hold now.
    EinstellungenWerte werte() const;

signals:
    void settingsClosed();

public slots:
    void done(int result) override;
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildProgrammPage();
    QWidget* buildSynchronisationPage();
    QWidget* buildHauptprogrammPage();
    QWidget* buildEditorPage();
    void buildButtons();

    void FormCreate();
    IniResult loaded_;  // the last load: values of a file that could not be read are not saved
    void showWerte(const EinstellungenWerte& w);
    void JaClick();
    void AbbruchClick();
    void DateiablageClick();
    void VerzWahlClick();
    void SLWahlClick();
    void SLVerschClick();
    void AnzahlSyncUpClick();
    void AnzahlSyncDownClick();
    void AnzahlSyncChange();
    void LogDateiBrowseClick();

    const ProgramPlaces places_;
    const std::string buildTag_;
    LogWriter& log_;
    Dialogs& dialogs_;
    FolderChooser chooseFolder_;
    FileChooser chooseLogFile_;
    bool closingByTitleBar_ = false;
    int8_t AnzahlSyncWert = 1;

    QTabWidget* Seiten = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLineEdit* Datei = nullptr;
    QComboBox* LogLev = nullptr;
    QCheckBox* LogWarn = nullptr;
    QComboBox* Logrotieren = nullptr;
    QSpinBox* LogAnz = nullptr;
    QButtonGroup* DPosition = nullptr;
    QCheckBox* HintShow = nullptr;
    QCheckBox* WNein = nullptr;
    QCheckBox* FNein = nullptr;
    QLabel* LAnzahlSync = nullptr;
    QRadioButton* SLNormal = nullptr;
    QRadioButton* SLNie = nullptr;
    QRadioButton* SLVersch = nullptr;
    QLineEdit* SLVerz = nullptr;
    QCheckBox* SLVJa = nullptr;
    QSpinBox* SLVAnz = nullptr;
    QCheckBox* Boot = nullptr;
    QSpinBox* ZeitBoot = nullptr;
    QCheckBox* Time = nullptr;
    QCheckBox* Idle = nullptr;
    QSpinBox* ZeitLeerlauf = nullptr;
    QCheckBox* Shutdown = nullptr;
    QCheckBox* Meldungen = nullptr;
    QSpinBox* ZeitShut = nullptr;
    QSpinBox* ZeitWarte = nullptr;
    QComboBox* EinheitWarte = nullptr;
    QButtonGroup* Dateiablage = nullptr;
    QLabel* SyncVerzLabel = nullptr;
    QLineEdit* SyncVerz = nullptr;
    QPushButton* VerzWahl = nullptr;
    QCheckBox* SSync = nullptr;
    QPushButton* Ja = nullptr;
};

// The text of a parallel-run setting 1-5; empty for other values.
QString anzahlSyncText(int value);

}  // namespace tandrel
