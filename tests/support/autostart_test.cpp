/*
 * Checks the autostart entry of the desktop session: where it lies, what it contains, how it is
 * switched on and off, and what is reported when it cannot be written. The fixture points the
 * environment variables that decide this into a temporary folder, so the user's own entry is not
 * touched. The functions under test return an empty string for success and a message otherwise.
 */
#include "support/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using namespace test;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

class AutostartTest : public ::testing::Test {
protected:
    // The search path holds only folders of the test, so a program installed on the machine
    // never answers for the one under test.
    AutostartTest() {
        // An existing but empty folder serves as PATH, so a lookup by bare name finds nothing
        // unless a test passes another search path.
        fs::create_directories(dir / "leer");
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "konfig").c_str(), 1);
        setenv("PATH", (dir / "leer").c_str(), 1);
    }
    ~AutostartTest() override {
        unsetenv("XDG_CONFIG_HOME");
        restore("HOME", oldHome_);
        restore("PATH", oldPath_);
    }
    // A file that may be run, standing in for the program.
    std::string program(const std::string& path) {
        // The content hardly matters. It is the execute permission that lets a search of the path
        // accept the file.
        writeFile(path, "#!/bin/sh\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    TempDir dir;

private:
    // Keeps "not set" apart from "set but empty", so that restore() can bring back either state.
    static std::optional<std::string> saved(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    // Member initialisers run before the constructor's body, so these read the old values before
    // setenv replaces them.
    std::optional<std::string> oldHome_ = saved("HOME");
    std::optional<std::string> oldPath_ = saved("PATH");
};

TEST_F(AutostartTest, TheEntryIsWrittenIntoAMissingFolderAndRemoved) {
    const std::string entry = dir / "konfig/autostart/tandrel.desktop";
    EXPECT_EQ(autostartEntryPath(), entry);
    EXPECT_FALSE(autostartEnabled());
    // The autostart folder is deliberately not created here; enableAutostart() has to make it.
    fs::create_directories(dir / "bin");
    const std::string exe = program(dir / "bin/tandrel");

    EXPECT_EQ(enableAutostart(exe), "");
    EXPECT_TRUE(autostartEnabled());
    const std::string text = readFile(entry);
    EXPECT_THAT(text, HasSubstr("[Desktop Entry]\nType=Application\nName=Tandrel\n"));
    EXPECT_THAT(text, HasSubstr("\nTryExec=" + exe + "\nExec=" + exe + " Boot\n"));
    // No file with the added ending may be left beside the finished entry.
    EXPECT_FALSE(fileExists(entry + ".neu"));
    // An extra check against the desktop entry format, made only where the validator is installed.
    if (access("/usr/bin/desktop-file-validate", X_OK) == 0) {
        EXPECT_EQ(std::system(("/usr/bin/desktop-file-validate '" + entry + "'").c_str()), 0);
    }

    EXPECT_EQ(enableAutostart(exe), "");  // again: the same entry, no error
    EXPECT_EQ(readFile(entry), text);
    EXPECT_EQ(disableAutostart(), "");
    EXPECT_FALSE(autostartEnabled());
    EXPECT_FALSE(fileExists(entry));
    EXPECT_EQ(disableAutostart(), "");  // an entry that is not there is fine
}

TEST_F(AutostartTest, WithoutXdgConfigHomeTheEntryLivesBelowTheHome) {
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(autostartEntryPath(), dir / "home/.config/autostart/tandrel.desktop");
    setenv("XDG_CONFIG_HOME", "relativ", 1);  // not absolute, so not taken
    EXPECT_EQ(autostartEntryPath(), dir / "home/.config/autostart/tandrel.desktop");
    EXPECT_EQ(enableAutostart(program(dir / "tandrel")), "");
    EXPECT_TRUE(fileExists(dir / "home/.config/autostart/tandrel.desktop"));
}

// The bare name is right only if the search path leads to this very file first. If another program
// of that name comes earlier, or none is found, the full path is used.
TEST_F(AutostartTest, TheCommandNamesTheProgramByItsPathUnlessThePathFindsIt) {
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "anderswo");
    fs::create_directories(dir / "mit Leer");
    const std::string exe = program(dir / "bin/tandrel");
    program(dir / "anderswo/tandrel");
    const std::string spaced = program(dir / "mit Leer/tandrel");
    const std::string empty = dir / "leer";
    struct Case {
        std::string executable;
        std::string searchPath;
        std::string command;
        std::string tryExec;
    };
    // Exec and TryExec are escaped differently. Exec doubles a percent sign, quotes a path with
    // special characters and puts a backslash before '$' or a backslash; the desktop file's own
    // string escaping then doubles each backslash. One backslash in the path thus becomes four in
    // Exec but two in TryExec, which gets only the string escaping.
    const Case cases[] = {
        {exe, empty + ":" + dir / "bin", "tandrel Boot", "tandrel"},
        {exe, dir / "anderswo:" + dir / "bin", exe + " Boot", exe},  // PATH finds another first
        {exe, empty, exe + " Boot", exe},
        {exe, "", exe + " Boot", exe},
        {spaced, empty, "\"" + spaced + "\" Boot", spaced},
        {"/opt/100%/tandrel", "", "/opt/100%%/tandrel Boot", "/opt/100%/tandrel"},
        {"/opt/a$b/tandrel", "", "\"/opt/a\\\\$b/tandrel\" Boot", "/opt/a$b/tandrel"},
        {"/opt/a\\b/tandrel", "", "\"/opt/a\\\\\\\\b/tandrel\" Boot", "/opt/a\\\\b/tandrel"},
        {"/opt/a\nb/tandrel", "", "\"/opt/a\\nb/tandrel\" Boot", "/opt/a\\nb/tandrel"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since all of them share the two checks below.
        SCOPED_TRACE(c.executable + " with PATH " + c.searchPath);
        EXPECT_EQ(autostartCommand(c.executable, c.searchPath), c.command);
        EXPECT_EQ(autostartTryExec(c.executable, c.searchPath), c.tryExec);
    }
}

TEST_F(AutostartTest, AFolderThatCannotBeWrittenIsReported) {
    fs::create_directories(dir / "konfig/autostart");
    // Lets other users into the test folder, so the entry can still be seen and it is the writing
    // and removing that fail.
    chmod(dir.path().c_str(), 0755);
    writeFile(dir / "konfig/autostart/tandrel.desktop", "[Desktop Entry]\n");
    const std::string entry = dir / "konfig/autostart/tandrel.desktop";
    // The result comes back as a number: 0 only if both messages name the entry and the reason,
    // and the entry still counts as enabled.
    const int status = runAsNobody([&] {
        const std::string written = enableAutostart("/usr/bin/tandrel");
        const std::string removed = disableAutostart();
        const bool saidWhy = written == "Autostart-Eintrag " + entry +
                                            " kann nicht geschrieben werden: Permission denied" &&
                             removed == "Autostart-Eintrag " + entry +
                                            " kann nicht entfernt werden: Permission denied";
        return saidWhy && autostartEnabled() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    // A failed attempt must leave the existing entry exactly as it was.
    EXPECT_EQ(readFile(entry), "[Desktop Entry]\n");
}

}  // namespace
}  // namespace tandrel
