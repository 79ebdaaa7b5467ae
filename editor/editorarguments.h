#pragma once

#include <string>
#include <vector>

namespace tandrel {

// What TandrelEdit was started with: a job file, or none for a new one.
struct EditorArguments {
    bool help = false;
    std::string file;
    std::string error;  // why the arguments cannot be used; empty when they can
};

EditorArguments parseEditorArguments(const std::vector<std::string>& arguments);
std::string editorUsage();
// Whether the environment names a display the windows can go to.
bool editorHasDisplay();

}  // namespace tandrel
