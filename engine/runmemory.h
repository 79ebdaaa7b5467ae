#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/datetime.h"
#include "support/fileio.h"

namespace tandrel {

// A stable 64-bit hash of a path relative to the pair's roots ("/sub/name"); it is stored,
// so it must not change between builds.
uint64_t pathHash(std::string_view relative);

// What one file of the pair was on each side when a run left it in step: a hash of its kind,
// size, exact last-write time and inode (0: nothing on that side). A side whose file no
// longer hashes the same has changed since, whatever its clock says.
struct FileRecord {
    uint64_t path = 0;  // pathHash of the file below the roots
    uint64_t source = 0;
    uint64_t target = 0;
};

// The records of one folder, read when the walk enters it.
class FolderRecords {
public:
    void assign(std::vector<FileRecord> records);  // sorts them
    const FileRecord* find(uint64_t path) const;
    bool empty() const { return records_.empty(); }
    const std::vector<FileRecord>& all() const { return records_; }

private:
    std::vector<FileRecord> records_;
};

// What a pair remembers of its last completed run. The job file holds only the moment of
// that run; without knowing what each file was then, a later run could only guess from clocks
// which side changed and which file was deleted.
struct RunMemory {
    std::string key;       // job file, source, target and kind of the pair
    TDateTime letzte = 0;  // the last-run time the run gave the job file
    timespec start{};      // real time, to the nanosecond
    timespec end{};
    int64_t sourceFiles = 0;  // files the source held at that run
    int64_t targetFiles = 0;
    std::vector<uint64_t> written;  // paths the run wrote into either side (older memories)
    std::vector<uint64_t> failed;   // paths it could not carry over or judge
    std::vector<uint64_t> open;     // double changes it left open

    // A memory that records the files in step; older ones and those made by hand do not.
    bool recorded = false;
    uint64_t sourceFs = 0;  // the file system of each root (fileSystemId)
    uint64_t targetFs = 0;
    // Folders below a root that were mount points, with the file system mounted there.
    struct Mount {
        uint64_t folder = 0;
        uint64_t fs = 0;
    };
    std::vector<Mount> sourceMounts;
    std::vector<Mount> targetMounts;

    bool wrote(uint64_t hash) const;
    bool failedAt(uint64_t hash) const;
    bool leftOpen(uint64_t hash) const;
    // The file system mounted at that folder (pathHash) at the run; 0 for none.
    uint64_t mountedAt(bool source, uint64_t folder) const;
    // Whether the run walked that folder (pathHash of "/sub", "" for the roots) and left its
    // files in step; records gets them.
    bool walked(uint64_t folder) const;
    bool recordsOf(uint64_t folder, FolderRecords& records) const;
    // Sorts and deduplicates the sets, as saving and looking up expect.
    void seal();

    // Where each walked folder's records lie in the memory's file, read as the walk needs them.
    struct Folder {
        uint64_t hash = 0;
        uint64_t offset = 0;
    };
    std::vector<Folder> folders;
    const Folder* folderAt(uint64_t folder) const;
    std::shared_ptr<FileHandle> file;
    uint64_t recordsEnd = 0;
};

// The key of a pair: its memory never serves another pair.
std::string runMemoryKey(const std::string& jobFile, const std::string& source,
                         const std::string& target, int32_t art);
// The memory's file: "Laeufe/<hash of the key>.lauf" in the program folder.
std::string runMemoryFile(const std::string& programFolder, const std::string& key);
// The lock that one run of the pair holds at a time: "<memory file>.lock". The memory itself
// is replaced by a rename, so a lock on it would not outlast the first run that saves it.
std::string runLockFile(const std::string& memoryFile);

enum class MemoryLoad { Loaded, Missing, Unreadable, OtherPair };

// Reads the memory of the pair with this key; error is the errno of a read that failed. Only
// the folders' places are read; their records stay in the file until asked for.
MemoryLoad loadRunMemory(const std::string& path, const std::string& key, RunMemory& memory,
                         int& error);

// Writes a memory while the run walks: each folder's records as the walk leaves it, the rest
// at the end, all into a new file that replaces the old one only when complete. A run of a
// million files never holds their records at once.
class RunMemoryWriter {
public:
    RunMemoryWriter();
    ~RunMemoryWriter();
    RunMemoryWriter(const RunMemoryWriter&) = delete;
    RunMemoryWriter& operator=(const RunMemoryWriter&) = delete;

    // Creates the new file beside path (and its folder). 0 or errno.
    int open(const std::string& path);
    bool isOpen() const;
    void addFolder(uint64_t folder, std::vector<FileRecord>& records);
    // Writes the rest and puts the file in place. 0 or errno of the first failure.
    int finish(const RunMemory& memory);
    // Removes the unfinished file.
    void discard();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Replaces the memory atomically, creating its folder when needed. 0 or errno.
int saveRunMemory(const std::string& path, const RunMemory& memory);

// The identity of the file system a folder lies on, stable while that file system is mounted
// there; 0 when it cannot be told.
uint64_t fileSystemId(const std::string& folder);

}  // namespace tandrel
