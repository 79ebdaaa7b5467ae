/*
 * Checks readLogSnapshot, which copies a whole log while it holds the shared guard InUse. The
 * helper sets the guard first, so the snapshot has to wait; the scripted wait then changes the log
 * and releases the guard, which puts the change between the call and the copy. The tests compare
 * the returned error and bytes with the state of the path after that change.
 */
#include "support/logsnapshot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "support/sharedflags.h"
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

// The guard is held by a "writer" while the snapshot waits for it; the writer's last act
// before it lets go is the given change of the log.
std::string snapshotWhileAWriterActs(const std::string& path, const std::function<void()>& act,
                                     int& error) {
    InUse = true;
    bool held = false;
    std::string bytes;
    error = readLogSnapshot(path, bytes, GuardWait::scripted([&] {
                                act();
                                // Without this release the guard would stay taken and the snapshot
                                // could not go on.
                                releaseGuard(InUse);
                            }),
                            [&] { held = InUse; });
    // held was copied from InUse inside the callback, so it shows that the guard was taken for the
    // copy; the next line shows that it was given back.
    EXPECT_TRUE(held);
    EXPECT_FALSE(InUse);
    return bytes;
}

TEST(LogSnapshot, TheWholeFileWithWhatWasAppendedUnderTheGuard) {
    TempDir dir;
    const std::string log = dir / "Main.log";
    writeFile(log, "eins\r\nzwei\r\n");
    int error = -1;
    const std::string bytes = snapshotWhileAWriterActs(
        log, [&] { appendTo(log, "drei\r\n"); }, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(bytes, "eins\r\nzwei\r\ndrei\r\n");
}

TEST(LogSnapshot, ALogRotatedMeanwhileIsReadAgainFromItsPath) {
    TempDir dir;
    const std::string log = dir / "Main.log";
    writeFile(log, "alt\r\n");
    int error = -1;
    const std::string bytes = snapshotWhileAWriterActs(
        log,
        [&] {
            // After the rename, a descriptor opened earlier would still give alt from Main V1.log.
            // The expected neu is found only by opening the path again.
            std::filesystem::rename(log, dir / "Main V1.log");
            writeFile(log, "neu\r\n");
        },
        error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(bytes, "neu\r\n");
}

TEST(LogSnapshot, ALogDeletedMeanwhileGivesItsError) {
    TempDir dir;
    const std::string log = dir / "Main.log";
    writeFile(log, "alt\r\n");
    int error = -1;
    snapshotWhileAWriterActs(
        log, [&] { std::remove(log.c_str()); }, error);
    EXPECT_EQ(error, ENOENT);
}

TEST(LogSnapshot, WhatCannotBeReadIsRefusedWithoutTakingTheGuard) {
    TempDir dir;
    std::filesystem::create_directory(dir / "Ordner");
    const struct {
        std::string path;
        int error;
    } cases[] = {{dir / "fehlt.log", ENOENT},
                 {dir / "Ordner", EISDIR},
                 {dir / "fehlt/Main.log", ENOENT},
                 {"/dev/null", EINVAL}};
    for (const auto& c : cases) {
        // The old text must be cleared even on failure, so that a caller cannot take it for the
        // log.
        std::string bytes = "vorher";
        bool taken = false;
        // The callback runs once the guard is taken; taken staying false shows that the refusal
        // came before that.
        EXPECT_EQ(readLogSnapshot(c.path, bytes, GuardWait{}, [&] { taken = true; }), c.error)
            << c.path;
        EXPECT_FALSE(taken) << c.path;
        EXPECT_TRUE(bytes.empty()) << c.path;
    }
}

}  // namespace
}  // namespace tandrel
