/*
 * Packs a folder's entries into parallel arrays that share one index, and finds them by name
 * through a hash table with linear probing. list() empties everything, lets visitFolder feed add()
 * entry by entry, then builds the table in one go, even after an error, so that the entries
 * gathered so far can be looked up. Views from name() point into the shared name block and must
 * not be used after the next list().
 */
#include "support/folderlisting.h"

#include <functional>

namespace tandrel {
namespace {

size_t slotOf(std::string_view name, size_t mask) {
    return std::hash<std::string_view>{}(name)&mask;
}

}  // namespace

void FolderListing::Time::add(const timespec& t) {
    seconds.push_back(t.tv_sec);
    nanoseconds.push_back(static_cast<uint32_t>(t.tv_nsec));
}

timespec FolderListing::Time::at(size_t i) const {
    timespec t{};
    t.tv_sec = static_cast<time_t>(seconds[i]);
    t.tv_nsec = nanoseconds[i];
    return t;
}

int FolderListing::list(const std::string& folder, bool followLink) {
    clear();
    const int error = visitFolder(
        folder, followLink, [this](const char* name, const FileInfo& info) { add(name, info); });
    index();
    return error;
}

int FolderListing::list(FileHandle folder, const StopRequest& stop) {
    clear();
    const int error = visitFolder(
        std::move(folder), [this](const char* name, const FileInfo& info) { add(name, info); },
        stop);
    index();
    return error;
}

void FolderListing::clear() {
    *this = FolderListing();
}

void FolderListing::add(const char* name, const FileInfo& info) {
    // An offset, not a pointer, since names_ may move as it grows: after "a.txt" the next name
    // starts at 6.
    nameAt_.push_back(static_cast<uint32_t>(names_.size()));
    names_.append(name);
    names_.push_back('\0');
    size_.push_back(info.size);
    // A Folder (1) with mode 0755 is stored as 010755; the mask keeps the mode's file type bits
    // out of the top four.
    typeMode_.push_back(
        static_cast<uint16_t>((static_cast<unsigned>(info.type) << 12) | (info.mode & 07777)));
    statError_.push_back(info.statError);
    lastWrite_.add(info.lastWrite);
    lastAccess_.add(info.lastAccess);
    device_.push_back(info.device);
    inode_.push_back(info.inode);
    complete_ = complete_ && info.statError == 0;
}

// At most half full, so a look-up soon meets a free slot.
void FolderListing::index() {
    // A power of two, so that the mask can stand in for a modulo: 20 entries get 64 slots, and an
    // empty folder still gets 16 free ones.
    size_t capacity = 16;
    while (capacity < 2 * size()) capacity *= 2;
    slots_.assign(capacity, 0);
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < size(); ++i) {
        size_t slot = slotOf(name(i), mask);
        while (slots_[slot] != 0) slot = (slot + 1) & mask;
        slots_[slot] = static_cast<uint32_t>(i + 1);
    }
}

std::string_view FolderListing::name(size_t i) const {
    return std::string_view(names_.data() + nameAt_[i]);
}

size_t FolderListing::find(std::string_view wanted) const {
    // Before the first list() there are no slots, and the mask below would wrap around.
    if (slots_.empty()) return npos;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = slotOf(wanted, mask); slots_[slot] != 0; slot = (slot + 1) & mask)
        if (name(slots_[slot] - 1) == wanted) return slots_[slot] - 1;
    return npos;
}

void FolderListing::entry(size_t i, FileInfo& info) const {
    info.name.assign(name(i));
    info.size = size_[i];
    info.type = type(i);
    info.mode = typeMode_[i] & 07777;
    info.lastWrite = lastWrite_.at(i);
    info.lastAccess = lastAccess_.at(i);
    info.creation = timespec{};
    info.statError = statError_[i];
    info.device = device_[i];
    info.inode = inode_[i];
}

}  // namespace tandrel
