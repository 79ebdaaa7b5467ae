/*
 * Checks how IniFile reads odd values and broken files and what bytes its writers leave on disk.
 * Most tests put raw text into a temporary folder with writeFile, act on it through an IniFile,
 * and then compare readFile or a second IniFile, which show the stored file and not just one
 * object's view. A file that cannot be read shows in readError() and again in the IniResult of a
 * write. Bodies that need other rights or could hang hand back a small code, where 0 means passed.
 * The last tests let writers compete for one file and watch the folder for temporary names.
 */
#include "support/inifile.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Hex values fill 32 bits and decimal ones must fit a signed int: $ff is 15*16+15 = 255, $FFFFFFFF
// sets 32 bits and so reads as -1, while $100000000 needs a 33rd bit and gives the default.
// Decimal 2147483648 is one above INT32_MAX and gives the default too. A number followed by other
// text, such as 3x or 12.5, is not read up to the first bad character but rejected whole.
TEST(IniValues, IntegerRules) {
    const struct {
        const char* raw;
        int32_t expected;  // 77 is the default
    } cases[] = {
        {"12", 12},
        {"-12", -12},
        {" 12 ", 12},
        {"\"12\"", 12},
        {"'12'", 12},
        {"$10", 16},
        {"$ff", 255},
        {"0x3", 3},
        {"0X1F", 31},
        {"0x", 77},
        {"3x", 77},
        {"", 77},
        {"abc", 77},
        {"1 2", 77},
        {"2147483647", 2147483647},
        {"2147483648", 77},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"$100000000", 77},
        {"\"", 77},
        {"+5", 5},
        {"12.5", 77},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The raw text goes in directly after the equals sign, so blanks and quotes reach the
        // parser as they would from a user's file. The IniFile below is built after this write and
        // therefore sees the current case.
        writeFile(dir / "a.ini", std::string("[S]\r\nK=") + c.raw + "\r\n");
        EXPECT_EQ(IniFile(dir / "a.ini").readInteger("S", "K", 77), c.expected)
            << "'" << c.raw << "'";
    }
}

TEST(IniValues, StringAndBooleanRules) {
    TempDir dir;
    // LDat stands in two sections with different values, so a lookup that ignored the section
    // could return falsch. Its blanks lie outside the quotes and are dropped, while the blank in
    // "x y" lies inside and stays.
    writeFile(dir / "a.ini",
              "; a comment\n[Allgemein]\nLDat =  \"C:/x y/Main.log\"  \nLeer=\nQ='a'\nHalb=\"a\n"
              "B1=1\nB0=0\nB2=-7\nBx=ja\n[Andere]\nLDat=falsch\n");
    const IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.readString("allgemein", "ldat", "d"), "C:/x y/Main.log");
    // A key with nothing after the equals sign exists, so its string is empty and the default is
    // not used. The same empty text is no number, so readInteger on the next line falls back to 5.
    EXPECT_EQ(ini.readString("Allgemein", "Leer", "d"), "");
    EXPECT_EQ(ini.readInteger("Allgemein", "Leer", 5), 5);
    EXPECT_EQ(ini.readString("Allgemein", "Q", "d"), "a");
    // Quotes are removed only as a pair; a single opening quote remains part of the value.
    EXPECT_EQ(ini.readString("Allgemein", "Halb", "d"), "\"a");
    EXPECT_EQ(ini.readString("Allgemein", "Fehlt", "d"), "d");
    EXPECT_EQ(ini.readString("Fehlt", "LDat", "d"), "d");
    EXPECT_TRUE(ini.readBool("Allgemein", "B1", false));
    EXPECT_FALSE(ini.readBool("Allgemein", "B0", true));
    // A number other than zero counts as true, negative ones included.
    EXPECT_TRUE(ini.readBool("Allgemein", "B2", false));
    // "ja" is not a number, so the default comes back. Asking with both defaults shows that the
    // result follows the argument and is not a fixed answer.
    EXPECT_TRUE(ini.readBool("Allgemein", "Bx", true));
    EXPECT_FALSE(ini.readBool("Allgemein", "Bx", false));
}

// The limit counts characters, not bytes. The 1100 two-byte characters fill 2200 bytes; 1023 of
// them are kept, which makes 2046 bytes. A limit of 1023 bytes would end in the middle of the
// 512th character, because 1023 is odd.
TEST(IniValues, LongValuesStopAt1023CharactersWithoutCuttingOne) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 1100; ++i) text += "\xC3\xA4";  // "ä"
    writeFile(dir / "a.ini", "[S]\nA=" + std::string(5000, 'a') + "\nU=" + text + "\n");
    const IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.readString("S", "A", ""), std::string(1023, 'a'));
    EXPECT_EQ(ini.readString("S", "U", "").size(), 1023u * 2);
}

// Section names match without regard to case, so [s] is a second S and is hidden by the first. L
// stands only in that second section, which is why reading it gives the default 0 and not 4.
TEST(IniValues, FirstOfDuplicateSectionsAndKeysCounts) {
    TempDir dir;
    writeFile(dir / "a.ini", "[S]\nK=1\nK=2\n[s]\nK=3\nL=4\n");
    IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.readInteger("S", "K", 0), 1);
    EXPECT_EQ(ini.readInteger("S", "L", 0), 0);
    ASSERT_TRUE(ini.writeInteger("S", "K", 9));
    // The write changes the first K alone and keeps the hidden duplicates. It also turns each line
    // end of the file into CR LF, including those of lines it did not touch.
    EXPECT_EQ(readFile(dir / "a.ini"), "[S]\r\nK=9\r\nK=2\r\n[s]\r\nK=3\r\nL=4\r\n");
}

TEST(IniFiles, BrokenFilesGiveDefaults) {
    TempDir dir;
    // The explicit length keeps the null bytes; built from the plain literal, the string would be
    // empty because its first byte is a null.
    const std::string binary("\0\x01\xff[S\0]\nK\0=5\n\x7f\x80", 16);
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"empty", ""},
        {"binary", binary},
        {"hugeline", std::string(3'000'000, '[')},
        {"nosection", "K=5\n"},
        {"unclosed", "[S\nK=5\n"},
    };
    for (const auto& c : cases) {
        writeFile(dir / c.name, c.contents);
        const IniFile ini(dir / c.name);
        // Neither S/X nor T/K is present in these files. The two that do hold a K have it outside
        // a section or under S, so a default here means the parser did not attach it to the wrong
        // place.
        EXPECT_EQ(ini.readInteger("S", "X", 3), 3) << c.name;
        EXPECT_EQ(ini.readString("T", "K", "d"), "d") << c.name;
    }
    // A missing file and a folder behave like an empty file for readers: the default comes back.
    EXPECT_EQ(IniFile(dir / "missing").readInteger("S", "K", 4), 4);
    EXPECT_EQ(IniFile(dir.path()).readInteger("S", "K", 4), 4);  // a folder
    // An unclosed header still names its section.
    EXPECT_EQ(IniFile(dir / "unclosed").readInteger("S", "K", 0), 5);
}

// Covers the three places a write can land. An existing key is replaced where it stands, taking
// the caller's spelling (B=2 becomes b=zwei) while the header keeps its own. A new key goes after
// the last filled line of its section, so Neu lands before the blank line and not after it. A new
// section is added at the end.
TEST(IniWrites, KeepOtherLinesAndOrder) {
    TempDir dir;
    writeFile(dir / "a.ini", "; Kopf\n[Eins]\nA=1\n; mitten\nB=2\n\n[Zwei]\nC=3\n");
    IniFile ini(dir / "a.ini");
    ASSERT_TRUE(ini.writeString("eins", "b", "zwei"));
    ASSERT_TRUE(ini.writeString("Eins", "Neu", "x"));
    ASSERT_TRUE(ini.writeInteger("Drei", "D", -4));
    EXPECT_EQ(readFile(dir / "a.ini"),
              "; Kopf\r\n[Eins]\r\nA=1\r\n; mitten\r\nb=zwei\r\nNeu=x\r\n\r\n[Zwei]\r\nC=3\r\n"
              "[Drei]\r\nD=-4\r\n");
    // The object that wrote must see its own change; the next line checks the same for a fresh
    // object that has to read it from disk.
    EXPECT_EQ(ini.readString("Eins", "Neu", ""), "x");
    EXPECT_EQ(IniFile(dir / "a.ini").readInteger("Drei", "D", 0), -4);
}

TEST(IniWrites, CreateTheFileAndEraseSections) {
    TempDir dir;
    IniFile ini(dir / "neu.ini");
    ASSERT_TRUE(ini.writeBool("Start", "Anzahl", true));
    ASSERT_TRUE(ini.writeString("Andere", "X", "1"));
    // Start is no longer the last section here, so Y has to be inserted before [Andere].
    ASSERT_TRUE(ini.writeString("Start", "Y", "2"));
    // readFile runs first, as an argument, so the old contents are in memory before writeFile
    // replaces them. The result has two Start sections in different case, and erasing must remove
    // both.
    writeFile(dir / "neu.ini", readFile(dir / "neu.ini") + "[start]\nAlt=3\n");
    ASSERT_TRUE(ini.eraseSection("Start"));
    EXPECT_EQ(readFile(dir / "neu.ini"), "[Andere]\r\nX=1\r\n");
    // Erasing a section that does not exist is a success and changes nothing.
    ASSERT_TRUE(ini.eraseSection("Fehlt"));
    EXPECT_EQ(readFile(dir / "neu.ini"), "[Andere]\r\nX=1\r\n");
}

TEST(IniWrites, LineBreaksInAValueAreRefused) {
    TempDir dir;
    writeFile(dir / "a.ini", "[Start]\nAnzahl=1\n");
    IniFile ini(dir / "a.ini");
    // Written as it stands, this value would come back as three lines: a second [Start] header and
    // an Anzahl=99 of its own would be read as settings.
    const IniResult r = ini.writeString("Start", "Vorgang 1 Datei", "/a\n[Start]\nAnzahl=99");
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find(dir / "a.ini"), std::string::npos);
    // The line ends are still bare LF. A write that had gone through would have left CR LF, so
    // this also shows that the file was not rewritten.
    EXPECT_EQ(readFile(dir / "a.ini"), "[Start]\nAnzahl=1\n");
}

TEST(IniWrites, ReadOnlyFileIsRefusedAndUnchanged) {
    TempDir dir;
    writeFile(dir / "a.ini", "[S]\nK=1\n");
    // Replacing a file by renaming another over it needs write permission on the folder, not on
    // the file, so the file's own read-only mode has to be respected separately.
    chmod((dir / "a.ini").c_str(), 0444);
    IniFile ini(dir / "a.ini");
    const IniResult r = ini.writeInteger("S", "K", 2);
    EXPECT_FALSE(r);
    EXPECT_NE(r.message.find(dir / "a.ini"), std::string::npos);
    EXPECT_EQ(readFile(dir / "a.ini"), "[S]\nK=1\n");
    // A refused write must not stay behind in the object: it still gives 1, as the disk does, and
    // not 2.
    EXPECT_EQ(ini.readInteger("S", "K", 0), 1);
}

// The reverse of the previous case: the file may be written but its folder may not, so no
// temporary file can be created beside it. It runs as an unprivileged user because root is not
// held back by these mode bits. The codes 1 to 3 tell which check failed.
TEST(IniWrites, ReadOnlyFolderIsRefusedForAnUnprivilegedUser) {
    TempDir dir;
    std::filesystem::create_directory(dir / "ro");
    writeFile(dir / "ro/a.ini", "[S]\nK=1\n");
    chmod((dir / "ro/a.ini").c_str(), 0666);
    chmod((dir / "ro").c_str(), 0555);
    const std::string path = dir / "ro/a.ini";
    const int code = test::runAsNobody([&] {
        IniFile ini(path);
        const IniResult r = ini.writeInteger("S", "K", 2);
        if (r) return 1;
        if (r.message.find(path) == std::string::npos) return 2;
        return readFile(path) == "[S]\nK=1\n" ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    // One entry, the file itself, so the failed attempt left nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "ro"), {}), 1);
}

TEST(IniWrites, ReplaceKeepsPermissionsAndLeavesNoTemporaryFile) {
    TempDir dir;
    writeFile(dir / "a.ini", "[S]\nK=1\n");
    chmod((dir / "a.ini").c_str(), 0640);
    std::filesystem::create_symlink(dir / "a.ini", dir / "link.ini");
    // Writing through the link must replace the file it points to. Renaming a new file over the
    // path as given would turn the link into a regular file and leave a.ini with the old value.
    ASSERT_TRUE(IniFile(dir / "link.ini").writeInteger("S", "K", 2));
    struct stat st {};
    // lstat looks at the link itself; the stat further down is for the real file.
    ASSERT_EQ(lstat((dir / "link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat((dir / "a.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(dir / "a.ini"), "[S]\r\nK=2\r\n");
    // Two entries, the file and the link; a third would be a leftover temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// A lone CR counts as a line end. In the mixed case the comment ends with one, and if it did not
// count, [Data] would belong to the comment and both keys would have no section. Similarly, a byte
// order mark left in the text would spoil the first header. The default 1 differs from both stored
// values, so a missed line shows.
TEST(IniFiles, ByteOrderMarkAndEveryLineEndAreRead) {
    TempDir dir;
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"bom crlf", "\xEF\xBB\xBF[Data]\r\nLoeschen=3\r\nAnzSync=2\r\n"},
        {"cr only", "[Data]\rLoeschen=3\rAnzSync=2\r"},
        {"bom cr only", "\xEF\xBB\xBF[Data]\rLoeschen=3\rAnzSync=2"},
        {"mixed", "; x\r[Data]\nLoeschen=3\r\n\rAnzSync=2\n"},
    };
    for (const auto& c : cases) {
        writeFile(dir / "a.ini", c.contents);
        IniFile ini(dir / "a.ini");
        EXPECT_EQ(ini.readError(), "") << c.name;
        EXPECT_EQ(ini.readInteger("Data", "Loeschen", 1), 3) << c.name;
        EXPECT_EQ(ini.readInteger("Data", "AnzSync", 1), 2) << c.name;
        // A write keeps the other keys; the file is then plain UTF-8 with CR LF.
        ASSERT_TRUE(ini.writeInteger("Data", "AnzSync", 4)) << c.name;
        EXPECT_EQ(IniFile(dir / "a.ini").readInteger("Data", "Loeschen", 1), 3) << c.name;
        EXPECT_EQ(IniFile(dir / "a.ini").readInteger("Data", "AnzSync", 1), 4) << c.name;
    }
}

// Whether path still holds what unchanged says: the same text, or still no regular file.
bool untouched(const std::string& path, const std::string& text, bool regular) {
    // lstat does not follow links, so a link put in place of the file counts as a change, and so
    // does a path that is gone.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return regular ? S_ISREG(st.st_mode) && readFile(path) == text : !S_ISREG(st.st_mode);
}

TEST(IniFiles, AFileThatCannotBeReadSaysWhyAndRefusesEveryWrite) {
    TempDir dir;
    // The lengths are given because these texts contain null bytes, at which a plain literal would
    // end.
    const std::string utf16le("\xFF\xFE[\0D\0a\0t\0a\0]\0\r\0\n\0", 18);
    const std::string utf16be("\xFE\xFF\0[\0D\0a\0t\0a\0]", 14);
    // The digit 3 is written as \x33 because \0 followed by 3 would be read as one octal escape
    // and the null byte would be lost.
    const std::string bomless("[\0D\0a\0t\0a\0]\0\n\0L\0=\0\x33\0", 20);
    const struct {
        const char* name;
        std::string contents;  // empty: no regular file
        std::string reason;
    } cases[] = {
        {"utf16le", utf16le, "UTF-16"},          {"utf16be", utf16be, "UTF-16"},
        {"bomless", bomless, "Nullbytes"},       {"folder", "", "ist ein Ordner"},
        {"pipe", "", "keine gewöhnliche Datei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        if (std::string(c.name) == "folder")
            std::filesystem::create_directory(path);
        else if (std::string(c.name) == "pipe")
            ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        else
            writeFile(path, c.contents);
        // In a child with an alarm: a reader that waited on the pipe would never return.
        const int code = test::runInChild([&] {
            alarm(10);
            IniFile ini(path);
            if (ini.readError().find(path) == std::string::npos) return 1;
            if (ini.readError().find(c.reason) == std::string::npos) return 2;
            if (ini.readInteger("Data", "L", 7) != 7) return 3;
            // All three writes run while the list is built, before the first result is checked.
            // Each must fail with the path and the reason, also the one that would add a new
            // section.
            for (const IniResult& r : {ini.writeInteger("Data", "L", 1), ini.eraseSection("Data"),
                                       ini.writeString("Neu", "K", "v")}) {
                if (r || r.message.find(path) == std::string::npos ||
                    r.message.find(c.reason) == std::string::npos)
                    return 4;
            }
            return 0;
        });
        EXPECT_EQ(code, 0);
        // Checked from the parent after the child has ended. Empty contents mark the folder and
        // the pipe, which must still be what they were.
        EXPECT_TRUE(untouched(path, c.contents, !c.contents.empty()));
    }
    // A missing file is not an error, since the first write creates it.
    EXPECT_EQ(IniFile(dir / "fehlt.ini").readError(), "");
}

// A write starts from the contents it has read. If an unreadable file were taken for an empty one,
// the new file would hold only MaxP and Loeschen would be lost.
TEST(IniFiles, AFileWithoutReadPermissionIsNeverReplaced) {
    TempDir dir;
    const std::string path = dir / "Main.sda";
    writeFile(path, "[Data]\nLoeschen=3\n");
    test::giveToNobody(path);
    chmod(path.c_str(), 0200);  // its owner may write but not read it
    const int code = test::runAsNobody([&] {
        IniFile ini(path);
        if (ini.readError().find(path) == std::string::npos) return 1;
        const IniResult r = ini.writeInteger("Allgemein", "MaxP", 2);
        if (r || r.message.find(path) == std::string::npos) return 2;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFile(path), "[Data]\nLoeschen=3\n");
}

TEST(IniWrites, WritersOfOneFileOnTwoThreadsLoseNoUpdate) {
    TempDir dir;
    writeFile(dir / "Main.sda", "[Allgemein]\nLLev=3\n");
    constexpr int kWrites = 150;
    const auto writer = [&](const std::string& section, const std::string& path) {
        // Each round builds a new IniFile, so each write takes in the whole file, changes one key
        // and stores it again. If two rounds overlapped without a lock, the later one would put
        // back a text that lacks the other's key.
        for (int i = 0; i < kWrites; ++i)
            ASSERT_TRUE(IniFile(path).writeInteger(section, "K" + std::to_string(i), i));
    };
    // One thread through a link and a longer spelling of the path: still the same file.
    std::filesystem::create_symlink(dir / "Main.sda", dir / "link.sda");
    std::thread first(writer, "Allgemein", dir / "Main.sda");
    std::thread second(writer, "Data", dir / "./link.sda");
    first.join();
    second.join();
    // Opened after both joins, so it reads the final state. The default -1 below is not among the
    // written values 0 to 149, so a lost key cannot pass for a stored one.
    const IniFile ini(dir / "Main.sda");
    EXPECT_EQ(ini.readInteger("Allgemein", "LLev", 0), 3);
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(ini.readInteger("Allgemein", "K" + std::to_string(i), -1), i);
        EXPECT_EQ(ini.readInteger("Data", "K" + std::to_string(i), -1), i);
    }
}

// The desktop program and the command line write one job file or settings file at once.
TEST(IniWrites, WritersOfOneFileInTwoProcessesLoseNoUpdate) {
    TempDir dir;
    writeFile(dir / "Main.sda", "[Allgemein]\nLLev=3\n");
    constexpr int kWrites = 150;
    const auto writer = [&](const std::string& section) {
        // Failures are counted and returned, because a gtest failure recorded in the child would
        // stay in the child's memory.
        int failed = 0;
        for (int i = 0; i < kWrites; ++i)
            failed += !IniFile(dir / "Main.sda").writeInteger(section, "K" + std::to_string(i), i);
        return failed;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once without running destructors, so its copy of the TempDir is not
    // destroyed while the parent still works in the folder, and the rest of the test runs once.
    if (child == 0) _exit(writer("Kind") == 0 ? 0 : 1);
    EXPECT_EQ(writer("Eltern"), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const IniFile ini(dir / "Main.sda");
    EXPECT_EQ(ini.readInteger("Allgemein", "LLev", 0), 3);
    // Counting first gives one message with the number of lost updates where up to 300 checks
    // could fail.
    int lost = 0;
    for (int i = 0; i < kWrites; ++i) {
        lost += ini.readInteger("Kind", "K" + std::to_string(i), -1) != i;
        lost += ini.readInteger("Eltern", "K" + std::to_string(i), -1) != i;
    }
    EXPECT_EQ(lost, 0);
}

TEST(IniWrites, TemporaryFilesAreRecognisedByTheirName) {
    TempDir dir;
    writeFile(dir / "job.kvd", "[Allgemein]\nAnzahl=0\n");
    // Every name the write creates in the folder is watched for.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_FROM), 0);
    // One write replaces an existing file and the other makes a new one, so both ways are covered.
    ASSERT_TRUE(IniFile(dir / "job.kvd").writeInteger("Allgemein", "Anzahl", 1));
    ASSERT_TRUE(IniFile(dir / "neu.kvd").writeInteger("Allgemein", "Anzahl", 1));
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = read(watch, buffer, sizeof buffer);
    close(watch);
    ASSERT_GT(got, 0);
    std::vector<std::string> temporaries;
    for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Only creations are collected; the rename away from the same name arrives as a second
        // event and would count it twice. Had neu.kvd been created directly under its final name,
        // that name would be in the list and fail the test.
        if (event->len > 0 && (event->mask & IN_CREATE)) temporaries.emplace_back(event->name);
        // Events vary in length: a fixed header, then len bytes of name padded with nulls.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    ASSERT_EQ(temporaries.size(), 2u);
    for (const std::string& name : temporaries) EXPECT_TRUE(isIniTempName(name)) << name;
    // Near misses: names without the full prefix, one with nothing between prefix and ending, and
    // one where the prefix is not at the start.
    for (const char* name : {"job.kvd", ".job.kvd.tmp", ".~tandrel-0123456789abcdef.tmp",
                             ".~tandrelini-.tmp", "x.~tandrelini-a.tmp"})
        EXPECT_FALSE(isIniTempName(name)) << name;
}

}  // namespace
}  // namespace tandrel
