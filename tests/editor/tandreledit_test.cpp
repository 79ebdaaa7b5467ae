/*
 * Checks how the editor reads its command line, first through parseEditorArguments alone and then
 * by starting the real program. The second part compares exit status and output: 0 and the usage
 * text for help, 2 and a message on the error stream when there is no display or an option is
 * unknown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/editorarguments.h"
#include "tests/fakes/programrun.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(EditorArguments, AFileHelpOrAnError) {
    struct Case {
        std::vector<std::string> arguments;
        bool help;
        std::string file;
        std::string error;
    };
    // Help does not discard a file name, a lone "-" counts as a file name, and "nil" gives no
    // file. With two names the first is kept beside the error.
    const Case cases[] = {
        {{}, false, "", ""},
        {{"/a/job.kvd"}, false, "/a/job.kvd", ""},
        {{"--help"}, true, "", ""},
        {{"job.kvd", "-h"}, true, "job.kvd", ""},
        {{"-"}, false, "-", ""},
        {{"nil"}, false, "", ""},
        {{"--neu"}, false, "", "TandrelEdit: unbekannte Option --neu"},
        {{"a.kvd", "b.kvd"}, false, "a.kvd", "TandrelEdit: nur eine Vorgangsdatei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const EditorArguments parsed = parseEditorArguments(c.arguments);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.file, c.file);
        EXPECT_EQ(parsed.error, c.error);
    }
}

// The program itself, started as a user would start it from a shell without a desktop.
TEST(TandrelEdit, AnswersHelpAndEndsCleanlyWithoutADisplay) {
    test::TempDir dir;
    const std::vector<std::string> home = {"TANDREL_HOME=" + dir.path()};

    const test::ProgramResult help = test::runProgram(TANDREL_EDITOR, {"--help"}, home, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, StartsWith("Aufruf: TandrelEdit [VORGANGSDATEI]\n"));
    EXPECT_EQ(help.err, "");

    const test::ProgramResult headless =
        test::runProgram(TANDREL_EDITOR, {dir / "job.kvd"}, home, dir.path());
    EXPECT_EQ(headless.status, 2);
    EXPECT_THAT(headless.err, HasSubstr("TandrelEdit: keine Anzeige"));
    EXPECT_EQ(headless.out, "");

    // The unknown option is reported here and not the missing display, so the arguments have to be
    // judged first.
    const test::ProgramResult wrong = test::runProgram(TANDREL_EDITOR, {"--neu"}, home, dir.path());
    EXPECT_EQ(wrong.status, 2);
    EXPECT_THAT(wrong.err, StartsWith("TandrelEdit: unbekannte Option --neu\n"));
}

}  // namespace
}  // namespace tandrel
