#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace bench {

// What a tree holds, per relative path: kind, size, last write, permission bits, contents.
struct Entry {
    char kind = 'f';  // 'f' file, 'd' folder
    int64_t size = 0;
    time_t mtime = 0;
    long mtimeNs = 0;
    unsigned mode = 0;
    uint64_t hash = 0;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

constexpr time_t kFileTime = 1700000000;

// The last-write time of the i-th file or folder of a tree: odd and even seconds, with
// nanoseconds, so that a copy that rounds or cuts its times shows in the checks.
timespec treeTime(size_t i);

// 10 x 20 folders of `perFolder` files of 4 KiB; contents and times fixed by the seed.
void makeTree(const std::string& root, int perFolder = 100, unsigned seed = 1);
// The relative paths of the files makeTree makes, in a fixed order.
std::vector<std::string> treeFiles(int perFolder = 100);
// count files of 512 bytes: perFolder to a folder, 100 folders to a folder above them, or all
// in root when perFolder is 0.
void makeScaleTree(const std::string& root, int count, int perFolder);
// The relative path of the i-th file makeScaleTree makes.
std::string scaleTreeFile(int i, int perFolder);
void writeFileAt(const std::string& path, const std::string& content, const timespec& mtime,
                 unsigned mode = 0644);
void setTime(const std::string& path, const timespec& mtime);
std::string randomContent(size_t size, unsigned seed);

// Folders' times are taken when folderTimes is set (after a run that writes into existing
// folders they are the moment of the run).
Snapshot snapshot(const std::string& root, bool folderTimes = true);
// The snapshot with every time cut to whole seconds, for tools that keep no more.
Snapshot wholeSeconds(Snapshot s);
// "" when equal, else the first difference.
std::string compare(const Snapshot& a, const Snapshot& b);

void removeTree(const std::string& root);
void copyTree(const std::string& from, const std::string& to);  // cp -a, outside any timing

}  // namespace bench
