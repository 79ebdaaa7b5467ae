/*
 * Checks that FolderListing holds the same entries as listFolder, finds them by name, and can be
 * filled by a FolderLister in the background. The two comparisons of whole listings take their
 * expected values from a fresh listing of the same folder, not from constants. With the lister the
 * order is start, wait, then read: the listing handed to start may still be filling until wait
 * returns.
 */
#include "support/folderlisting.h"

#include <fcntl.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include "support/folderlister.h"

#include <cerrno>
#include <filesystem>

#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using test::TempDir;
using test::writeFile;

bool sameTime(const timespec& a, const timespec& b) {
    // Compares to the nanosecond, so a listing that rounds its times fails.
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST(FolderListing, KeepsWhatListFolderDescribesAndFindsEveryName) {
    TempDir dir;
    writeFile(dir / "datei.txt", "12345");
    std::filesystem::create_directory(dir / "ordner");
    std::filesystem::create_directory_symlink(dir / "ordner", dir / "link");
    const std::string odd = std::string("-n\nx \xff");
    writeFile(dir / odd, "");
    // utimensat takes the access time first, then the last write. The write time is one nanosecond
    // into the last second before 1980 UTC, so storing it in whole seconds or only from 1980 on
    // would lose it.
    const timespec old[2] = {{-86400 * 400 - 1, 999999999}, {315532799, 1}};
    utimensat(AT_FDCWD, (dir / odd).c_str(), old, AT_SYMLINK_NOFOLLOW);
    // Enough names that the index grows past its first size.
    for (int i = 0; i < 3000; ++i) writeFile(dir / ("f" + std::to_string(i)), std::to_string(i));

    std::vector<FileInfo> expected;
    ASSERT_EQ(listFolder(dir.path(), expected), 0);
    FolderListing listing;
    ASSERT_EQ(listing.list(dir.path()), 0);
    ASSERT_EQ(listing.size(), expected.size());
    EXPECT_TRUE(listing.complete());
    FileInfo got;
    for (const FileInfo& e : expected) {
        const size_t i = listing.find(e.name);
        ASSERT_NE(i, FolderListing::npos) << e.name;
        // got is reused from entry to entry, so entry() has to set each field; one left over from
        // the previous name could fail below.
        listing.entry(i, got);
        EXPECT_EQ(got.name, e.name);
        EXPECT_EQ(got.type, e.type) << e.name;
        EXPECT_EQ(got.size, e.size) << e.name;
        EXPECT_EQ(got.mode, e.mode) << e.name;
        EXPECT_TRUE(sameTime(got.lastWrite, e.lastWrite)) << e.name;
        EXPECT_TRUE(sameTime(got.lastAccess, e.lastAccess)) << e.name;
        EXPECT_EQ(got.inode, e.inode) << e.name;
        EXPECT_EQ(got.device, e.device) << e.name;
    }
    EXPECT_EQ(listing.find("fehlt"), FolderListing::npos);
    EXPECT_EQ(listing.find("Datei.txt"), FolderListing::npos);  // exact, case included
}

TEST(FolderListing, MissingFolderAndFolderThatWasEmptied) {
    TempDir dir;
    FolderListing listing;
    writeFile(dir / "a", "a");
    ASSERT_EQ(listing.list(dir.path()), 0);
    EXPECT_EQ(listing.size(), 1u);
    // A second listing replaces the first entirely.
    EXPECT_EQ(listing.list(dir / "fehlt"), ENOENT);
    // A failed listing ends empty and its index is cleared as well; otherwise find would return a
    // position that no longer exists.
    EXPECT_TRUE(listing.empty());
    EXPECT_EQ(listing.find("a"), FolderListing::npos);
}

// Names and sizes, in listing order.
std::vector<std::pair<std::string, int64_t>> contents(const FolderListing& listing) {
    std::vector<std::pair<std::string, int64_t>> result;
    FileInfo info;
    for (size_t i = 0; i < listing.size(); ++i) {
        listing.entry(i, info);
        result.emplace_back(info.name, info.size);
    }
    return result;
}

// The lister's listing, taken while the caller lists another folder, is the one the caller
// would have made, listing after listing on the same thread.
TEST(FolderLister, ListsAsTheCallerWouldWhileTheCallerListsAnother) {
    TempDir dir;
    std::filesystem::create_directory(dir / "voll");
    std::filesystem::create_directory(dir / "klein");
    for (int i = 0; i < 500; ++i) writeFile(dir / ("voll/f" + std::to_string(i)), "x");
    writeFile(dir / "klein/a", "12");
    std::filesystem::create_directory(dir / "leer");
    // voll comes first and last, so the last round shows that nothing of klein or leer lingers in
    // the lister.
    const std::string folders[] = {dir / "voll", dir / "klein", dir / "leer", dir / "voll"};
    FolderLister lister;
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        FolderListing background;
        FolderListing here;
        lister.start(FileHandle(open(folder.c_str(), O_RDONLY | O_DIRECTORY)), background);
        // Runs while the lister may still be at work, to bring out state shared between the two.
        here.list(dir / "voll");
        EXPECT_EQ(lister.wait(), 0);
        FolderListing expected;
        EXPECT_EQ(expected.list(folder), 0);
        // contents keeps the listing order, so the order has to agree too, not just the set of
        // names.
        EXPECT_EQ(contents(background), contents(expected));
    }
}

}  // namespace
}  // namespace tandrel
