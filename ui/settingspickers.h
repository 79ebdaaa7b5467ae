#pragma once

#include <QString>

class QWidget;

namespace tandrel {

// The system's folder chooser with a title, preset to folder; on success folder takes the
// chosen one, without a trailing "/" but for the root.
bool pickFolder(QWidget* parent, const QString& title, QString& folder);

// The save dialog for the log file, preset to file and its folder; refuses a file or folder
// that cannot be written. On success file takes the chosen name, ".log" added without one.
bool pickLogFile(QWidget* parent, QString& file);

}  // namespace tandrel
