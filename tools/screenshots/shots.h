#pragma once

#include <QString>
#include <QWidget>
#include <string>

namespace tandrel::shots {

// A fresh program folder under the system's temporary folder, named in TANDREL_HOME for as
// long as the object lives; removed afterwards.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // The folder with a trailing "/".
    const std::string& path() const { return path_; }
    // Writes a file below the folder, making its folders; returns its full path.
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// Lets the window finish its layout and painting, then writes it to dir/name.png.
void grab(QWidget& window, const QString& dir, const QString& name);

}  // namespace tandrel::shots
