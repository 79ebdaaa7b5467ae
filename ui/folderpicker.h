#pragma once

#include <string>

class QWidget;

namespace tandrel {

// The folder picker: a folder dialog with a title, a preselected folder and a status line
// naming it.
class TBrowse {
public:
    explicit TBrowse(QWidget* owner = nullptr) : owner_(owner) {}

    // Modal. True and Folder set when the user chose a folder; false and Folder unchanged
    // otherwise.
    bool Execute();

    std::string Folder;  // in: preselected (may be empty); out: chosen
    std::string Title;   // shown above the folders

private:
    QWidget* owner_;
};

}  // namespace tandrel
