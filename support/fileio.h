#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "support/stoprequest.h"

namespace tandrel {

enum class EntryType { File, Folder, Link, Other };

// One folder entry as the file system reports it; links are described, never followed.
struct FileInfo {
    std::string name;
    int64_t size = 0;
    EntryType type = EntryType::Other;
    mode_t mode = 0;        // permission bits
    timespec lastWrite{};   // st_mtime
    timespec lastAccess{};  // the later of st_atime and st_ctime
    timespec creation{};    // birth time where the file system keeps one, else zero
    int statError = 0;      // errno when the entry was listed but could not be described
    uint64_t device = 0;    // with inode, tells whether two paths are the same folder
    uint64_t inode = 0;
    uint32_t links = 1;  // names of the file; listings leave it at 1
};

enum class PathState { Exists, Missing, Unknown };

// An open file descriptor that closes itself.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int close();  // 0 or errno
    // Hands the descriptor over to the caller, who closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// Lists a folder's entries (without "." and ".."). Returns 0 or the errno that kept the
// folder from being read. An entry that vanishes while listed is left out; one that cannot
// be described stays in the list with statError set.
// A folder given as a link is only listed when followLink is set (for the roots of a pair).
int listFolder(const std::string& folder, std::vector<FileInfo>& entries, bool followLink = false);
// The same for a folder already open; a stop request ends it as it ends visitFolder, with the
// entries listed so far.
int listFolder(FileHandle folder, std::vector<FileInfo>& entries, const StopRequest& stop = {});

// The names of a folder's entries with the type the folder gives (a dirent d_type, DT_UNKNOWN
// where the file system does not tell), without looking at the entries; visit returns false
// to stop early. 0 or errno.
int visitNames(const std::string& folder, bool followLink,
               const std::function<bool(int dirFd, const char* name, unsigned char type)>& visit);
// The same for a folder already open for reading, which the visit takes over and closes.
int visitNames(FileHandle folder,
               const std::function<bool(int dirFd, const char* name, unsigned char type)>& visit);

// The same, one entry at a time, without keeping them: visit gets each entry's name and its
// description (info.name left empty). A stop request, asked before each entry, ends the visit
// with ECANCELED.
int visitFolder(const std::string& folder, bool followLink,
                const std::function<void(const char* name, const FileInfo& info)>& visit);
int visitFolder(FileHandle folder,
                const std::function<void(const char* name, const FileInfo& info)>& visit,
                const StopRequest& stop = {});

// Exists, Missing (nothing there, or a parent is not a folder) or Unknown (permission
// denied, I/O error): a path that cannot be looked at is never reported missing.
PathState statPath(const std::string& path, FileInfo& info, int* error = nullptr);

// Like statPath, but follows a link at the end of the path.
PathState statFollow(const std::string& path, FileInfo& info, int* error = nullptr);

int getPermissions(const std::string& path, mode_t& mode);
int setPermissions(const std::string& path, mode_t mode);
int deleteFile(const std::string& path);
// Fails with EEXIST when the new name is taken, as a rename must never destroy a file; also
// on file systems that refuse a no-replace rename (then through a hard link).
int renameFile(const std::string& from, const std::string& to);
// Renames over an existing file; for finishing a copy through a temporary file.
int replaceFile(const std::string& from, const std::string& to);
int createFolder(const std::string& path);
int removeEmptyFolder(const std::string& path);
int setLastWriteTime(const std::string& path, const timespec& time);

// The same for the entry `name` of the open folder `dir`; with AT_FDCWD, name is a path. None
// of them follows a link at the end of the name.
PathState statAt(int dir, const char* name, FileInfo& info, int* error = nullptr);
int deleteAt(int dir, const char* name);
int renameAt(int fromDir, const char* from, int toDir, const char* to);
int replaceAt(int fromDir, const char* from, int toDir, const char* to);
int createFolderAt(int dir, const char* name, mode_t mode);
int removeFolderAt(int dir, const char* name);
int setLastWriteTimeAt(int dir, const char* name, const timespec& time);
int setPermissionsAt(int dir, const char* name, mode_t mode);
// A folder, opened for listing; a link in its place is not followed (ELOOP or ENOTDIR).
int openFolderAt(int dir, const char* name, FileHandle& folder);
int openReadSharedAt(int dir, const char* name, FileHandle& file);

// "Without sharing": an exclusive advisory lock taken without waiting, so two runs of this
// program never read what the other writes. EWOULDBLOCK when another holder has the file.
int openReadExclusive(const std::string& path, FileHandle& file);
// For reading a file that others may read at the same time, but not write: a shared lock,
// refused (EWOULDBLOCK) while an exclusive holder has the file.
int openReadShared(const std::string& path, FileHandle& file);
// Creates the file or opens it for rewriting; it is cut to zero only once the lock is held.
int createWriteExclusive(const std::string& path, mode_t mode, FileHandle& file);
// Holds an exclusive advisory lock on the file for as long as file stays open, taken without
// waiting; creates the file (mode 0600) when missing. EWOULDBLOCK while another holder has it,
// EINVAL when something other than a regular file is in its place.
int lockFile(const std::string& path, FileHandle& file);

// Writes all bytes, resuming after short writes. 0 or errno.
int writeAll(int fd, const char* data, size_t size);

// Reads a whole file, but only a regular one and without waiting: a pipe or device in its
// place would stall the reader for ever. ENOENT when nothing is there (also when a parent is
// no folder), EISDIR for a folder, EINVAL for anything else that is no regular file.
int readRegularFile(const std::string& path, std::string& bytes);

std::string errorText(int error);

}  // namespace tandrel
