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
        fs::create_directories(dir / folder);
        const std::string exe = dir / folder + "/tandrel";
        fs::copy_file(TANDREL_EXE, exe, fs::copy_options::overwrite_existing);
        if (mainSda) writeFile(dir / folder + "/Main.sda", "[Allgemein]\nLLev=0\n");
        return exe;
    }
    static int mode(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }

    TempDir dir;
};

TEST_F(ProgramFolderTest, TheFirstRuleThatHoldsNamesTheFolder) {
    struct Case {
        const char* name;
        const char* exeFolder;    // the program's copy lives here
        bool mainSda;             // with a Main.sda beside it
        std::string tandrelHome;  // empty: not set
        std::string dataHome;     // XDG_DATA_HOME; empty: not set
        std::string expected;
        bool created;  // made by the program, so with mode 0700
    };
    const Case cases[] = {
        {"TANDREL_HOME wins", "portabel", true, dir / "eigen", dir / "daten", dir / "eigen/", true},
        {"a Main.sda beside the program", "portabel", true, "", dir / "daten", dir / "portabel/",
         false},
        {"XDG_DATA_HOME", "bin", false, "", dir / "daten", dir / "daten/tandrel/", true},
        {"XDG_DATA_HOME unset", "bin", false, "", "", dir / "home/.local/share/tandrel/", true},
        {"a relative XDG_DATA_HOME is not taken", "bin", false, "", "daten",
         dir / "home/.local/share/tandrel/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = copyProgram(c.exeFolder, c.mainSda);
        std::vector<std::string> environment{"HOME=" + dir / "home"};
        if (!c.tandrelHome.empty()) environment.push_back("TANDREL_HOME=" + c.tandrelHome);
        if (!c.dataHome.empty()) environment.push_back("XDG_DATA_HOME=" + c.dataHome);

        const ProgramResult help = runProgram(exe, {"--help"}, environment, dir.path());
        EXPECT_EQ(help.status, 0);
        EXPECT_THAT(help.out, HasSubstr("jetzt " + c.expected + "\n"));

        const ProgramResult run =
            runProgram(exe, {"--run", dir / "job.kvd"}, environment, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(fs::is_directory(c.expected + "Laeufe"));
        if (c.created) {
            EXPECT_EQ(mode(c.expected), 0700);
        }
        fs::remove_all(c.expected);
        fs::remove_all(dir / "home");
    }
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
         "tandrel: Programmordner " + dir / "home/.local/share/tandrel/" +
             " kann nicht angelegt werden: Permission denied\n"},
        {"a portable copy on a folder nobody may write", "portabel", true,
         "tandrel: Programmordner " + dir / "portabel/" +
             " ist nicht beschreibbar: Permission denied\n"},
    };
    chmod(dir.path().c_str(), 0755);
    fs::create_directories(dir / "home");  // root's, so nobody cannot write below it
    giveToNobody(dir / "von");
    giveToNobody(dir / "nach");
    giveToNobody(dir / "job.kvd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = copyProgram(c.exeFolder, c.mainSda);
        fs::remove(dir / "nach/a.txt");
        const ProgramResult run =
            runProgram(exe, {"--run", dir / "job.kvd"}, {"HOME=" + dir / "home"}, dir.path(), true);
        EXPECT_EQ(run.status, 3);  // the run memory could not be written
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
        EXPECT_THAT(run.err.substr(c.message.size()), Not(HasSubstr("Programmordner")));
        EXPECT_EQ(readFile(dir / "nach/a.txt"), "A");
    }
}

}  // namespace
}  // namespace tandrel
