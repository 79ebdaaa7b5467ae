/*
 * Checks which folders programPlaces() picks from the environment and the disk, and how
 * moveEarlierProgramFolder() carries an earlier single folder over to separate settings and state
 * folders. The tests point the deciding variables into a temporary folder through
 * PlacesEnvironment, call the program's functions, then compare the places and the files on disk.
 * The environment belongs to the whole process, so these tests must not run beside each other in
 * threads. An empty string from the move means no error, whether or not anything was moved.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "support/programfolder.h"
#include "support/programmove.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using namespace test;

namespace fs = std::filesystem;

// The variables that decide the places, as the test sets them; the process's own come back
// at the end.
class PlacesEnvironment {
public:
    // nullopt keeps a variable that was not set apart from one set to an empty string, so the
    // destructor can put back either. Unsetting them here keeps the caller's own session out of a
    // test that sets only a few.
    PlacesEnvironment() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
    }
    ~PlacesEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Starts from nothing at each call: a variable left out of values is unset, not kept from the
    // call before. A name outside kNames would be set but not put back at the end, so a new
    // variable must go into kNames too.
    void set(const std::map<std::string, std::string>& values) {
        for (const char* name : kNames) unsetenv(name);
        for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    static constexpr const char* kNames[] = {"TANDREL_HOME",   "HOME",          "XDG_CONFIG_HOME",
                                             "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
    std::map<std::string, std::optional<std::string>> saved_;
};

// Compares field by field, so a failure names the place that differs. The calls that pass a single
// folder string, such as earlier, rely on the conversion from a string to ProgramPlaces.
void expectPlaces(const ProgramPlaces& places, const ProgramPlaces& expected) {
    EXPECT_EQ(places.settings, expected.settings);
    EXPECT_EQ(places.state, expected.state);
    EXPECT_EQ(places.runtime, expected.runtime);
    EXPECT_EQ(places.jobs, expected.jobs);
    EXPECT_EQ(places.data, expected.data);
}

ProgramPlaces placesOf(const std::string& settings, const std::string& state,
                       const std::string& runtime, const std::string& jobs,
                       const std::string& data) {
    ProgramPlaces places;
    places.settings = settings;
    places.state = state;
    places.runtime = runtime;
    places.jobs = jobs;
    places.data = data;
    return places;
}

TEST(ProgramPlacesTest, TheFirstRuleThatHoldsNamesThePlaces) {
    TempDir dir;
    PlacesEnvironment environment;
    const std::string home = dir / "home";
    const std::map<std::string, std::string> xdg = {{"HOME", home},
                                                    {"XDG_CONFIG_HOME", dir / "konfig"},
                                                    {"XDG_STATE_HOME", dir / "zustand"},
                                                    {"XDG_DATA_HOME", dir / "daten"},
                                                    {"XDG_RUNTIME_DIR", dir / "laufzeit"}};
    // The XDG variables stay set beside TANDREL_HOME, so the first case shows that it goes before
    // them.
    std::map<std::string, std::string> withHome = xdg;
    withHome["TANDREL_HOME"] = dir / "eigen";
    std::map<std::string, std::string> relative = xdg;
    relative["XDG_STATE_HOME"] = "zustand";
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        std::string userDirs;  // $XDG_CONFIG_HOME/user-dirs.dirs; empty: none
        ProgramPlaces expected;
    };
    // The default for XDG_CONFIG_HOME. The cases with a user-dirs.dirs set only HOME, so this is
    // where the file has to lie to be found.
    const std::string config = home + "/.config/";
    // In user-dirs.dirs $HOME stands for the home, and Tandrel/ is added to the folder named:
    // "$HOME/Dokumente" gives home/Dokumente/Tandrel/. A missing file and "$HOME/" both give
    // home/Tandrel/.
    const Case cases[] = {
        {"TANDREL_HOME holds everything", withHome, "", dir / "eigen/"},
        {"the XDG variables", xdg, "",
         placesOf(dir / "konfig/tandrel/", dir / "zustand/tandrel/", dir / "laufzeit/tandrel/",
                  home + "/Tandrel/", dir / "daten/tandrel/")},
        {"no XDG variable: the defaults, the runtime folder in the state folder",
         {{"HOME", home}},
         "",
         placesOf(config + "tandrel/", home + "/.local/state/tandrel/",
                  home + "/.local/state/tandrel/", home + "/Tandrel/",
                  home + "/.local/share/tandrel/")},
        {"a relative XDG_STATE_HOME is not taken", relative, "",
         placesOf(dir / "konfig/tandrel/", home + "/.local/state/tandrel/",
                  dir / "laufzeit/tandrel/", home + "/Tandrel/", dir / "daten/tandrel/")},
        {"the documents folder below the home",
         {{"HOME", home}},
         "# von xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         placesOf(config + "tandrel/", home + "/.local/state/tandrel/",
                  home + "/.local/state/tandrel/", home + "/Dokumente/Tandrel/",
                  home + "/.local/share/tandrel/")},
        {"an absolute documents folder",
         {{"HOME", home}},
         "XDG_DOCUMENTS_DIR=\"/srv/akten\"\n",
         placesOf(config + "tandrel/", home + "/.local/state/tandrel/",
                  home + "/.local/state/tandrel/", "/srv/akten/Tandrel/",
                  home + "/.local/share/tandrel/")},
        {"documents switched off (the home itself)",
         {{"HOME", home}},
         "XDG_DOCUMENTS_DIR=\"$HOME/\"\n",
         placesOf(config + "tandrel/", home + "/.local/state/tandrel/",
                  home + "/.local/state/tandrel/", home + "/Tandrel/",
                  home + "/.local/share/tandrel/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the user-dirs.dirs of the case before, which would otherwise decide the jobs
        // folder of this one.
        fs::remove_all(home);
        if (!c.userDirs.empty()) {
            fs::create_directories(config);
            writeFile(config + "user-dirs.dirs", c.userDirs);
        }
        environment.set(c.variables);
        expectPlaces(programPlaces(), c.expected);
        EXPECT_FALSE(fs::exists(c.expected.settings));  // looking makes no folder
    }
}

// An earlier version's folder $XDG_DATA_HOME/tandrel with settings, memories, logs, a job
// file and a backup folder.
class ProgramMoveTest : public ::testing::Test {
protected:
    ProgramMoveTest() {
        environment.set({{"HOME", dir / "home"},
                         {"XDG_CONFIG_HOME", dir / "konfig"},
                         {"XDG_STATE_HOME", dir / "zustand"},
                         {"XDG_DATA_HOME", dir / "daten"},
                         {"XDG_RUNTIME_DIR", dir / "laufzeit"}});
        fs::create_directories(earlier + "Laeufe");
        fs::create_directories(earlier + "Loesch");
        // The earlier path stands in here twice because the move treats the two differently: LDat
        // is rewritten to follow the log, SyncDir is left as it is.
        writeFile(earlier + "Main.sda", "[Allgemein]\r\nLLev=1\r\nLDat=" + earlier +
                                            "tandrel.log\r\n[Data]\r\nSyncDir=" + earlier + "\r\n");
        writeFile(earlier + "Laeufe/0123.lauf", "Gedächtnis");
        writeFile(earlier + "tandrel.log", "neu");
        writeFile(earlier + "tandrel V1.log", "alt");
        writeFile(earlier + "Main.log", "vorher");
        writeFile(earlier + "Arbeit.kvd", "[Allgemein]\r\n");
        writeFile(earlier + "Loesch/weg.txt", "W");
    }
    // For use after a refused or failed move: memories and logs are in their old place with their
    // content, LDat still names the earlier log, and programPlaces() still answers with the
    // earlier folder.
    void expectEarlierFolderWhole() {
        EXPECT_EQ(readFile(earlier + "Laeufe/0123.lauf"), "Gedächtnis");
        EXPECT_EQ(readFile(earlier + "tandrel.log"), "neu");
        EXPECT_EQ(readFile(earlier + "tandrel V1.log"), "alt");
        EXPECT_EQ(readFile(earlier + "Main.log"), "vorher");
        EXPECT_NE(readFile(earlier + "Main.sda").find("LDat=" + earlier + "tandrel.log"),
                  std::string::npos);
        expectPlaces(programPlaces(), earlier);
    }

    // The order of the members matters: earlier, settings and state are built from dir, and at the
    // end the environment is put back before dir is destroyed.
    TempDir dir;
    PlacesEnvironment environment;
    const std::string earlier = dir / "daten/tandrel/";
    const std::string settings = dir / "konfig/tandrel/";
    const std::string state = dir / "zustand/tandrel/";
};

TEST_F(ProgramMoveTest, TheEarlierFolderIsMovedOnceKeepingMemoriesSettingsAndLogs) {
    expectPlaces(programPlaces(), earlier);  // in use until it is moved

    EXPECT_EQ(moveEarlierProgramFolder(), "");
    EXPECT_EQ(readFile(state + "Laeufe/0123.lauf"), "Gedächtnis");
    EXPECT_EQ(readFile(state + "tandrel.log"), "neu");
    EXPECT_EQ(readFile(state + "tandrel V1.log"), "alt");
    EXPECT_EQ(readFile(state + "Main.log"), "vorher");
    const std::string moved = readFile(settings + "Main.sda");
    EXPECT_NE(moved.find("LLev=1"), std::string::npos);
    EXPECT_NE(moved.find("LDat=" + state + "tandrel.log"), std::string::npos);  // follows it
    EXPECT_NE(moved.find("SyncDir=" + earlier), std::string::npos);
    EXPECT_EQ(readFile(earlier + "Arbeit.kvd"), "[Allgemein]\r\n");  // job files stay
    EXPECT_EQ(readFile(earlier + "Loesch/weg.txt"), "W");
    for (const char* gone : {"Main.sda", "Laeufe", "Main.log", "tandrel.log", "tandrel V1.log"})
        EXPECT_FALSE(fs::exists(earlier + gone)) << gone;
    expectPlaces(programPlaces(), xdgPlaces());
    // Names the state folder outright, since the line above only compares two answers of the
    // program with each other.
    EXPECT_EQ(programPlaces().state, state);

    // An earlier version started since writes a Main.sda of its own: the next start moves
    // nothing, the moved settings stay.
    writeFile(earlier + "Main.sda", "[Allgemein]\r\nLLev=0\r\n");
    EXPECT_EQ(moveEarlierProgramFolder(), "");
    EXPECT_EQ(readFile(earlier + "Main.sda"), "[Allgemein]\r\nLLev=0\r\n");
    EXPECT_EQ(readFile(settings + "Main.sda"), moved);
    EXPECT_EQ(programPlaces().settings, settings);
}

// Main.sda itself still moves, but LDat names a file without the .log ending. That file stays, so
// LDat has to go over unchanged; rewritten, it would name a file that is not there.
TEST_F(ProgramMoveTest, ALogThatIsNoLogFileStaysAndKeepsItsName) {
    writeFile(earlier + "Main.sda", "[Allgemein]\r\nLDat=" + earlier + "protokoll.txt\r\n");
    writeFile(earlier + "protokoll.txt", "Zeilen");
    EXPECT_EQ(moveEarlierProgramFolder(), "");
    EXPECT_EQ(readFile(earlier + "protokoll.txt"), "Zeilen");
    EXPECT_EQ(readFile(settings + "Main.sda"),
              "[Allgemein]\r\nLDat=" + earlier + "protokoll.txt\r\n");
}

// The first case fails late, so what already went over has to come back; the second fails at
// making the state folder, before memories and logs can go there. Both blockers are plain files on
// the path of a folder, which gives ENOTDIR, and its text ends the message.
TEST_F(ProgramMoveTest, AMoveThatFailsLeavesTheEarlierFolderInUseAndSaysWhy) {
    struct Case {
        const char* name;
        std::string blocker;  // a file where a folder of the move must go
        std::string message;
    };
    const std::string prefix = "Programmordner " + earlier + " bleibt in Gebrauch: ";
    const Case cases[] = {
        {"the settings folder is a file, after memories and logs went over", dir / "konfig/tandrel",
         prefix + earlier + "Main.sda kann nicht nach " + settings +
             "Main.sda verschoben werden: Not a directory"},
        {"the state folder cannot be made", dir / "zustand",
         prefix + state + " kann nicht angelegt werden: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the second case the first try may have left a folder under this name, and a file
        // cannot be written over a folder.
        fs::remove_all(c.blocker);
        fs::create_directories(fs::path(c.blocker).parent_path());
        writeFile(c.blocker, "im Weg");
        EXPECT_EQ(moveEarlierProgramFolder(), c.message);
        expectEarlierFolderWhole();
        EXPECT_FALSE(fs::exists(state + "Laeufe"));
        // Frees the way for the next case and for the move at the end, which must still work after
        // two failed tries.
        fs::remove(c.blocker);
    }

    // The next start, with the way free, moves it.
    EXPECT_EQ(moveEarlierProgramFolder(), "");
    EXPECT_EQ(readFile(state + "Laeufe/0123.lauf"), "Gedächtnis");
    EXPECT_EQ(programPlaces().settings, settings);
}

TEST_F(ProgramMoveTest, NothingMovesWhileAnEarlierProgramRunsOrAFolderIsChosen) {
    const int lock = open((earlier + "tandrel.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    // A flock lock belongs to the open file, not to the process, so this one can stand in for
    // another running program although the move is called from the same process.
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(moveEarlierProgramFolder(),
              "Programmordner " + earlier + " bleibt in Gebrauch: ein Tandrel läuft noch damit");
    expectEarlierFolderWhole();
    // Gives up the lock, so that below only TANDREL_HOME can be what keeps the folder in place.
    close(lock);

    // Set past PlacesEnvironment::set, which would unset the other variables. It is still put back
    // at the end, as the name is one of kNames.
    setenv("TANDREL_HOME", earlier.c_str(), 1);  // the user keeps everything there
    EXPECT_EQ(moveEarlierProgramFolder(), "");
    expectEarlierFolderWhole();
}

}  // namespace
}  // namespace tandrel
