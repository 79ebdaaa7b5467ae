/*
 * Tests the file system layer on real files in a temporary folder. Its operations report failure
 * as an errno value and success as 0, except statPath, which tells existing, missing and unknown
 * apart. Cases that need a permission to be refused run as an unprivileged user, because root
 * passes such checks. The exclusive and shared open functions also lock: a FileHandle keeps its
 * lock until close, and a conflicting opener is refused at once.
 */
#include "support/fileio.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

const FileInfo* find(const std::vector<FileInfo>& entries, const std::string& name) {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const FileInfo& e) { return e.name == name; });
    // Points into entries, so the result is good only while the vector stays unchanged; nullptr
    // when the name is absent.
    return it == entries.end() ? nullptr : &*it;
}

TEST(ListFolder, DescribesEveryKindWithoutFollowingLinks) {
    TempDir dir;
    writeFile(dir / "datei.txt", "12345");
    chmod((dir / "datei.txt").c_str(), 0640);
    std::filesystem::create_directory(dir / "ordner");
    std::filesystem::create_directory_symlink(dir / "ordner", dir / "link");
    mkfifo((dir / "pipe").c_str(), 0600);
    // A name is bytes, not text: a leading dash, a line break and a byte that is not valid UTF-8
    // must come through unchanged.
    const std::string odd = std::string("-n\nx \xff");
    writeFile(dir / odd, "");
    // A sparse file of 3 GiB: its size needs 64 bits.
    {
        std::FILE* f = std::fopen((dir / "gross").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // ftruncate sets the length without writing data, so the file takes next to no disk space.
        ASSERT_EQ(ftruncate(fileno(f), int64_t{3} << 30), 0);
        std::fclose(f);
    }

    std::vector<FileInfo> entries;
    ASSERT_EQ(listFolder(dir.path(), entries), 0);
    // Six entries were made above, so "." and ".." are not reported.
    ASSERT_EQ(entries.size(), 6u);
    const struct {
        std::string name;
        EntryType type;
    } expected[] = {{"datei.txt", EntryType::File}, {"ordner", EntryType::Folder},
                    {"link", EntryType::Link},      {"pipe", EntryType::Other},
                    {odd, EntryType::File},         {"gross", EntryType::File}};
    for (const auto& e : expected) {
        const FileInfo* info = find(entries, e.name);
        ASSERT_NE(info, nullptr) << e.name;
        EXPECT_EQ(info->type, e.type) << e.name;
        EXPECT_EQ(info->statError, 0);
    }
    EXPECT_EQ(find(entries, "datei.txt")->size, 5);
    // Only the permission bits, without the file type bits that stat delivers in the same field.
    EXPECT_EQ(find(entries, "datei.txt")->mode, 0640u);
    EXPECT_EQ(find(entries, "gross")->size, int64_t{3} << 30);
}

TEST(ListFolder, LastAccessIsTheLaterOfAccessAndChange) {
    TempDir dir;
    writeFile(dir / "alt", "x");
    // Times set far in the past: the change time (now) is the later one.
    test::setMtime(dir / "alt", 1000000000);
    std::vector<FileInfo> entries;
    ASSERT_EQ(listFolder(dir.path(), entries), 0);
    const FileInfo& info = entries.at(0);
    EXPECT_EQ(info.lastWrite.tv_sec, 1000000000);
    // Setting a file's times moves its change time to now, and such a call cannot set that one
    // back, so lastAccess ends up long after the 2001 write time.
    EXPECT_GT(info.lastAccess.tv_sec, 1000000000 + 86400);
}

TEST(ListFolder, MissingAndUnreadableFolders) {
    TempDir dir;
    std::vector<FileInfo> entries;
    EXPECT_EQ(listFolder(dir / "fehlt", entries), ENOENT);
    writeFile(dir / "datei", "");
    EXPECT_EQ(listFolder(dir / "datei", entries), ENOTDIR);
    std::filesystem::create_directory(dir / "zu");
    chmod((dir / "zu").c_str(), 0);
    const std::string path = dir / "zu";
    EXPECT_EQ(test::runAsNobody([&] {
                  std::vector<FileInfo> list;
                  return listFolder(path, list) == EACCES ? 0 : 1;
              }),
              0);
}

TEST(StatPath, ThreeOutcomes) {
    TempDir dir;
    writeFile(dir / "da", "1");
    std::filesystem::create_directory(dir / "geheim");
    writeFile(dir / "geheim/innen", "2");
    chmod((dir / "geheim").c_str(), 0700);
    FileInfo info;
    EXPECT_EQ(statPath(dir / "da", info), PathState::Exists);
    EXPECT_EQ(statPath(dir / "fehlt", info), PathState::Missing);
    // With a file in the middle of the path nothing can exist below it, so this counts as missing
    // too, not as unknown.
    EXPECT_EQ(statPath(dir / "da/unter", info), PathState::Missing);
    EXPECT_EQ(statPath("", info), PathState::Missing);
    // Mode 0700 keeps the unprivileged user from searching geheim, so that user cannot find out
    // whether innen exists.
    const std::string hidden = dir / "geheim/innen";
    // Permission denied is "cannot tell", never "missing".
    EXPECT_EQ(test::runAsNobody([&] {
                  FileInfo i;
                  int error = 0;
                  return statPath(hidden, i, &error) == PathState::Unknown && error == EACCES ? 0
                                                                                              : 1;
              }),
              0);
}

TEST(FileOperations, RenameNeverReplacesButReplaceDoes) {
    TempDir dir;
    writeFile(dir / "a", "A");
    writeFile(dir / "b", "B");
    // rename() alone would overwrite b silently. After the refusal both files are intact; for the
    // source, the replaceFile below shows it by moving its content.
    EXPECT_EQ(renameFile(dir / "a", dir / "b"), EEXIST);
    EXPECT_EQ(readFile(dir / "b"), "B");
    EXPECT_EQ(replaceFile(dir / "a", dir / "b"), 0);
    EXPECT_EQ(readFile(dir / "b"), "A");
    EXPECT_EQ(renameFile(dir / "b", dir / "c"), 0);
    EXPECT_EQ(deleteFile(dir / "c"), 0);
    EXPECT_EQ(deleteFile(dir / "c"), ENOENT);
}

TEST(FileOperations, FoldersPermissionsAndTimes) {
    TempDir dir;
    EXPECT_EQ(createFolder(dir / "neu"), 0);
    EXPECT_EQ(createFolder(dir / "neu"), EEXIST);
    // Parents are not created along the way.
    EXPECT_EQ(createFolder(dir / "fehlt/neu"), ENOENT);
    writeFile(dir / "neu/f", "");
    // The folder goes only once f is deleted, so a wrong path cannot take contents with it.
    EXPECT_EQ(removeEmptyFolder(dir / "neu"), ENOTEMPTY);
    EXPECT_EQ(setPermissions(dir / "neu/f", 0604), 0);
    mode_t mode = 0;
    EXPECT_EQ(getPermissions(dir / "neu/f", mode), 0);
    // 0604 is an unusual mode, so a result shaped by the umask or a default would show.
    EXPECT_EQ(mode, 0604u);
    EXPECT_EQ(setLastWriteTime(dir / "neu/f", timespec{1234567890, 0}), 0);
    FileInfo info;
    ASSERT_EQ(statPath(dir / "neu/f", info), PathState::Exists);
    EXPECT_EQ(info.lastWrite.tv_sec, 1234567890);
    EXPECT_EQ(deleteFile(dir / "neu/f"), 0);
    EXPECT_EQ(removeEmptyFolder(dir / "neu"), 0);
}

TEST(ExclusiveOpen, SecondHolderIsRefusedWithoutWaiting) {
    TempDir dir;
    writeFile(dir / "quelle", "Inhalt");
    FileHandle first;
    ASSERT_EQ(openReadExclusive(dir / "quelle", first), 0);
    FileHandle second;
    // Both handles are in one process, so the lock has to belong to the open file, not to the
    // process.
    EXPECT_EQ(openReadExclusive(dir / "quelle", second), EWOULDBLOCK);
    // A held destination is neither opened nor cut short.
    EXPECT_EQ(createWriteExclusive(dir / "quelle", 0644, second), EWOULDBLOCK);
    // The lock must be held before the file is emptied; opening with O_TRUNC would have cut it
    // already.
    EXPECT_EQ(readFile(dir / "quelle"), "Inhalt");
    first.close();
    ASSERT_EQ(createWriteExclusive(dir / "quelle", 0644, second), 0);
    EXPECT_EQ(readFile(dir / "quelle"), "");
    EXPECT_EQ(writeAll(second.fd(), "neu", 3), 0);
    second.close();
    EXPECT_EQ(readFile(dir / "quelle"), "neu");
    EXPECT_EQ(openReadExclusive(dir / "fehlt", first), ENOENT);
}

TEST(SharedOpen, ReadersShareAFileThatNoWriterHolds) {
    TempDir dir;
    writeFile(dir / "quelle", "Inhalt");
    FileHandle first;
    FileHandle second;
    ASSERT_EQ(openReadShared(dir / "quelle", first), 0);
    EXPECT_EQ(openReadShared(dir / "quelle", second), 0);
    // While read, nobody writes it or holds it alone.
    FileHandle writer;
    EXPECT_EQ(createWriteExclusive(dir / "quelle", 0644, writer), EWOULDBLOCK);
    EXPECT_EQ(openReadExclusive(dir / "quelle", writer), EWOULDBLOCK);
    // readFile gets through although the file is held: the locks stop only openers that ask for
    // one.
    EXPECT_EQ(readFile(dir / "quelle"), "Inhalt");
    first.close();
    second.close();
    // A file being written is not read.
    ASSERT_EQ(createWriteExclusive(dir / "quelle", 0644, writer), 0);
    EXPECT_EQ(openReadShared(dir / "quelle", first), EWOULDBLOCK);
    writer.close();
    EXPECT_EQ(openReadShared(dir / "quelle", first), 0);
    std::filesystem::create_symlink(dir / "quelle", dir / "link");
    EXPECT_EQ(openReadShared(dir / "link", second), ELOOP);
    EXPECT_EQ(openReadShared(dir / "fehlt", second), ENOENT);
}

TEST(ExclusiveOpen, LinksAreNotFollowed) {
    TempDir dir;
    writeFile(dir / "ziel", "Z");
    std::filesystem::create_symlink(dir / "ziel", dir / "link");
    FileHandle file;
    // A link as the last part of the path gives ELOOP before its target is emptied, so ziel keeps
    // its content even after the writing open.
    EXPECT_EQ(openReadExclusive(dir / "link", file), ELOOP);
    EXPECT_EQ(createWriteExclusive(dir / "link", 0644, file), ELOOP);
    EXPECT_EQ(readFile(dir / "ziel"), "Z");
}

}  // namespace
}  // namespace tandrel
