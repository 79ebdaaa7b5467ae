/*
 * Builds reproducible file trees for the benchmarks and checks whether two trees are alike.
 * Contents and times are computed from a seed and a running index, so the same arguments give the
 * same tree again. The makers write files first and set folder times afterwards, because creating
 * an entry changes its folder's time. For a check, snapshot records a tree under relative paths
 * and compare names the first difference between two such records.
 */
#include "trees.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "spawn.h"

namespace bench {
namespace fs = std::filesystem;

std::string randomContent(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(size, '\0');
    // Each draw supplies four bytes, lowest first; the inner bound cuts the last one, so a size of
    // 6 takes two draws and uses two bytes of the second.
    for (size_t i = 0; i < size; i += 4) {
        const uint32_t v = random();
        for (size_t j = 0; j < 4 && i + j < size; ++j) s[i + j] = static_cast<char>(v >> (8 * j));
    }
    return s;
}

// Spreads the times so that neighbouring entries differ in both seconds and nanoseconds: index
// 1000 gives kFileTime + 3 s and 7,919,000 ns.
timespec treeTime(size_t i) {
    return {kFileTime + static_cast<time_t>(i % 997), static_cast<long>((i * 7919u) % 1000000000)};
}

void setTime(const std::string& path, const timespec& mtime) {
    const timespec times[2] = {mtime, mtime};
    // Sets access and modification time alike, and on a symbolic link itself, not on its target.
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void writeFileAt(const std::string& path, const std::string& content, const timespec& mtime,
                 unsigned mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) return;
    if (write(fd, content.data(), content.size()) < 0) {
    }
    const timespec times[2] = {mtime, mtime};
    // Must follow the write, which would set the modification time to now.
    futimens(fd, times);
    // The mode given to open is reduced by the umask; this sets it in full.
    fchmod(fd, mode);
    close(fd);
}

// The order is fixed, and makeTree relies on it to give each file its index. With 25 files per
// folder it yields 10 * 20 * 25 = 5000 paths.
std::vector<std::string> treeFiles(int perFolder) {
    std::vector<std::string> files;
    char name[64];
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 20; ++b)
            for (int f = 0; f < perFolder; ++f) {
                std::snprintf(name, sizeof name, "d%02d/e%02d/f%04d.dat", a, b, f);
                files.push_back(name);
            }
    return files;
}

void makeTree(const std::string& root, int perFolder, unsigned seed) {
    char name[64];
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 20; ++b) {
            std::snprintf(name, sizeof name, "/d%02d/e%02d", a, b);
            fs::create_directories(root + name);
        }
    unsigned i = 0;
    for (const std::string& rel : treeFiles(perFolder)) {
        // The factor keeps the content seeds of trees with different small seeds apart, as long as
        // a tree has fewer than 1,000,003 files.
        writeFileAt(root + "/" + rel, randomContent(4096, seed * 1000003u + i), treeTime(i));
        ++i;
    }
    // Folders last, when nothing is written into them any more.
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 20; ++b) {
            std::snprintf(name, sizeof name, "/d%02d/e%02d", a, b);
            // Folder indices run from 1000 to 1199 here and from 3000 to 3009 for the outer ones,
            // so no two folders share a time.
            setTime(root + name, treeTime(1000 + a * 20 + b));
        }
        std::snprintf(name, sizeof name, "/d%02d", a);
        setTime(root + name, treeTime(3000 + a));
    }
}

// Puts 100 inner folders into each outer one: file 12345 with 100 per folder becomes
// a0001/b0123/f0012345.dat. With perFolder 0 all files lie directly in the root.
std::string scaleTreeFile(int i, int perFolder) {
    char name[64];
    if (perFolder > 0)
        std::snprintf(name, sizeof name, "a%04d/b%04d/f%07d.dat", i / perFolder / 100,
                      i / perFolder, i);
    else
        std::snprintf(name, sizeof name, "f%07d.dat", i);
    return name;
}

void makeScaleTree(const std::string& root, int count, int perFolder) {
    fs::create_directories(root);
    // All files share one small content, since this tree is about the number of entries.
    const std::string content = randomContent(512, 5);
    std::vector<std::string> folders;
    for (int i = 0; i < count; ++i) {
        const std::string path = root + "/" + scaleTreeFile(i, perFolder);
        // The first file of each folder creates it, and every hundredth folder also brings a new
        // outer one, so each folder is listed just once.
        if (perFolder > 0 && i % perFolder == 0) {
            const fs::path folder = fs::path(path).parent_path();
            fs::create_directories(folder);
            folders.push_back(folder);
            if (i / perFolder % 100 == 0) folders.push_back(folder.parent_path());
        }
        writeFileAt(path, content, treeTime(i));
    }
    // Waits until all files exist, because a later inner folder would change the time of its outer
    // one again.
    for (size_t i = 0; i < folders.size(); ++i) setTime(folders[i], treeTime(7 + i * 13));
}

namespace {

// Mixes in byte after byte, so the order counts as well as the values. An empty file gives the
// start value.
uint64_t hashFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint64_t h = 1469598103934665603ULL;
    char buffer[65536];
    // The last block is usually short, which makes read fail although bytes arrived; gcount keeps
    // it. A 70,000-byte file comes as 65,536 and 4,464 bytes.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<unsigned char>(buffer[i]);
            h *= 1099511628211ULL;
        }
    }
    return h;
}

}  // namespace

// The root itself gets no entry, and a root that can't be opened gives an empty result. Whatever
// is not a folder is entered as 'f'.
Snapshot snapshot(const std::string& root, bool folderTimes) {
    Snapshot result;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (lstat(it->path().c_str(), &st) != 0) continue;
        Entry e;
        e.kind = S_ISDIR(st.st_mode) ? 'd' : 'f';
        e.mode = st.st_mode & 07777;
        // Without folderTimes, folders keep the default time on both sides and so can't differ in
        // it.
        if (e.kind == 'f' || folderTimes) {
            e.mtime = st.st_mtim.tv_sec;
            e.mtimeNs = st.st_mtim.tv_nsec;
        }
        if (e.kind == 'f') {
            e.size = st.st_size;
            e.hash = hashFile(it->path().string());
        }
        // Keys relative to the root let trees in different places be compared.
        result[it->path().lexically_relative(root).string()] = e;
    }
    return result;
}

// Works on its own copy, for comparisons in which fractions of a second should not count.
Snapshot wholeSeconds(Snapshot s) {
    for (auto& [path, entry] : s) entry.mtimeNs = 0;
    return s;
}

// Returns an empty string when both are alike, otherwise a text about the first difference met.
std::string compare(const Snapshot& a, const Snapshot& b) {
    for (const auto& [path, entry] : a) {
        const auto other = b.find(path);
        if (other == b.end()) return "only on one side: " + path;
        if (!(other->second == entry)) {
            std::ostringstream why;
            // std::oct stays in force for the rest of the stream, so the modes come last, after
            // the decimal sizes and times.
            why << "differs: " << path << " (size " << entry.size << "/" << other->second.size
                << ", time " << entry.mtime << "." << entry.mtimeNs << "/" << other->second.mtime
                << "." << other->second.mtimeNs << ", mode " << std::oct << entry.mode << "/"
                << other->second.mode << ")";
            return why.str();
        }
    }
    // Shared paths were compared above, so only extra ones in b are left to find.
    for (const auto& [path, entry] : b)
        if (!a.count(path)) return "only on the other side: " + path;
    return "";
}

void removeTree(const std::string& root) {
    // With an error code, remove_all reports failures there instead of throwing.
    std::error_code ec;
    fs::remove_all(root, ec);
}

void copyTree(const std::string& from, const std::string& to) {
    // If the target still existed, cp would put the copy inside it as a subfolder.
    removeTree(to);
    runProgram({"cp", "-a", from, to});
}

}  // namespace bench
