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
    unsigned mode = 0;
    uint64_t hash = 0;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

constexpr time_t kFileTime = 1700000000;  // an even second: the engine keeps it exactly

// 10 x 20 folders of `perFolder` files of 4 KiB; contents and times fixed by the seed.
void makeTree(const std::string& root, int perFolder = 100, unsigned seed = 1);
// The relative paths of the files makeTree makes, in a fixed order.
std::vector<std::string> treeFiles(int perFolder = 100);
void writeFileAt(const std::string& path, const std::string& content, time_t mtime,
                 unsigned mode = 0644);
std::string randomContent(size_t size, unsigned seed);

Snapshot snapshot(const std::string& root);
// "" when equal, else the first difference.
std::string compare(const Snapshot& a, const Snapshot& b);

void removeTree(const std::string& root);
void copyTree(const std::string& from, const std::string& to);  // cp -a, outside any timing

}  // namespace bench
