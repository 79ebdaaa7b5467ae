#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "support/datetime.h"

namespace tandrel {

// A stable 64-bit hash of a path relative to the pair's roots ("/sub/name"); it is stored,
// so it must not change between builds.
uint64_t pathHash(std::string_view relative);

// What a pair remembers of its last completed run. The job file holds only the moment of
// that run; without knowing what the run left undone, a later run would take a file it failed
// to copy for one deleted on the other side.
struct RunMemory {
    std::string key;       // job file, source, target and kind of the pair
    TDateTime letzte = 0;  // the last-run time the run gave the job file
    timespec start{};      // real time, to the nanosecond
    timespec end{};
    int64_t sourceFiles = 0;  // files the source held at that run
    int64_t targetFiles = 0;
    std::vector<uint64_t> written;  // paths the run wrote into either side
    std::vector<uint64_t> failed;   // paths it could not carry over or judge
    std::vector<uint64_t> open;     // double changes it left open

    bool wrote(uint64_t hash) const;
    bool failedAt(uint64_t hash) const;
    bool leftOpen(uint64_t hash) const;
    // Sorts and deduplicates the three sets, as saving and looking up expect.
    void seal();
};

// The key of a pair: its memory never serves another pair.
std::string runMemoryKey(const std::string& jobFile, const std::string& source,
                         const std::string& target, int32_t art);
// The memory's file: "Laeufe/<hash of the key>.lauf" in the program folder.
std::string runMemoryFile(const std::string& programFolder, const std::string& key);

enum class MemoryLoad { Loaded, Missing, Unreadable, OtherPair };

// Reads the memory of the pair with this key; error is the errno of a read that failed.
MemoryLoad loadRunMemory(const std::string& path, const std::string& key, RunMemory& memory,
                         int& error);
// Replaces the memory atomically, creating its folder when needed. 0 or errno.
int saveRunMemory(const std::string& path, const RunMemory& memory);

}  // namespace tandrel
