/*
 * Runs copies of the built program with chosen environments and checks which folders it takes for
 * its settings, its log and its run memories. The fixture prepares one source file, an empty
 * target and a job file in a temporary folder; a test then puts the program into a subfolder and
 * judges it by exit status, output and the files it leaves. Two tests depend on what an earlier
 * run left behind: the upgrade test needs its three runs in their order, and the table tests clear
 * up so that one case cannot help the next.
 */
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fakes/programrun.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

// Where the program keeps Main.sda, its log and the run memory, told by running the built
// program from different folders and with different environments.
class ProgramFolderTest : public ::testing::Test {
protected:
    ProgramFolderTest() {
        fs::create_directories(dir / "von");
        fs::create_directories(dir / "nach");
        writeFile(dir / "von/a.txt", "A");
        writeFile(dir / "job.kvd",
                  "[Allgemein]\nAnzahl=1\nVersion=2\n[Vorgang 1]\nHerkunft=" + dir / "von" +
                      "\nZiel=" + dir / "nach" + "\nUnterverzeichnisse=1\nArt=1\nDoppelt=1\n");
    }
    // A copy of the built program in the named subfolder, with a Main.sda beside it or not.
    std::string copyProgram(const std::string& folder, bool mainSda) {
        // Cases share folder names; create_directories accepts a folder that is already there.
        fs::create_directories(dir / folder);
        const std::string exe = dir / folder + "/tandrel";
        // Without overwrite_existing, copy_file would fail when a later case copies into the same
        // folder.
        fs::copy_file(TANDREL_EXE, exe, fs::copy_options::overwrite_existing);
        // With false, a Main.sda already in the folder is left there, so the cases without one use
        // a folder that never had one.
        if (mainSda) writeFile(dir / folder + "/Main.sda", "[Allgemein]\nLLev=0\n");
        return exe;
    }
    // Gives the permission bits without the file type. A path that stat cannot read gives -1,
    // which equals no mode, so a missing folder fails a comparison with 0700.
    static int mode(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }

    TempDir dir;
};

TEST_F(ProgramFolderTest, TheFirstRuleThatHoldsNamesThePlaces) {
    struct Case {
        const char* name;
        const char* exeFolder;  // the program's copy lives here
        bool mainSda;           // with a Main.sda beside it
        std::vector<std::string> variables;
        std::string settings;  // where Main.sda is read
        std::string state;     // where the log and the run memories go
        bool created;          // made by the program, so with mode 0700
    };
    // The slash at the end lets names be appended directly, and the expected folders keep theirs
    // as the help text prints them.
    const std::string home = dir / "home/";
    // The early cases also set what a later rule would use: the first has a Main.sda beside the
    // program and XDG_CONFIG_HOME as well, so it passes only if TANDREL_HOME outranks both.
    const Case cases[] = {
        {"TANDREL_HOME wins",
         "portabel",
         true,
         {"TANDREL_HOME=" + dir / "eigen", "XDG_CONFIG_HOME=" + dir / "konfig"},
         dir / "eigen/",
         dir / "eigen/",
         true},
        {"a Main.sda beside the program",
         "portabel",
         true,
         {"XDG_STATE_HOME=" + dir / "zustand"},
         dir / "portabel/",
         dir / "portabel/",
         false},
        {"the XDG variables",
         "bin",
         false,
         {"XDG_CONFIG_HOME=" + dir / "konfig", "XDG_STATE_HOME=" + dir / "zustand",
          "XDG_DATA_HOME=" + dir / "daten"},
         dir / "konfig/tandrel/",
         dir / "zustand/tandrel/",
         true},
        {"no XDG variable",
         "bin",
         false,
         {},
         home + ".config/tandrel/",
         home + ".local/state/tandrel/",
         true},
        {"a relative XDG_STATE_HOME is not taken",
         "bin",
         false,
         {"XDG_STATE_HOME=zustand"},
         home + ".config/tandrel/",
         home + ".local/state/tandrel/",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = copyProgram(c.exeFolder, c.mainSda);
        std::vector<std::string> environment = c.variables;
        // HOME lies in the temporary folder in every case, so the fallback places do too.
        environment.push_back("HOME=" + home);

        const ProgramResult help = runProgram(exe, {"--help"}, environment, dir.path());
        EXPECT_EQ(help.status, 0);
        // The line breaks at both ends pin the whole line; the next check ends in a space because
        // more text follows there.
        EXPECT_THAT(help.out, HasSubstr("\n  Einstellungen  " + c.settings + "Main.sda\n"));
        EXPECT_THAT(help.out, HasSubstr("\n  Laeufe         " + c.state + "Laeufe "));

        // The help only names the places; this run shows that they are the ones used.
        const ProgramResult run =
            runProgram(exe, {"--run", dir / "job.kvd"}, environment, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(fs::is_directory(c.state + "Laeufe"));
        // In the portable case copyProgram made the folder, so its mode says nothing about the
        // program.
        if (c.created) {
            EXPECT_EQ(mode(c.settings), 0700);
            EXPECT_EQ(mode(c.state), 0700);
        }
        // The next case must find none of these folders. Names may repeat or be missing, since
        // remove_all takes a missing path as nothing to do. In the portable case this removes the
        // program's copy too, and copyProgram makes it anew.
        for (const std::string& made : {c.settings, c.state, dir / "konfig", dir / "zustand"})
            fs::remove_all(made);
        fs::remove_all(home);
    }
}

// An upgrade from the single folder: the first start moves it, and the next run finds the
// memory of the last one; a memory lost instead makes the run say so and delete nothing.
TEST_F(ProgramFolderTest, AnUpgradeKeepsTheRunMemory) {
    const std::string home = dir / "home/";
    const std::string earlier = home + ".local/share/tandrel/";
    const std::string state = home + ".local/state/tandrel/";
    const std::string lost = "Gedächtnis des letzten Laufs";
    fs::create_directories(earlier);
    writeFile(earlier + "Main.sda", "[Allgemein]\r\nLLev=1\r\n");
    const std::string exe = copyProgram("bin", false);
    // TANDREL_HOME puts settings, log and memory together in the earlier folder, which builds the
    // state that an upgrade starts from.
    const ProgramResult before =
        runProgram(exe, {"--run", dir / "job.kvd"}, {"TANDREL_HOME=" + earlier}, dir.path());
    ASSERT_EQ(before.status, 0) << before.err;
    ASSERT_EQ(readFile(dir / "nach/a.txt"), "A");

    // With HOME alone the program has to find the earlier folder by itself.
    const ProgramResult after =
        runProgram(exe, {"--run", dir / "job.kvd"}, {"HOME=" + home}, dir.path());
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.err, "");
    EXPECT_THAT(readFile(home + ".config/tandrel/Main.sda"), HasSubstr("LLev=1"));
    EXPECT_TRUE(fs::is_directory(state + "Laeufe"));
    const std::string log = readFile(state + "Main.log");
    EXPECT_THAT(log, HasSubstr("Vergleich beendet"));  // the earlier log, moved and continued
    EXPECT_THAT(log, Not(HasSubstr(lost)));
    // Moved, not copied: nothing may stay behind in the earlier folder.
    for (const char* gone : {"Main.sda", "Main.log", "Laeufe"})
        EXPECT_FALSE(fs::exists(earlier + gone)) << gone;

    // The counter-check: with the memory gone the message must appear, which shows that its
    // absence above meant something.
    fs::remove_all(state + "Laeufe");
    const ProgramResult forgotten =
        runProgram(exe, {"--run", dir / "job.kvd"}, {"HOME=" + home}, dir.path());
    EXPECT_EQ(forgotten.status, 0) << forgotten.err;
    EXPECT_THAT(readFile(state + "Main.log"),
                HasSubstr(lost + " keines vorhanden, in diesem Lauf wird nichts gelöscht"));
}

TEST_F(ProgramFolderTest, AFolderThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
    struct Case {
        const char* name;
        const char* exeFolder;
        bool mainSda;
        std::string message;
    };
    const Case cases[] = {
        {"a home nobody may write", "bin", false,
         "tandrel: Programmordner " + dir / "home/.config/tandrel/" +
             " kann nicht angelegt werden: Permission denied\n"},
        {"a portable copy on a folder nobody may write", "portabel", true,
         "tandrel: Programmordner " + dir / "portabel/" +
             " ist nicht beschreibbar: Permission denied\n"},
    };
    // Other users may enter and read the temporary folder but not write to it.
    chmod(dir.path().c_str(), 0755);
    fs::create_directories(dir / "home");  // root's, so nobody cannot write below it
    // What the job itself touches belongs to nobody, so the program folder alone is what the run
    // cannot write.
    giveToNobody(dir / "von");
    giveToNobody(dir / "nach");
    giveToNobody(dir / "job.kvd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = copyProgram(c.exeFolder, c.mainSda);
        // A copy left by the case before would satisfy the last check without any work by this
        // run.
        fs::remove(dir / "nach/a.txt");
        // HOME has no slash at its end here, unlike in the first test; the expected path has a
        // single slash all the same. The last argument makes the program run as nobody.
        const ProgramResult run =
            runProgram(exe, {"--run", dir / "job.kvd"}, {"HOME=" + dir / "home"}, dir.path(), true);
        EXPECT_EQ(run.status, 3);  // the run memory could not be written
        // The message has to be the very first error output; the next check looks for a second one
        // in what follows.
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
        EXPECT_THAT(run.err.substr(c.message.size()), Not(HasSubstr("Programmordner")));
        EXPECT_EQ(readFile(dir / "nach/a.txt"), "A");
    }
}

}  // namespace
}  // namespace tandrel
