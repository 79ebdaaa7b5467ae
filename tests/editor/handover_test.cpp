/*
 * Checks how a saved job file is passed to a running program and how the editor picks and
 * remembers its job folder. The first three tests call handOverJobFile against a fake that keeps
 * the lines; the last writes settings files into a temporary folder and reads them back.
 */
#include <gtest/gtest.h>

#include "editor/editorsettings.h"
#include "editor/handover.h"
#include "support/settings.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using namespace test;

// The answer of send is fixed at construction, and a line is kept only when it is also reported as
// delivered.
class FakeProgram : public RunningProgram {
public:
    explicit FakeProgram(bool running) : running_(running) {}
    bool send(const std::string& line) override {
        if (running_) lines.push_back(line);
        return running_;
    }
    std::vector<std::string> lines;

private:
    bool running_;
};

TEST(HandOver, LoadsOrQueuesTheFileAsSofortSyncSays) {
    FakeProgram program(true);
    EXPECT_EQ(handOverJobFile(program, "/home/a/job eins.kvd", false), HandOver::Uebergeben);
    EXPECT_EQ(handOverJobFile(program, "/home/a/job.kvd", true), HandOver::Uebergeben);
    EXPECT_EQ(program.lines, (std::vector<std::string>{"uebernehmen /home/a/job eins.kvd",
                                                       "uebernehmen-sync /home/a/job.kvd"}));
}

TEST(HandOver, WithoutARunningProgramNothingIsSent) {
    FakeProgram program(false);
    EXPECT_EQ(handOverJobFile(program, "/a.kvd", true), HandOver::KeinProgramm);
}

// Sent as it is, this path would read as two lines, the second being the command "oeffnen /b.kvd";
// it is refused before send is called.
TEST(HandOver, APathWithALineBreakIsNotSent) {
    FakeProgram program(true);
    EXPECT_EQ(handOverJobFile(program, "/a\noeffnen /b.kvd", false), HandOver::Unzulaessig);
    EXPECT_TRUE(program.lines.empty());
}

TEST(EditorSettings, DefaultsAndTheLastFolderUsed) {
    TempDir dir;
    EditorSettings s = readEditorSettings(dir.path());
    EXPECT_EQ(s.SyncDirData, 0);
    EXPECT_TRUE(s.SofortSync);
    // Without a settings file the choice is 0 and the job folder is the data folder itself.
    EXPECT_EQ(defaultJobFolder(s, dir.path()), dir.path());

    writeFile(settingsPath(dir.path()),
              "[Data]\r\nSyncDirData=1\r\nSyncDir=/vorgaben/\r\n"
              "SofortSync=0\r\n");
    s = readEditorSettings(dir.path());
    EXPECT_FALSE(s.SofortSync);
    EXPECT_EQ(defaultJobFolder(s, dir.path()), "/vorgaben/");
    // Reports success although choice 1 leaves the folder as it was.
    ASSERT_TRUE(rememberJobFolder(dir.path(), "/zuletzt/"));
    EXPECT_EQ(readEditorSettings(dir.path()).SyncDir, "/vorgaben/");  // item 1 keeps its folder

    // A choice beyond 2 is the last one, as the settings dialog shows it.
    for (const char* choice : {"2", "7"}) {
        writeFile(settingsPath(dir.path()),
                  std::string("[Data]\r\nSyncDirData=") + choice + "\r\nSyncDir=/vorgaben/\r\n");
        ASSERT_TRUE(rememberJobFolder(dir.path(), "/zuletzt/"));
        // Read afresh, the settings must give the remembered folder in place of /vorgaben/.
        s = readEditorSettings(dir.path());
        EXPECT_EQ(defaultJobFolder(s, dir.path()), "/zuletzt/") << choice;
    }
}

}  // namespace
}  // namespace tandrel
