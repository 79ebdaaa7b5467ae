#pragma once

#include <QColor>
#include <QMainWindow>
#include <QString>
#include <string>

#include "editor/editorprompts.h"
#include "editor/handover.h"
#include "editor/jobdocument.h"
#include "editor/pairchecks.h"
#include "support/programfolder.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tandrel {

class PreviewWindow;

// TandrelEdit's window: the pairs of one job file on the left, the selected pair on the
// right. Every edit goes straight into the document; the checks show next to their fields.
class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    EditorWindow(EditorPrompts& prompts, RunningProgram& program, ProgramPlaces places,
                 QWidget* parent = nullptr);

    // The job file as the main window passes it; empty starts a new one.
    void openArgument(const QString& argument);
    void openFile(const QString& path);
    void newFile();
    bool save();
    bool saveAs();
    void showPreview();

    const JobDocument& document() const { return doc_; }
    bool isDirty() const { return dirty_; }
    PreviewWindow* previewWindow() const { return preview_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    QWidget* buildPairList();
    QWidget* buildPairEditor();
    QWidget* buildTriggers();
    QWidget* buildTimePoints();
    QLabel* messageLabel(const char* name);

    void setDocument(JobDocument doc);
    void showPairs();
    void showPair();
    void showRunRecord();
    void showPolicies();
    void showTimePoints();
    void showTimePoint();
    void showChecks();
    void refreshPairItem(int row);
    void refreshTimeItem();
    void edited();
    void updateTitle();

    EditPair* currentPair();
    EditTimePoint* currentTimePoint();
    void addPair();
    void duplicatePair();
    void removePair();
    void movePair(int step);
    void addTimePoint();
    void removeTimePoint();
    void pickFolder(bool source);
    void createTarget();

    bool askToKeepChanges();
    bool checkBeforeSave();
    bool saveTo(const QString& path);
    void handOver(const QString& path);
    void keepForNextStart(const QString& path);

    EditorPrompts& prompts_;
    RunningProgram& program_;
    const ProgramPlaces places_;
    JobDocument doc_;
    bool dirty_ = false;
    bool loading_ = false;  // fields being filled from the document, not edited

    QListWidget* pairList_;
    QLineEdit* source_;
    QLineEdit* target_;
    QLabel* sourceMsg_;
    QLabel* targetMsg_;
    QPushButton* createTarget_;
    QCheckBox* subfolders_;
    QComboBox* kind_;
    QLabel* kindMsg_;
    QComboBox* policy_;
    QLabel* policyMsg_;
    QCheckBox* boot_;
    QCheckBox* shutdown_;
    QCheckBox* idle_;
    QCheckBox* countSource_;
    QListWidget* timeList_;
    QCheckBox* days_[7];
    QSpinBox* hour_;
    QSpinBox* minute_;
    QCheckBox* catchUp_;
    QWidget* timeEditor_;
    QLabel* lastRun_;
    QWidget* pairEditor_;
    PreviewWindow* preview_ = nullptr;
};

}  // namespace tandrel
