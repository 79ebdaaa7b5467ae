#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "support/fileio.h"
#include "support/stoprequest.h"

namespace tandrel {

// One folder's entries as listFolder describes them, kept compact for folders of a hundred
// thousand entries: the names in one block, everything else in arrays, and a hashed index by
// name. Creation times are not kept.
class FolderListing {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // Lists the folder anew: 0 or the errno that kept it from being read, as listFolder.
    int list(const std::string& folder, bool followLink = false);
    // The same for a folder already open, which the listing closes. A stop request ends the
    // listing with ECANCELED (visitFolder); the entries listed so far are kept.
    int list(FileHandle folder, const StopRequest& stop = {});
    size_t size() const { return nameAt_.size(); }
    bool empty() const { return nameAt_.empty(); }
    std::string_view name(size_t i) const;
    EntryType type(size_t i) const { return static_cast<EntryType>(typeMode_[i] >> 12); }
    int statError(size_t i) const { return statError_[i]; }
    // Entry i; info's name keeps its buffer, so one FileInfo serves a whole listing.
    void entry(size_t i, FileInfo& info) const;
    // The entry of that name (compared exactly), or npos.
    size_t find(std::string_view name) const;
    // False when some entry was listed but could not be described.
    bool complete() const { return complete_; }

private:
    struct Time {
        std::vector<int64_t> seconds;
        std::vector<uint32_t> nanoseconds;
        void add(const timespec& t);
        timespec at(size_t i) const;
    };
    void add(const char* name, const FileInfo& info);
    void clear();
    void index();

    std::string names_;  // each name ended by '\0'
    std::vector<uint32_t> nameAt_;
    std::vector<int64_t> size_;
    std::vector<uint16_t> typeMode_;  // type in the top 4 bits, permission bits below
    std::vector<int32_t> statError_;
    Time lastWrite_;
    Time lastAccess_;
    std::vector<uint64_t> device_;
    std::vector<uint64_t> inode_;
    std::vector<uint32_t> slots_;  // open addressing: entry + 1, 0 for a free slot
    bool complete_ = true;
};

}  // namespace tandrel
