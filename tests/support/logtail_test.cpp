/*
 * Checks LogTail, which follows a growing log: the first readNew gives the file so far and later
 * calls give what was appended since. Only complete lines come out, and restarted says that the
 * bytes begin at the start of a file again. The object keeps its place between calls, so the order
 * of writes and reads matters in each test.
 */
#include "support/logtail.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using test::TempDir;
using test::writeFile;

void appendTo(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "ab");
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

class LogTailTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string log = dir / "Main.log";
};

TEST_F(LogTailTest, TheWholeFileFirstThenOnlyWhatWasAppended) {
    writeFile(log, "eins\r\nzwei\r\n");
    LogTail tail(log);
    LogTail::Read first = tail.readNew();
    EXPECT_EQ(first.error, 0);
    EXPECT_TRUE(first.restarted);
    EXPECT_EQ(first.bytes, "eins\r\nzwei\r\n");

    appendTo(log, "drei\r\n");
    const LogTail::Read next = tail.readNew();
    EXPECT_FALSE(next.restarted);
    EXPECT_EQ(next.bytes, "drei\r\n");
    // With nothing appended the result is empty and the last line is not repeated.
    EXPECT_EQ(tail.readNew().bytes, "");
}

// A writer in the middle of a line: the half line waits for its end.
TEST_F(LogTailTest, AHalfWrittenLineIsHeldBackUntilItsEnd) {
    // The first read gives only the six bytes of "eins" with its line end. "hal" is held back, "b"
    // alone does not complete it, and after the next line end "halb" comes out in one piece.
    writeFile(log, "eins\r\nhal");
    LogTail tail(log);
    EXPECT_EQ(tail.readNew().bytes, "eins\r\n");
    appendTo(log, "b");
    EXPECT_EQ(tail.readNew().bytes, "");
    appendTo(log, "\r\nvier\r\n");
    const LogTail::Read read = tail.readNew();
    EXPECT_FALSE(read.restarted);
    EXPECT_EQ(read.bytes, "halb\r\nvier\r\n");
}

TEST_F(LogTailTest, ARotatedReplacedOrShortenedLogIsReadAgainFromItsPath) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        std::string bytes;
    } cases[] = {
        {"rotated",
         [&](const std::string& path) {
             std::filesystem::rename(path, dir / "Main V1.log");
             writeFile(path, "neu\r\n");
         },
         "neu\r\n"},
        {"shortened", [](const std::string& path) { writeFile(path, "k\r\n"); }, "k\r\n"},
    };
    for (const auto& c : cases) {
        writeFile(log, "alt und lang\r\n");
        LogTail tail(log);
        // This read gives the tail a position to lose: 14 bytes. The shortened file has 3, so
        // continuing from 14 would find nothing; the rotated case puts a different file at the
        // path.
        tail.readNew();
        c.change(log);
        const LogTail::Read read = tail.readNew();
        EXPECT_EQ(read.error, 0) << c.what;
        // The caller learns from this flag that the bytes do not continue what it already has.
        EXPECT_TRUE(read.restarted) << c.what;
        EXPECT_EQ(read.bytes, c.bytes) << c.what;
    }
}

TEST_F(LogTailTest, WhatCannotBeReadGivesItsErrorAndNoLines) {
    std::filesystem::create_directory(dir / "Ordner");
    const struct {
        std::string path;
        int error;
    } cases[] = {{dir / "fehlt.log", ENOENT},
                 {dir / "Ordner", EISDIR},
                 {dir / "fehlt/Main.log", ENOENT},
                 {"/dev/null", EINVAL}};
    for (const auto& c : cases) {
        LogTail tail(c.path);
        const LogTail::Read read = tail.readNew();
        EXPECT_EQ(read.error, c.error) << c.path;
        EXPECT_TRUE(read.bytes.empty()) << c.path;
    }
}

TEST_F(LogTailTest, ALogDeletedAfterAReadGivesItsErrorThenComesBack) {
    writeFile(log, "alt\r\n");
    LogTail tail(log);
    tail.readNew();
    std::remove(log.c_str());
    // A failed read must not end the tail: the same object picks up the new file from its
    // beginning once the path exists again.
    EXPECT_EQ(tail.readNew().error, ENOENT);
    writeFile(log, "wieder\r\n");
    EXPECT_EQ(tail.readNew().bytes, "wieder\r\n");
}

}  // namespace
}  // namespace tandrel
