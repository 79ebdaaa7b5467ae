#pragma once

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>

#include "jobs/display.h"
#include "ui/qttextwidth.h"

class QGroupBox;

namespace tandrel {

class CoreEvents;
class JobFilesModel;
class LogWriter;
class PairsModel;
class TandrelCore;
struct TVergleichThread;

// The main window: the job-file and pair grids, the status panel, buttons, menus and the
// tray icon. Its grids are models over the core, redrawn when the core says it changed; every
// command goes to the core.
class TTandrel : public QMainWindow, public MainDisplay {
    Q_OBJECT

public:
    explicit TTandrel(LogWriter& log);
    ~TTandrel() override;

    // The core is made after the window, as it draws into it; its changes come as events.
    void attachCore(TandrelCore& core, CoreEvents& events);
    const TextWidth& textWidth() const { return textWidth_; }
    // The job editor beside the executable.
    static QString editorPath();

    // What the core's changes redraw.
    void Vorgaengezeichnen();
    void Tabellezeichnen();
    void pairChanged(const TVergleichThread& pair);

    // MainDisplay
    void FormResize() override;
    void setStatusText(int panel, const std::string& text) override;
    void setSyncNowAuftragEnabled(bool enabled) override;
    void parkMainWindow() override;
    void hideMainWindow() override;

    // The selected rows as the core counts them: 0 the heading, 1 the first entry.
    int vorgaengeRow() const;
    int anzeigeRow() const;

    // Job display
    void AnzeigeSetzen(int row);
    void VorgaengeSelectCell(int row);
    void AnzeigeSelectCell(int row);

    // Window and tray
    void StartenClick();
    void SchliessenClick();
    void Beenden1Click();
    // Ends the program without asking, as when the session ends: the runs are stopped and
    // waited for, the end writes are done. Later calls do nothing.
    void endProgram();
    void EditAuftragClick();
    void Status4Click();
    void Einstellungen1Click();
    void showTrayIcon();
    // Tells the core the window's size and place, which it writes at the end.
    void reportGeometry();
    bool editorPresent() const { return editorPresent_; }

    // The question before the program ends; true for OK. Tests answer it themselves.
    std::function<bool()> askExit;
    // Whether the desktop shows tray icons; without one a hidden window could not come back.
    std::function<bool()> trayAvailable;
    // Called before the runs are asked to stop: answers the questions still open.
    std::function<void()> beforeStop;
    // Ends the program once the end writes are done; runsEnded is false when a run still
    // works and the program's objects must stay as they are.
    std::function<void(bool runsEnded)> quitProgram;
    // The windows of the status, settings, About and help commands; set by their owners.
    std::function<void()> showStatusWindow;
    std::function<void()> execSettingsDialog;
    std::function<void()> execAboutBox;
    std::function<void(int command)> openHelp;

    // Help commands of the menu, as the help handler is told them.
    static constexpr int kHelpContents = 3;
    static constexpr int kHelpSearch = 0x0105;
    static constexpr int kHelpOnHelp = 4;

    // Controls, named as the program's parts refer to them.
    QWidget* ButtonBar = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* SyncNowAll = nullptr;
    QToolButton* Beenden1 = nullptr;
    QToolButton* OpenBtn = nullptr;
    QToolButton* VorgangLoeschen = nullptr;
    QToolButton* EditAuftrag = nullptr;
    QToolButton* SyncNowVorgang = nullptr;
    QToolButton* SyncNowAuftrag = nullptr;
    QTableView* Vorgaenge = nullptr;
    QTableView* Anzeige = nullptr;
    QGroupBox* Status = nullptr;
    QLabel* LStatus1 = nullptr;
    QLabel* Status1 = nullptr;
    QLabel* Status3 = nullptr;
    QLabel* LStatus2 = nullptr;
    QLabel* Status2 = nullptr;
    QListWidget* Zeiten = nullptr;
    QLabel* panels[4] = {};
    QMenu* IconMenu = nullptr;
    QMenu* Extras = nullptr;  // the start-at-login item is added by the program
    QAction* Bearbeiten1 = nullptr;
    QAction* Vorgang1 = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;

    int32_t RowOld = -1;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QWidget* buildButtonColumns();
    QWidget* buildStatusRow();
    void buildStatusBar();
    void buildMainMenu();
    void buildIconMenu();
    void connectButtons();
    void setEditorVisible(bool visible);
    void applySavedGeometry();
    bool exitQuestion();
    int menuHeight() const;
    void setPanelText(int panel, const QString& text);
    void minimiseInsteadOfHiding();
    void describePair(const TVergleichThread& pair);

    LogWriter& log_;
    TandrelCore* core_ = nullptr;
    QtTextWidth textWidth_;
    JobFilesModel* jobFiles_ = nullptr;
    PairsModel* pairs_ = nullptr;
    bool editorPresent_ = false;
    bool ending_ = false;
    bool resizePending_ = false;
    bool minimiseLogged_ = false;
};

}  // namespace tandrel
