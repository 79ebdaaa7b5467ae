/*
 * Gives log tests a writer on a temporary folder and reads its files back as lines. A test writes
 * settings, logs through `log`, then compares lines() or lastLines().
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/logwriter.h"
#include "tests/fakes/fakeclock.h"
#include "tests/fakes/scripteddialogs.h"
#include "tests/fakes/tempdir.h"

namespace tandrel::test {

// A program folder with its own Main.sda, a fake clock, scripted dialogs and a log writer.
class LogFixture : public ::testing::Test {
protected:
    void writeSettings(const std::string& allgemein) {
        writeFile(dir / "Main.sda", "[Allgemein]\n" + allgemein);
    }
    // Splits at CR LF only and marks an unfinished end: "a\r\nb" gives "a" and "b<no CR LF>". A
    // final CR LF adds no empty line.
    std::vector<std::string> lines(const std::string& name = "Main.log") const {
        std::vector<std::string> result;
        const std::string text = readFile(dir / name);
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                result.push_back(text.substr(start) + "<no CR LF>");
                break;
            }
            result.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return result;
    }

    // A count above the number of lines returns them all: 5 asked of 3 gives 3.
    std::vector<std::string> lastLines(size_t count, const std::string& name = "Main.log") const {
        const std::vector<std::string> all = lines(name);
        return {all.end() - static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end()};
    }

    TempDir dir;
    // Declared before `log`, which is built from clock and dialogs and must be destroyed before
    // them.
    FakeClock clock;
    ScriptedDialogs dialogs;
    LogWriter log{clock, dialogs, "Internetversion"};
};

}  // namespace tandrel::test
