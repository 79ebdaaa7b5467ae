#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

#include "tests/fakes/enginefixture.h"

namespace tandrel::test {

// Runs of one pair one after the other, as a user meets them: files the test makes count as
// untouched since each run, because the runs' clock stands years after them.
class SituationTest : public EngineFixture {
protected:
    SituationTest() { clock.set(lastRunAfterFiles()); }

    RunResult first(const RunParams& p) {
        RunParams q = p;
        q.letzte = 0;
        q.memory = RunParams::Memory::None;
        return run(q);
    }
    // The next run of the pair, a day later.
    RunResult next(const RunParams& p, const RunResult& previous) {
        clock.advanceSeconds(86400);
        return runAfter(p, previous);
    }
    // A run while another program writing path holds it, so that its copy fails.
    RunResult whileWritten(const std::string& path, const std::function<RunResult()>& run) {
        const int fd = open(path.c_str(), O_RDONLY);
        EXPECT_EQ(flock(fd, LOCK_EX), 0);
        RunResult result = run();
        close(fd);
        return result;
    }
    // A run after which nothing is left to do: both sides equal and nothing to do next. The
    // run that checked it, for the runs after it.
    RunResult expectConverged(const RunParams& p, const RunResult& previous) {
        EXPECT_EQ(tree(von()), tree(nach()));
        const RunResult again = next(p, previous);
        EXPECT_FALSE(again.Abbrecher);
        EXPECT_EQ(again.Ergebnis.kopiert + again.Ergebnis.geloescht + again.Ergebnis.offen +
                      again.Ergebnis.fehler + again.Ergebnis.verweigert,
                  0);
        return again;
    }
};

}  // namespace tandrel::test
