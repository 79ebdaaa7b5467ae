/*
 * Gives each set of pictures a throwaway folder named in TANDREL_HOME, and saves a live widget as
 * a PNG. The variable belongs to the whole process, so the lives of two folder objects must not
 * overlap: the first one destroyed would unset it for the other.
 */
#include "tools/screenshots/shots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace tandrel::shots {

ProgramFolder::ProgramFolder() {
    QTemporaryDir dir(QDir::tempPath() + "/tandrel-shots-XXXXXX");
    // Otherwise the folder would vanish with this local object; the destructor above path_ removes
    // it instead.
    dir.setAutoRemove(false);
    path_ = dir.path().toStdString() + "/";
    setenv("TANDREL_HOME", path_.c_str(), 1);
}

ProgramFolder::~ProgramFolder() {
    unsetenv("TANDREL_HOME");
    QDir(QString::fromStdString(path_)).removeRecursively();
}

std::string ProgramFolder::write(const std::string& name, const std::string& text) const {
    const std::string full = path_ + name;
    QDir().mkpath(QFileInfo(QString::fromStdString(full)).absolutePath());
    std::ofstream(full, std::ios::binary) << text;
    return full;
}

void grab(QWidget& window, const QString& dir, const QString& name) {
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString file = dir + "/" + name + ".png";
    if (!window.grab().save(file))
        std::cerr << "tandrel_screenshots: " << file.toStdString() << " nicht geschrieben\n";
}

}  // namespace tandrel::shots
