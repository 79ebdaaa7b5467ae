/*
 * Runs the real engine over two temporary folders and hands the outcome to a test. start()
 * prepares the pair's memory, creates the run and hooks its end notification, which copies the
 * run's fields into the caller's RunResult. waitFor() then works off the main-thread queue until
 * that notification has set `ended`, and run() joins the two steps. The file helpers build the
 * folders beforehand and read them back as a map, while the log helpers pick the run's own lines
 * out of Main.log.
 */
#include "tests/fakes/enginefixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <thread>

#include "support/sharedflags.h"

namespace tandrel::test {

namespace fs = std::filesystem;

// The default write time kOld (2020) lies before both dates and kFuture (2031) after both, so
// whether a file was written since the last run doesn't depend on which of the two a test picks.
TDateTime EngineFixture::lastRunBeforeFiles() {
    return encodeDateTime(2024, 1, 1, 12, 0, 0);
}

TDateTime EngineFixture::lastRunAfterFiles() {
    return encodeDateTime(2030, 1, 1, 12, 0, 0);
}

EngineFixture::EngineFixture() {
    std::setlocale(LC_ALL, "C");
    writeFile(dir / "Main.sda", "[Allgemein]\nLLev=9\n");
    log.Reset(dir.path(), 1);
    folder(von());
    folder(nach());
}

EngineFixture::~EngineFixture() {
    // The hook may refer to locals of a test body that has already ended. It is cleared before the
    // members are destroyed, so a late look at the clock can't call it.
    clock.eachNow = nullptr;
}

RunParams EngineFixture::params() const {
    RunParams p;
    p.von = von();
    p.nach = nach();
    p.programFolder = dir.path();
    return p;
}

// Only the job path, both folders and art enter the key: params that differ in anything else, such
// as loeArt, share one memory.
std::string EngineFixture::memoryKey(const RunParams& p) const {
    return runMemoryKey(dir / "job.kvd", p.von, p.nach, p.art);
}

std::string EngineFixture::memoryFile(const RunParams& p) const {
    return runMemoryFile(dir.path(), memoryKey(p));
}

// Kept makes start() leave the memory file alone, so this run finds what the previous one wrote
// there.
RunResult EngineFixture::runAfter(RunParams p, const RunResult& previous) {
    p.letzte = previous.Ende;
    p.memory = RunParams::Memory::Kept;
    return run(p);
}

RunResult EngineFixture::run(const RunParams& p) {
    RunResult result;
    start(p, result);
    waitFor(result);
    return result;
}

// The notification holds `result` by reference, so the caller's object must stay alive until the
// run has ended.
Vergleiche* EngineFixture::start(const RunParams& p, RunResult& result) {
    const std::thread::id testThread = std::this_thread::get_id();
    std::error_code ignored;
    // A missing file is the usual case here, so the error is dropped.
    if (p.memory == RunParams::Memory::None) fs::remove(memoryFile(p), ignored);
    if (p.memory == RunParams::Memory::Matching) {
        RunMemory memory;
        memory.key = memoryKey(p);
        memory.letzte = p.letzte;
        // Written by the real clock, as every memory is, just before this run.
        clock_gettime(CLOCK_REALTIME, &memory.start);
        memory.end = memory.start;
        EXPECT_EQ(saveRunMemory(memoryFile(p), memory), 0);
    }
    Vergleiche* run =
        Vergleiche::Create(context, {p.von, p.nach, p.loeVerz, p.art, p.w2, p.loeArt, p.letzte,
                                     p.anz, p.anzArt, p.uv, false, p.programFolder});
    run->setMemory(memoryFile(p), memoryKey(p));
    // Set before Start, so that a clock hook on the run's own thread already finds the run.
    current = run;
    run->setOnTerminate([&result, this, testThread](Vergleiche& r) {
        current = nullptr;
        // Setting this first is harmless on the main thread: waitFor() looks at it only between
        // queue calls, when the fields below are filled too.
        result.ended = true;
        result.onMainThread = std::this_thread::get_id() == testThread;
        result.Abbrecher = r.Abbrecher;
        result.FileSumme = r.FileSumme;
        result.AktThread = r.AktThread();
        result.Doppelt = r.Doppelt();
        result.WarnungZeigen = r.WarnungZeigen();
        result.FehlerZeigen = r.FehlerZeigen();
        result.VonDir = r.VonDir();
        result.NachDir = r.NachDir();
        result.LVerz = r.LVerz();
        result.Ergebnis = r.Ergebnis;
        result.Ende = r.Ende;
    });
    std::string failure;
    EXPECT_TRUE(run->Start(failure)) << failure;
    return run;
}

void EngineFixture::waitFor(const RunResult& result) {
    EXPECT_TRUE(runMainThreadUntil([&] { return result.ended; })) << "the run did not end";
}

// The condition is tested first, so one that already holds returns true without running a queued
// call. The 60 second limit is checked only between calls; a call that blocks is not cut short.
bool EngineFixture::runMainThreadUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        mainThread.waitAndRun(std::chrono::milliseconds(20));
    }
    return true;
}

// The time is set last because writing the content would move it to the present again.
void EngineFixture::file(const std::string& path, const std::string& content, time_t mtime) const {
    fs::create_directories(fs::path(path).parent_path());
    writeFile(path, content);
    settle(path);
    setMtime(path, mtime);
}

void EngineFixture::folder(const std::string& path) const {
    fs::create_directories(path);
}

void EngineFixture::emptyFolders() const {
    for (const std::string& root : {von(), nach()}) {
        fs::remove_all(root);
        folder(root);
    }
}

// A folder "sub" holding "a.txt" gives two entries: "sub" with "<dir>" and "sub/a.txt" with its
// content. A root that can't be opened gives an empty map instead of an exception.
std::map<std::string, std::string> EngineFixture::tree(const std::string& root) const {
    std::map<std::string, std::string> result;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(root).string();
        // Asked before is_directory, which follows links and would report a link to a folder as
        // "<dir>".
        if (it->is_symlink(ec))
            result[rel] = "-> " + fs::read_symlink(it->path(), ec).string();
        else if (it->is_directory(ec))
            result[rel] = "<dir>";
        else
            result[rel] = readFile(it->path().string());
    }
    return result;
}

std::vector<std::string> EngineFixture::runLines() const {
    std::vector<std::string> result;
    for (const std::string& line : logTexts(dir / "Main.log"))
        if (line.find("Vergl[") != std::string::npos) result.push_back(line);
    return result;
}

// Level 3, AktThread 7 and text "x" give "(3)Vergl[7]: x".
std::string EngineFixture::lineOf(const RunResult& r, int level, const std::string& text) {
    return "(" + std::to_string(level) + ")Vergl[" + std::to_string(r.AktThread) + "]: " + text;
}

bool EngineFixture::logged(const std::string& line) const {
    return countLogged(line) > 0;
}

// Compares whole lines, so a fragment of a line counts as 0.
int EngineFixture::countLogged(const std::string& line) const {
    const std::vector<std::string> lines = runLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace tandrel::test
