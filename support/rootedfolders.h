#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "support/fileio.h"

namespace tandrel {

// The folders a run works in, and every action on a path below one of them. The folder that
// holds the path is opened from its root downwards without following a link, and the action
// works on that open folder: a folder swapped for a link between a look and an action makes
// the action fail (ELOOP) instead of reaching outside the root. A root itself is opened as
// named, following a link, as the user chose it; a path that is a root, or lies outside
// every root, is acted on as named.
//
// The folders last opened are kept open, so that files of one folder cost no extra opening.
// One thread uses an instance.
class RootedFolders {
public:
    RootedFolders() = default;
    RootedFolders(const RootedFolders&) = delete;
    RootedFolders& operator=(const RootedFolders&) = delete;

    // An absolute folder without a trailing "/"; opened when first used.
    void addRoot(const std::string& root);
    // Drops the folders kept open, so that the next action opens them anew.
    void forgetFolders();

    PathState stat(const std::string& path, FileInfo& info, int* error = nullptr);
    int remove(const std::string& path);
    // Never replaces what is at `to` (EEXIST).
    int rename(const std::string& from, const std::string& to);
    int replace(const std::string& from, const std::string& to);
    int createFolder(const std::string& path, mode_t mode = 0777);
    int removeFolder(const std::string& path);
    int setLastWriteTime(const std::string& path, const timespec& time);
    int setPermissions(const std::string& path, mode_t mode);
    int readLink(const std::string& path, std::string& target);
    // A folder for listing, a root also when it is given as a link.
    int openFolder(const std::string& path, FileHandle& folder);
    // For reading, shared with other readers, refused while a writer holds the file.
    int openRead(const std::string& path, FileHandle& file);

    // The open folder that holds path, and path's last name in it; the folder stays open until
    // the next call. For a path that is a root or lies outside them, AT_FDCWD and the path.
    struct Place {
        int folder = -1;
        const char* name = nullptr;
    };
    int placeOf(const std::string& path, Place& place);

private:
    struct Root {
        std::string path;
        FileHandle fd;
    };
    struct Opened {
        std::string folder;
        FileHandle fd;
        uint64_t used = 0;
    };
    Root* rootOf(std::string_view path, std::string_view& relative);
    int rootFd(Root& root);
    int openBelow(int root, const std::string& relative, FileHandle& folder);
    int keptOpen(const std::string& folder, Root& root, std::string_view relative);
    int moveBy(int (*move)(int, const char*, int, const char*), const std::string& from,
               const std::string& to);

    std::vector<Root> roots_;
    std::array<Opened, 4> opened_;
    uint64_t uses_ = 0;
    std::string name_;        // of the last place asked for
    bool noOpenat2_ = false;  // the kernel has none, or refuses it to this process
};

}  // namespace tandrel
