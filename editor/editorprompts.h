#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tandrel {

enum class SaveChoice { Speichern, Verwerfen, Abbrechen };

// The questions and messages of the editor, so that tests answer them without a dialog.
class EditorPrompts {
public:
    virtual ~EditorPrompts() = default;
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // What opening a job file ignored or will convert.
    virtual void showNotes(QWidget* parent, const QString& file, const QStringList& notes) = 0;
    // "Ja" or "Nein", "Nein" the default; true for "Ja".
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    virtual SaveChoice askSaveChanges(QWidget* parent) = 0;
    // Empty when the user cancels.
    virtual QString chooseSavePath(QWidget* parent, const QString& folder) = 0;
    virtual QString chooseOpenPath(QWidget* parent, const QString& folder) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& preset) = 0;
};

// The message boxes and file dialogs of the desktop.
class DialogPrompts : public EditorPrompts {
public:
    void showError(QWidget* parent, const QString& text) override;
    void showNotes(QWidget* parent, const QString& file, const QStringList& notes) override;
    bool confirm(QWidget* parent, const QString& text) override;
    SaveChoice askSaveChanges(QWidget* parent) override;
    QString chooseSavePath(QWidget* parent, const QString& folder) override;
    QString chooseOpenPath(QWidget* parent, const QString& folder) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& preset) override;
};

}  // namespace tandrel
