/*
 * Moves the contents of the earlier single folder to the XDG places, or reports why that folder
 * stays in use. moveEarlierProgramFolder makes sure a move is due and no running program holds the
 * lock, creates the target folders and calls moveAll. That works through the list from movesOf,
 * lets followLog adjust the log path in the moved settings, and has moveBack reverse the finished
 * moves when a step fails. The old lock and socket are removed only after success.
 */
#include "support/programmove.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "support/fileio.h"
#include "support/programfolder.h"
#include "support/settings.h"
#include "support/settingskeys.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Holds two full paths, so moveBack can undo an entry by swapping them.
struct Move {
    std::string from;
    std::string to;
};

// A rename; across file systems a copy that is removed again when it cannot be finished.
int moveEntry(const Move& move) {
    const int error = renameFile(move.from, move.to);
    // Only a rename between file systems goes on to the copy; success and other errors are
    // returned at once. The copy keeps symbolic links as links instead of following them.
    if (error != EXDEV) return error;
    std::error_code code;
    fs::copy(move.from, move.to, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
             code);
    if (!code) fs::remove_all(move.from, code);
    if (!code) return 0;
    std::error_code ignored;
    fs::remove_all(move.to, ignored);
    return code.value();
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The log files of the folder, archives included: what a log writer there wrote.
std::vector<std::string> logFiles(const std::string& folder) {
    // The names are collected before anything is moved, so the folder does not change while it is
    // being read. A folder that cannot be opened gives an empty list.
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        FileInfo info;
        if (endsWith(name, ".log") && statPath(folder + name, info) == PathState::Exists &&
            info.type == EntryType::File)
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Laeufe first: the memories matter most; Main.sda last, as its arrival ends the move.
std::vector<Move> movesOf(const std::string& earlier, const ProgramPlaces& places) {
    std::vector<Move> moves;
    FileInfo info;
    if (statPath(earlier + "Laeufe", info) == PathState::Exists)
        moves.push_back({earlier + "Laeufe", places.state + "Laeufe"});
    for (const std::string& name : logFiles(earlier))
        moves.push_back({earlier + name, places.state + name});
    if (statPath(earlier + "Main.sda", info) == PathState::Exists)
        moves.push_back({earlier + "Main.sda", places.settings + "Main.sda"});
    return moves;
}

// A log that LDat names in the earlier folder and that went over is now in the state folder.
IniResult followLog(const std::string& earlier, const ProgramPlaces& places) {
    // Reads the settings at their new place, so it has to run after Main.sda has been moved.
    IniFile ini(settingsPath(places.settings));
    const std::string named = ini.readString(settingkeys::LDat.section, settingkeys::LDat.key, "");
    if (named.compare(0, earlier.size(), earlier) != 0) return {};
    const std::string name = named.substr(earlier.size());
    FileInfo moved;
    // Only logs directly in the earlier folder are listed for the move, so a name with a further
    // slash leaves LDat unchanged. A plain "Main.log" behind the earlier folder's path becomes the
    // state folder's path plus "Main.log".
    if (name.find('/') != std::string::npos ||
        statPath(places.state + name, moved) != PathState::Exists)
        return {};
    return ini.apply({settingChange(settingkeys::LDat, places.state + name)});
}

void moveBack(const std::vector<Move>& done) {
    // Goes from the last move to the first, so Main.sda returns before the logs and Laeufe.
    for (auto move = done.rbegin(); move != done.rend(); ++move) moveEntry({move->to, move->from});
}

std::string staysInUse(const std::string& earlier, const std::string& why) {
    return "Programmordner " + earlier + " bleibt in Gebrauch: " + why;
}

// True when a desktop program of the earlier version still holds the folder's lock.
bool heldByEarlierProgram(const std::string& earlier) {
    // Opened without O_CREAT: a missing lock file means that nobody holds it, and the test leaves
    // no new file behind. Only EWOULDBLOCK counts as held; other failures of flock do not stop the
    // move.
    const FileHandle lock(
        ::open((earlier + "tandrel.lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    return lock.isOpen() && flock(lock.fd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

std::string moveAll(const std::string& earlier, const ProgramPlaces& places) {
    std::vector<Move> done;
    for (const Move& move : movesOf(earlier, places)) {
        if (const int error = moveEntry(move); error != 0) {
            moveBack(done);
            return staysInUse(earlier, move.from + " kann nicht nach " + move.to +
                                           " verschoben werden: " + errorText(error));
        }
        // Recorded only once finished, so moveBack never handles the entry that failed.
        done.push_back(move);
    }
    if (const IniResult written = followLog(earlier, places); !written) {
        moveBack(done);
        return staysInUse(earlier, written.message);
    }
    return {};
}

}  // namespace

std::string moveEarlierProgramFolder() {
    if (!earlierFolderPending()) return {};
    const std::string earlier = earlierProgramFolder();
    if (heldByEarlierProgram(earlier)) return staysInUse(earlier, "ein Tandrel läuft noch damit");
    const ProgramPlaces places = xdgPlaces();
    // A rename does not create parent folders, so both targets must exist first. Empty folders
    // left by a failed attempt do no harm: earlierFolderInUse looks for Main.sda and Laeufe in
    // them, not for the folders.
    for (const std::string* folder : {&places.settings, &places.state}) {
        if (const int error = createMissingFolders(*folder); error != 0)
            return staysInUse(earlier,
                              *folder + " kann nicht angelegt werden: " + errorText(error));
    }
    if (std::string problem = moveAll(earlier, places); !problem.empty()) return problem;
    // Both belong to a running program and are not moved. The results are ignored, as either file
    // may be missing.
    unlink((earlier + "tandrel.lock").c_str());
    unlink((earlier + "tandrel.sock").c_str());
    return {};
}

}  // namespace tandrel
