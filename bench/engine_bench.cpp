// Side-by-side timing of the engine (the headless program) against cp, rsync and unison on
// the same generated folders. Every tool runs once per round, in a rotated order; the reset
// before each run is outside the timing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/filestate.h"
#include "engine/runmemory.h"
#include "load.h"
#include "spawn.h"
#include "support/datetime.h"
#include "support/filecopy.h"
#include "support/mounttable.h"
#include "trees.h"

namespace {

using bench::Measured;
namespace fs = std::filesystem;

// The name is also the key into the map that rounds() returns, so it must be unique within one
// list. The names handed to ratio() and printPeak() must match it to the letter, because
// operator[] would quietly add an empty entry for any other spelling.
struct Tool {
    std::string name;
    std::function<void()> reset;
    std::function<Measured()> run;
};

// One tool's results over a workload. seconds holds one entry per round in round order, so the
// same index in two tools means the same round, which ratio() relies on. peakKiB is the highest of
// the rounds, and failed stays set once one round has set it.
struct Figures {
    std::vector<double> seconds;
    long peakKiB = 0;
    bool failed = false;
};

// Larger than a real ratio gets, so it works as a mark: ratio() compares against it and prints the
// figures for information, without a verdict. It is still above 0, so scale() measures the copy
// when it is given as copyTarget.
constexpr double kNoTarget = 1e9;

// Whether the machine was busy before the workload being measured: then no ratio is given.
bool machineBusy = true;

// Takes its own copy, because sorting the caller's vector would destroy the round order that
// ratio() pairs by. An even count gives the mean of the two middle values: 3, 1, 2, 10 sorts to 1,
// 2, 3, 10 and gives 2.5. An empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Returns the figures by tool name and sets machineBusy as a side effect. ratio() and twoAtOnce()
// read that flag, so they must be called after the rounds() of their own workload and before the
// next one.
std::map<std::string, Figures> rounds(const std::vector<Tool>& tools, int count) {
    // Read before the first run, since the benchmark's own runs would otherwise count as load.
    const bench::Load load = bench::machineLoad();
    bench::printLoad(load);
    machineBusy = load.busy();
    std::map<std::string, Figures> figures;
    for (int round = 0; round < count; ++round) {
        for (size_t i = 0; i < tools.size(); ++i) {
            // Each round starts one tool further on: three tools run as 0 1 2, then 1 2 0, then 2
            // 0 1. So no tool keeps the place right after the same neighbour's start or at the end
            // of the round.
            const Tool& tool = tools[(i + round) % tools.size()];
            tool.reset();
            // Asks for what the reset wrote or deleted to go to disk now, so that its write-back
            // does not fall into the timed run.
            sync();
            const Measured m = tool.run();
            Figures& f = figures[tool.name];
            f.seconds.push_back(m.seconds);
            f.peakKiB = std::max(f.peakKiB, m.peakKiB);
            // Exit status 1 still counts as a usable run. Only a higher one marks the tool, and
            // then for the whole workload, while its time stays among the figures.
            f.failed = f.failed || m.status > 1;
        }
    }
    return figures;
}

// Needs at least one round per tool, because the smallest and largest times are read from the
// vector without a check for empty. main() raises the round count to at least 1, and scaleRounds()
// keeps it there.
void printFigures(const std::vector<Tool>& tools, std::map<std::string, Figures>& figures) {
    std::printf("  %-22s %9s %19s %12s\n", "tool", "median s", "min - max s", "peak RSS");
    for (const Tool& tool : tools) {
        const Figures& f = figures[tool.name];
        std::printf("  %-22s %9.3f %9.3f - %7.3f %9.1f MB%s\n", tool.name.c_str(),
                    median(f.seconds), *std::min_element(f.seconds.begin(), f.seconds.end()),
                    *std::max_element(f.seconds.begin(), f.seconds.end()), f.peakKiB / 1024.0,
                    f.failed ? "  (exit status > 1)" : "");
    }
}

// The engine's time over the peer's, per round, then the median of those ratios.
double ratio(std::map<std::string, Figures>& figures, const std::string& engine,
             const std::string& peer, double target, const char* what = "") {
    // Without a quiet machine the times say nothing about the tools, so only the target is
    // printed. The 0 returned here means "no ratio", not a very fast engine.
    if (machineBusy) {
        std::printf("  %s / %s: not given, the machine was busy", engine.c_str(), peer.c_str());
        if (target < kNoTarget) std::printf("  target <= %.2f%s", target, what);
        std::printf("\n");
        return 0;
    }
    const std::vector<double>& e = figures[engine].seconds;
    const std::vector<double>& p = figures[peer].seconds;
    std::vector<double> per;
    // Dividing within a round compares runs made close together, so a machine that slows down over
    // time affects both sides alike. Engine 1.0, 2.0, 1.1 against peer 1.0, 2.0, 1.0 gives 1.0,
    // 1.0, 1.1 and a median of 1.0.
    for (size_t i = 0; i < e.size() && i < p.size(); ++i) per.push_back(e[i] / p[i]);
    const double m = median(per);
    // The two best times may come from different rounds. This figure is printed beside the median
    // but does not decide the verdict, which uses m alone.
    const double best =
        *std::min_element(e.begin(), e.end()) / *std::min_element(p.begin(), p.end());
    std::printf("  %s / %s: median %.2f (rounds:", engine.c_str(), peer.c_str(), m);
    for (double r : per) std::printf(" %.2f", r);
    if (target >= kNoTarget)
        std::printf("; best times %.2f)  for information\n", best);
    else
        std::printf("; best times %.2f)  target <= %.2f%s  %s\n", best, target, what,
                    m <= target ? "met" : "MISSED");
    return m;
}

// Peak RSS of one tool against the 30 MB every run must stay under.
void printPeak(std::map<std::string, Figures>& figures, const std::string& tool) {
    // The peak is in KiB, so the limit is 30 * 1024 = 30720 of them, and exactly that much still
    // counts as met.
    const long kib = figures[tool].peakKiB;
    std::printf("  %s peak RSS %.1f MB, target <= 30 MB  %s\n", tool.c_str(), kib / 1024.0,
                kib <= 30 * 1024 ? "met" : "MISSED");
}

void printPerFile(const std::vector<Tool>& tools, std::map<std::string, Figures>& figures,
                  int files) {
    // Seconds divided by files, times a million: a median of 2 s for 100,000 files is 20 us per
    // file. files must not be 0.
    for (const Tool& tool : tools)
        std::printf("  %-22s %8.2f us per file (median)\n", tool.name.c_str(),
                    median(figures[tool.name].seconds) / files * 1e6);
}

// Inserts from the right, so positions further left stay valid: 1000000 has 7 digits, gets a comma
// at 4 (1000,000) and then at 1 (1,000,000). With three digits or fewer the loop does not run.
// Meant for numbers that are not negative, as a minus sign would be counted as a digit.
std::string thousands(int n) {
    std::string s = std::to_string(n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(i, ",");
    return s;
}

// An empty difference is the sign for success, so callers without a comparison pass "" for good
// and a text for bad, as memory() does. The result is only printed and does not reach the exit
// status.
void check(const char* what, const std::string& difference) {
    std::printf("  check %-40s %s\n", what, difference.empty() ? "identical" : difference.c_str());
}

// Runs the mount script: "smb" or "sshfs" mounts folder, "unmount" takes it away again.
bool mountTarget(const std::string& what, const std::string& folder) {
    return bench::runProgram({"/bin/bash", TANDREL_MOUNT_SCRIPT, what, folder}).status == 0;
}

// Holds the workloads and what they share: the program to measure, the root folder under which
// each workload builds its own trees, and the round count. Many tools capture this, so a list of
// tools must not outlive the Bench it came from.
class Bench {
public:
    Bench(std::string exe, std::string root, int roundCount)
        : exe_(std::move(exe)), root_(std::move(root)), rounds_(roundCount) {
        // Both homes must exist before engine() runs, since it writes the job file into them. They
        // differ only in the log level, which lets w1() measure what logging costs.
        home(root_ + "/home0", 0);
        home(root_ + "/home7", 7);
    }

    void w1();
    void mounts();
    void w2();
    void w3();
    void w4();
    void stopDuringCopy();
    void twoWayScale();
    void twoAtOnce();
    void memory();
    // files files, perFolder to a folder (0: all in one folder): a copy into an empty target
    // when copyTarget is given, then a no-change rescan of both sides.
    void scale(int files, int perFolder, double copyTarget, double rescanTarget);

private:
    // Every n-th file from the offset on, or none when n is 0.
    struct Every {
        size_t n = 0;
        size_t offset = 0;
        // n is tested first, which keeps the modulo from dividing by 0. {100, 50} hits 50, 150,
        // 250 and so on; the offset must be below n or nothing is hit.
        bool hits(size_t i) const { return n && i % n == offset; }
    };
    struct TwoWay {
        std::string heading;
        std::string folder;
        std::vector<std::string> files;  // relative, as make makes them
        std::function<void(const std::string&)> make;
        // The three selections must not share a file. twoWay() expects each change to reach the
        // other side and each deletion to hold, and a file picked twice would have no such clear
        // outcome.
        Every changedA, changedB, deletedA;
        size_t contentSize = 0;
        double target = 0;
        int rounds = 0;  // 0: the benchmark's rounds
    };
    void twoWay(const TwoWay& w);
    void measureScale(const std::string& heading, const std::vector<Tool>& tools, int files,
                      double target);
    // Large trees take long to reset and run, so they get three rounds at most: 5 becomes 3, while
    // 1 stays 1.
    int scaleRounds() const { return std::min(rounds_, 3); }
    // The engine's one-way run and rsync -a, each into an emptied target.
    std::vector<Tool> copyTools(const std::string& src, const std::string& dst) {
        // Captures the path by value, because the returned tools are used after this function's
        // parameters are gone. The folder is made again after removal, so each tool finds an
        // existing, empty target.
        const auto empty = [dst] {
            bench::removeTree(dst);
            fs::create_directories(dst);
        };
        return {{"engine", empty,
                 [this, src, dst] {
                     // The pair leaves out everything but the two folders and so takes the
                     // defaults of Pair. With letzte 0 engine() writes no memory of an earlier run
                     // beforehand.
                     return engine({{src, dst}}, root_ + "/home0");
                 }},
                {"rsync -a", empty, [src, dst] {
                     // The slash after the source makes rsync copy what is in the folder; without
                     // it, the folder itself would land inside dst.
                     return bench::runProgram({"rsync", "-a", src + "/", dst + "/"});
                 }}};
    }
    // The engine's two-way run and rsync -a on two equal sides; nothing to reset between runs.
    // The engine judges by the records its last run left, as a rescan always does.
    std::vector<Tool> rescanTools(const std::string& src, const std::string& dst) {
        // Taken once when the list is built, not before each run, so every round is given the same
        // last run. The list must therefore be built after both sides are complete.
        const time_t last = std::time(nullptr) + 4;  // after every file's last access
        const Pair pair{src, dst, 1, 5, last, true};
        // The records are written anew before each run, so each round starts from the same memory
        // whatever the previous run left in its place. As part of the reset, this stays outside
        // the timing.
        return {{"engine (two-way)", [this, pair] { recordPair(pair, root_ + "/home0"); },
                 [this, pair] { return engine({pair}, root_ + "/home0"); }},
                {"rsync -a", [] {},
                 [src, dst] {
                     return bench::runProgram({"rsync", "-a", src + "/", dst + "/"});
                 }}};
    }
    // Writes the settings the program finds through TANDREL_HOME, and removes a log so that
    // logging starts without an old file.
    static void home(const std::string& folder, int level) {
        fs::create_directories(folder);
        FILE* f = std::fopen((folder + "/Main.sda").c_str(), "w");
        std::fprintf(f, "[Allgemein]\nLLev=%d\n[Data]\nAnzSync=2\nLoeschen=1\n", level);
        std::fclose(f);
        std::remove((folder + "/Main.log").c_str());
    }
    // One pair of folders in a job. It is filled by position in several places, as in {a, b, 1, 5,
    // last, true}, so changing the order of the fields changes the meaning of those lists without
    // an error where the types still fit.
    struct Pair {
        std::string von, nach;
        int art = 2;
        int doppelt = 0;
        time_t letzte = 0;  // 0: never ran
        // The memory of the last run was recorded by recordPair (its records of each file),
        // not taken as a clean run without records.
        bool recorded = false;
    };
    // A last run as the job file keeps it: day number and seconds since midnight.
    struct Stored {
        int day = 0;
        int seconds = 0;
    };
    static Stored stored(time_t letzte) {
        if (!letzte) return {};
        const tandrel::TDateTime l = tandrel::fromUnixTime(letzte);
        // The whole part is the day and the fraction the time of day. Adding 0.2 before cutting
        // off absorbs rounding: noon is 0.5 * 86400 = 43200, and a fraction that comes out as
        // 43199.99999 would otherwise lose a second. The addition is too small to push a whole
        // second up to the next.
        return {static_cast<int>(l), static_cast<int>((l - static_cast<int>(l)) * 86400 + 0.2)};
    }
    // Writes the job file, then the memory where it is needed, then starts the program. Only
    // runProgram() measures, so the preparation does not count in the returned time.
    Measured engine(const std::vector<Pair>& pairs, const std::string& homeFolder) {
        // The name stays the same for every run in a home, because the path of the job file is
        // part of the key under which the memory is stored.
        const std::string job = homeFolder + "/bench.kvd";
        FILE* f = std::fopen(job.c_str(), "w");
        std::fprintf(f, "[Allgemein]\nAnzahl=%zu\nVersion=2\n", pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i) {
            const Pair& p = pairs[i];
            const Stored l = stored(p.letzte);
            std::fprintf(f,
                         "[Vorgang %zu]\nHerkunft=%s\nZiel=%s\nUnterverzeichnisse=1\nArt=%d\n"
                         "Doppelt=%d\nZaehlArt=1\nAufrufT=%d\nAufrufS=%d\n",
                         i + 1, p.von.c_str(), p.nach.c_str(), p.art, p.doppelt, l.day, l.seconds);
        }
        std::fclose(f);
        // Comes after the job file is closed, as cleanRun() resolves its path and realpath needs
        // an existing file. A recorded pair is left out: recordPair() has already written its
        // memory, and a plain one under the same key would replace the file records.
        for (const Pair& p : pairs)
            if (p.letzte && !p.recorded) remember(job, p, homeFolder);
        return bench::runProgram({exe_, "--run", job}, {"TANDREL_HOME=" + homeFolder});
    }
    // The memory a clean earlier run at p.letzte left, as the pair keeps it between runs.
    static tandrel::RunMemory cleanRun(const std::string& homeFolder, const Pair& p) {
        const std::string job = homeFolder + "/bench.kvd";
        char resolved[PATH_MAX];
        // The key is built from the path with links resolved. When realpath fails, for instance
        // because the file does not exist, the path is used as it stands.
        const std::string jobFile = realpath(job.c_str(), resolved) ? resolved : job;
        tandrel::RunMemory m;
        m.key = tandrel::runMemoryKey(jobFile, p.von, p.nach, p.art);
        const Stored l = stored(p.letzte);
        // Built from the rounded day and seconds and not from p.letzte, so that it agrees with the
        // AufrufT and AufrufS that engine() writes: day 45000 and 43200 seconds give 45000.5.
        m.letzte = l.day + l.seconds / 86400.0;
        // Taken now, as a run that just ended takes it: a run's own times never lie ahead.
        clock_gettime(CLOCK_REALTIME, &m.start);
        m.end = m.start;
        m.sourceFiles = m.targetFiles = 1;
        return m;
    }
    // Stores the memory under the file name made from its key, without records of single files.
    static void remember(const std::string&, const Pair& p, const std::string& homeFolder) {
        const tandrel::RunMemory m = cleanRun(homeFolder, p);
        tandrel::saveRunMemory(tandrel::runMemoryFile(homeFolder, m.key), m);
    }
    // The memory the run that left both sides as they are now wrote: every file recorded.
    static void recordPair(const Pair& p, const std::string& homeFolder) {
        tandrel::RunMemory m = cleanRun(homeFolder, p);
        m.recorded = true;
        m.sourceFs = tandrel::fileSystemId(p.von);
        m.targetFs = tandrel::fileSystemId(p.nach);
        // The order matters: open, then one addFolder() per folder from recordLevel(), then
        // finish() with the completed header, whose end time is known only after the walk.
        tandrel::RunMemoryWriter writer;
        // A result other than 0 means the file could not be opened. Nothing is recorded then and
        // the benchmark goes on.
        if (writer.open(tandrel::runMemoryFile(homeFolder, m.key)) != 0) return;
        // Whether file numbers last is asked once per side at its root and then handed down, so
        // the answer holds for all folders below it. The two sides can differ, as with a local
        // source and an SSHFS target.
        recordLevel(writer, p.von, p.nach, "", !tandrel::onUserSpaceFileSystem(p.von),
                    !tandrel::onUserSpaceFileSystem(p.nach));
        clock_gettime(CLOCK_REALTIME, &m.end);
        writer.finish(m);
    }
    // As the engine records: file numbers only where they last.
    static void recordLevel(tandrel::RunMemoryWriter& writer, const std::string& von,
                            const std::string& nach, const std::string& below, bool vonNumbers,
                            bool nachNumbers) {
        std::vector<tandrel::FileInfo> sources;
        std::vector<tandrel::FileInfo> targets;
        tandrel::listFolder(von + below, sources, below.empty());
        tandrel::listFolder(nach + below, targets, below.empty());
        // Indexed by name so that each source file finds its partner with one lookup, not by a
        // search through the whole target folder, which would be slow with 100,000 files in one
        // folder.
        std::unordered_map<std::string, uint64_t> targetStamps;
        for (const tandrel::FileInfo& t : targets)
            if (t.type != tandrel::EntryType::Folder)
                targetStamps[t.name] = tandrel::fileStamp(t, nachNumbers);
        std::vector<tandrel::FileRecord> records;
        for (const tandrel::FileInfo& e : sources) {
            const std::string path = below + "/" + e.name;
            // Goes down before this folder's own records are written, so subfolders reach the
            // writer first. Each level gathers its records in its own vector and hands them over
            // in one call, which keeps the folders from mixing.
            if (e.type == tandrel::EntryType::Folder) {
                recordLevel(writer, von, nach, path, vonNumbers, nachNumbers);
                continue;
            }
            // A file gets a record only when both sides have it, since a record ties the two
            // stamps together. A file on one side alone is passed over.
            const auto it = targetStamps.find(e.name);
            if (it != targetStamps.end())
                records.push_back(
                    {tandrel::pathHash(path), tandrel::fileStamp(e, vonNumbers), it->second});
        }
        // Paths are relative to the root with a leading slash: file x in folder /sub is hashed as
        // "/sub/x" and its folder as "/sub", while the root folder is the empty string. Both sides
        // share one hash because neither root is part of it.
        writer.addFolder(tandrel::pathHash(below), records);
    }
    std::string unisonHome(const std::string& name) const { return root_ + "/" + name; }
    // Runs without questions and keeps its archive in the given folder, not in the user's home.
    // The first run with an empty archive only learns the state of both sides; later runs judge
    // changes against it, so callers make that first run outside the timing.
    Measured unison(const std::string& a, const std::string& b, const std::string& archive) {
        return bench::runProgram({"unison", a, b, "-batch", "-times", "-silent",
                                  "-confirmbigdel=false", "-ignorearchives=false"},
                                 {"UNISON=" + archive});
    }

    const std::string exe_;
    const std::string root_;
    const int rounds_;
};

void Bench::w1() {
    const std::string src = root_ + "/w1/src", dst = root_ + "/w1/dst";
    bench::makeTree(src);
    std::vector<Tool> tools = copyTools(src, dst);
    // A copy and not a reference, because the push_back calls below may move the elements of tools
    // to new memory.
    const auto empty = tools[0].reset;
    tools.push_back({"engine (log level 7)", empty, [&] {
                         return engine({{src, dst}}, root_ + "/home7");
                     }});
    tools.push_back({"cp -a", empty, [&] {
                         // The "/." makes cp copy the contents into the existing target and not
                         // create a folder src inside it.
                         return bench::runProgram({"cp", "-a", src + "/.", dst});
                     }});
    std::printf("\nW1 initial copy: 20,000 files of 4 KiB in 200 folders, target empty\n");
    auto figures = rounds(tools, rounds_);
    printFigures(tools, figures);
    ratio(figures, "engine", "cp -a", 0.9);
    ratio(figures, "engine", "rsync -a", kNoTarget);
    // Compares the engine with itself: full logging may cost at most 30% more time.
    ratio(figures, "engine (log level 7)", "engine", 1.3);
    printPeak(figures, "engine");
    const bench::Snapshot expected = bench::snapshot(src);
    // After the rounds the target holds only the result of whichever tool ran last. So each tool
    // runs once more, untimed, and its own result is compared with the source.
    for (const Tool& tool : tools) {
        tool.reset();
        tool.run();
        check((tool.name + " result").c_str(), bench::compare(expected, bench::snapshot(dst)));
    }
}

// Copy and rescan onto an SMB share and an SSHFS folder, each mounted on loopback by the
// project's script, beside rsync -a onto the same mount.
void Bench::mounts() {
    const std::string src = root_ + "/mounts/src";
    bench::removeTree(root_ + "/mounts");
    bench::makeScaleTree(src, 2000, 100);
    for (const std::string kind : {"smb", "sshfs"}) {
        // The target is a folder inside the mount, so the reset can remove and create it again
        // without touching the mount point.
        const std::string mount = root_ + "/mounts/" + kind, dst = mount + "/ziel";
        // A machine without the needed server or rights skips this kind and goes on with the next.
        if (!mountTarget(kind, mount)) {
            std::printf("\n%s: cannot be mounted on this machine, not measured\n", kind.c_str());
            continue;
        }
        const std::vector<Tool> copy = copyTools(src, dst);
        std::printf("\nCopy onto %s: 2,000 files of 512 bytes in 20 folders, target empty\n",
                    kind.c_str());
        auto figures = rounds(copy, rounds_);
        printFigures(copy, figures);
        ratio(figures, "engine", "rsync -a", kNoTarget);
        // The rotation decides who copied last: with two tools and five rounds it is rsync. This
        // extra run makes the rescan start from the engine's own copy.
        copy[0].reset();
        copy[0].run();
        const std::vector<Tool> rescan = rescanTools(src, dst);
        std::printf("\nNo-change rescan of the same on %s, both sides equal\n", kind.c_str());
        figures = rounds(rescan, rounds_);
        printFigures(rescan, figures);
        ratio(figures, "engine (two-way)", "rsync -a", kNoTarget);
        // Must come before the tree is removed, or the removal would walk into a folder that is
        // still mounted.
        mountTarget("unmount", mount);
    }
    bench::removeTree(root_ + "/mounts");
}

void Bench::w2() {
    const std::string src = root_ + "/w2/src", dst = root_ + "/w2/dst";
    bench::makeTree(src);
    bench::makeTree(dst);
    const std::string archive = unisonHome("unison-w2");
    fs::create_directories(archive);
    unison(src, dst, archive);  // its archive, outside the timing
    // Built after unison's first run, which reads the files on both sides, so the last run's time
    // lies after those accesses too.
    std::vector<Tool> tools = rescanTools(src, dst);
    tools.push_back({"unison", [] {}, [&] { return unison(src, dst, archive); }});
    std::printf("\nW2 no-change rescan: both sides equal\n");
    auto figures = rounds(tools, rounds_);
    printFigures(tools, figures);
    ratio(figures, "engine (two-way)", "rsync -a", 0.9);
    ratio(figures, "engine (two-way)", "unison", kNoTarget);
    printPeak(figures, "engine (two-way)");
    // With equal sides no tool should have anything to do; this shows that none of the runs left
    // the two sides different.
    check("both sides afterwards", bench::compare(bench::snapshot(src), bench::snapshot(dst)));
}

void Bench::w3() {
    const std::string src = root_ + "/w3/src", dst = root_ + "/w3/dst";
    fs::create_directories(src);
    {
        FILE* f = std::fopen((src + "/gross.bin").c_str(), "w");
        for (unsigned block = 0; block < 1024; ++block) {
            // 1024 blocks of 1 MiB make 1 GiB, with only one block in memory at a time. The seed
            // changes with each block, so the blocks are not copies of one another, and it is the
            // same on each run of the benchmark.
            const std::string data = bench::randomContent(1 << 20, block + 77);
            std::fwrite(data.data(), 1, data.size(), f);
        }
        std::fclose(f);
        // Set after the file is closed, since writing out the last buffered data would change the
        // time again.
        bench::setTime(src + "/gross.bin", bench::treeTime(1));
    }
    const auto emptyAndCache = [src, dst] {
        bench::removeTree(dst);
        fs::create_directories(dst);
        // The old copy is removed and flushed before the source is read, so that this work is over
        // by the time the cache is filled. The data read is thrown away; only its place in the
        // page cache counts.
        sync();
        FILE* f = std::fopen((src + "/gross.bin").c_str(), "r");  // into the page cache
        // Static because 1 MiB is a lot to put on the stack.
        static char buffer[1 << 20];
        while (std::fread(buffer, 1, sizeof buffer, f) > 0) {
        }
        std::fclose(f);
    };
    std::vector<Tool> tools = {
        {"engine", emptyAndCache,
         [&] {
             return engine({{src, dst}}, root_ + "/home0");
         }},
        {"cp", emptyAndCache,
         [&] {
             return bench::runProgram({"cp", src + "/gross.bin", dst + "/gross.bin"});
         }},
        {"rsync -a --whole-file", emptyAndCache,
         [&] {
             return bench::runProgram({"rsync", "-a", "--whole-file", src + "/", dst + "/"});
         }},
    };
    std::printf(
        "\nW3 one file of 1 GiB, target empty; the source is read into the page cache "
        "before each run\n");
    auto figures = rounds(tools, rounds_);
    printFigures(tools, figures);
    ratio(figures, "engine", "cp", 1.05);
    ratio(figures, "engine", "rsync -a --whole-file", kNoTarget);
    // The last timed run may have been another tool's, so the engine copies once more for the
    // check.
    emptyAndCache();
    tools[0].run();
    const bench::Snapshot s = bench::snapshot(src), d = bench::snapshot(dst);
    check("engine copy (contents, time, rights)", bench::compare(s, d));
    // Frees 2 GiB at once, so the workloads that follow have the room.
    bench::removeTree(src);
    bench::removeTree(dst);
}

namespace {

// Copies the file as a run's copy does, asking stop as the run would; seconds from the start,
// and when the copy ended.
struct CopyEnd {
    double seconds = 0;
    // Kept beside the duration so that the caller can measure from a moment of its own, here the
    // time at which it asked for the stop.
    std::chrono::steady_clock::time_point at;
    // 0 after a whole copy; ECANCELED is what stopDuringCopy() takes as the sign that the stop was
    // obeyed.
    int error = 0;
};

CopyEnd copyAsking(const std::string& src, const std::string& dst,
                   const tandrel::StopRequest& stop) {
    CopyEnd end;
    const int from = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    struct stat st {};
    fstat(from, &st);
    int64_t offset = 0;
    // The clock runs only around copyBytes(), so opening and closing the files are not part of the
    // figure.
    const auto start = std::chrono::steady_clock::now();
    end.error = tandrel::copyBytes(from, to, offset, -1, st.st_size, false, stop);
    end.at = std::chrono::steady_clock::now();
    end.seconds = std::chrono::duration<double>(end.at - start).count();
    close(from);
    close(to);
    return end;
}

}  // namespace

// A copy of 1 GiB from the page cache: what asking for a stop each MiB costs a copy that runs
// to its end, and how long a copy takes to end once a stop is asked 100 ms into it.
void Bench::stopDuringCopy() {
    const std::string folder = root_ + "/stop";
    const std::string src = folder + "/gross.bin", dst = folder + "/kopie.bin";
    fs::create_directories(folder);
    {
        FILE* f = std::fopen(src.c_str(), "w");
        for (unsigned block = 0; block < 1024; ++block) {
            const std::string data = bench::randomContent(1 << 20, block + 77);
            std::fwrite(data.data(), 1, data.size(), f);
        }
        std::fclose(f);
    }
    const auto emptyAndCache = [&] {
        std::remove(dst.c_str());
        sync();
        FILE* f = std::fopen(src.c_str(), "r");
        static char buffer[1 << 20];
        while (std::fread(buffer, 1, sizeof buffer, f) > 0) {
        }
        std::fclose(f);
    };
    std::printf("\nStop during a copy of 1 GiB (the copy step of a run, from the page cache)\n");
    bench::printLoad(bench::machineLoad());
    std::vector<double> unasked, asked, latency;
    int endedFirst = 0;
    for (int round = 0; round < rounds_; ++round) {
        emptyAndCache();
        // An empty request gives the copy nothing to call, while the next copy calls a function
        // that says no each time. The difference between the two medians is the price of asking.
        unasked.push_back(copyAsking(src, dst, {}).seconds);
        emptyAndCache();
        asked.push_back(copyAsking(src, dst, [] { return false; }).seconds);
        emptyAndCache();
        // Written by this thread while the copy's thread reads it, hence atomic. Both it and end
        // are captured by reference, so the join must come before the round ends, and end may be
        // read only after it.
        std::atomic<bool> stop{false};
        CopyEnd end;
        std::thread copy([&] { end = copyAsking(src, dst, [&] { return stop.load(); }); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
        // Taken from the same clock as end.at, so the difference is how long the copy went on
        // after the stop was set.
        const auto stopAt = std::chrono::steady_clock::now();
        copy.join();
        // A copy that was not cancelled says nothing about the delay, so it is counted apart and
        // not put among the times.
        if (end.error != ECANCELED)
            ++endedFirst;
        else
            latency.push_back(std::chrono::duration<double>(end.at - stopAt).count());
    }
    std::printf("  whole copy, never asked          %9.3f s (median)\n", median(unasked));
    std::printf("  whole copy, asked once a MiB     %9.3f s (median)\n", median(asked));
    if (latency.empty()) {
        std::printf("  stop to end: not measured, every copy ended within 100 ms\n");
    } else {
        // The target is held against the worst round, not the median, because a single slow stop
        // is already one too many. The check for empty above is needed before the largest value
        // may be read.
        const double worst = *std::max_element(latency.begin(), latency.end());
        std::printf(
            "  stop to end of the copy          %9.4f s (median), %.4f s (worst)  "
            "target <= 0.25  %s\n",
            median(latency), worst, worst <= 0.25 ? "met" : "MISSED");
    }
    if (endedFirst > 0) std::printf("  copies that ended before the stop: %d\n", endedFirst);
    bench::removeTree(folder);
}

// From two equal sides: 1% of the files changed on each side (different files, newer times)
// and 0.5% deleted on one side.
void Bench::w4() {
    TwoWay w;
    w.heading = "W4 two-way: 200 files changed on each side, 100 deleted on one side";
    w.folder = root_ + "/w4";
    w.files = bench::treeFiles();
    w.make = [](const std::string& side) { bench::makeTree(side); };
    // Among 20,000 files, every 100th makes 200 and every 200th makes 100. The offsets 0, 50 and
    // 25 keep the three groups apart.
    w.changedA = {100, 0};
    w.changedB = {100, 50};
    w.deletedA = {200, 25};
    w.contentSize = 4096;
    w.target = 0.5;
    twoWay(w);
}

// 100,000 files, 100 to a folder: 10% changed on one side, 1% on the other.
void Bench::twoWayScale() {
    TwoWay w;
    w.heading = "Two-way 100,000 files, 100 to a folder: 10% changed on one side, 1% on the other";
    w.folder = root_ + "/zweiseitig";
    // The folder size here and the count and folder size given to makeScaleTree() below must
    // agree, or the changes would go to paths that the tree does not have.
    for (int i = 0; i < 100000; ++i) w.files.push_back(bench::scaleTreeFile(i, 100));
    w.make = [](const std::string& side) { bench::makeScaleTree(side, 100000, 100); };
    // Every 10th of 100,000 is 10,000 files and every 100th is 1,000. The offset 55 is no multiple
    // of 10, so no file is changed on both sides.
    w.changedA = {10, 0};
    w.changedB = {100, 55};
    w.contentSize = 512;
    w.target = 0.35;
    w.rounds = scaleRounds();
    twoWay(w);
    bench::removeTree(w.folder);
}

// Both tools start from two equal sides that each knows as equal, then the same changes are
// made on both sides and the two-way run is timed; the result is checked against the base
// tree with every change and without the deleted files.
void Bench::twoWay(const TwoWay& w) {
    const std::string a = w.folder + "/a", b = w.folder + "/b";
    // Also serves as a mark: the expected result recognises the files changed on side b by these
    // seconds, so no file of the generated trees may carry them. The odd nanoseconds show whether
    // a tool keeps the full time.
    const timespec changed{2000000001, 250000001};
    // Set anew by each equalSides() and captured by reference, so a run uses the time of the reset
    // just before it.
    time_t last = 0;
    const auto equalSides = [&] {
        bench::removeTree(a);
        bench::removeTree(b);
        w.make(a);
        w.make(b);
        sync();
        last = std::time(nullptr) + 4;  // after every file's last access
    };
    const auto change = [&] {
        // The contents depend only on the index, so each call makes the same changes and one
        // expected result serves all runs. The seeds of the two sides do not meet: with 100,000
        // files side b ends at 899,999 and side a starts at 900,000.
        for (size_t i = 0; i < w.files.size(); ++i) {
            if (w.changedA.hits(i))
                bench::writeFileAt(a + "/" + w.files[i],
                                   bench::randomContent(w.contentSize, 900000 + i), changed);
            if (w.changedB.hits(i))
                bench::writeFileAt(b + "/" + w.files[i],
                                   bench::randomContent(w.contentSize, 800000 + i), changed);
            if (w.deletedA.hits(i)) std::remove((a + "/" + w.files[i]).c_str());
        }
    };
    const std::string archive = w.folder + "/unison";
    std::vector<Tool> tools = {
        {"engine (two-way)",
         [&] {
             equalSides();
             // Must stand between the two steps: the records have to describe the equal state, so
             // that the changes made afterwards show up as changes.
             recordPair({a, b, 1, 5, last, true}, root_ + "/home0");
             change();
         },
         [&] {
             // The same values as in the reset, since folders and art are part of the key. The
             // last one, true, keeps engine() from writing a plain memory over the records.
             return engine({{a, b, 1, 5, last, true}}, root_ + "/home0");
         }},
        {"unison",
         [&] {
             equalSides();
             // The old archive describes the state after the previous round, which no longer fits
             // the trees just rebuilt.
             bench::removeTree(archive);
             fs::create_directories(archive);
             unison(a, b, archive);  // the equal state in its archive
             change();
         },
         [&] { return unison(a, b, archive); }},
    };
    equalSides();
    change();
    // Folders are written into on both sides, so their times are not compared.
    bench::Snapshot expected = bench::snapshot(a, false);
    for (const auto& [path, entry] : bench::snapshot(b, false))
        if (entry.mtime == changed.tv_sec) expected[path] = entry;
    std::printf("\n%s\n", w.heading.c_str());
    // A workload's own count wins over the benchmark's; 0 means it has none.
    auto figures = rounds(tools, w.rounds ? w.rounds : rounds_);
    printFigures(tools, figures);
    ratio(figures, "engine (two-way)", "unison", w.target);
    printPeak(figures, "engine (two-way)");
    // unison keeps whole seconds only; the engine is held to the nanosecond.
    const bench::Snapshot expectedSeconds = bench::wholeSeconds(expected);
    for (const Tool& tool : tools) {
        // The sides are rebuilt and synchronised once more per tool, because the rounds left the
        // result of only one of them.
        tool.reset();
        tool.run();
        const bool exact = tool.name != "unison";
        for (const auto& [side, folder] : {std::pair{" side 1", a}, std::pair{" side 2", b}}) {
            const bench::Snapshot result = bench::snapshot(folder, false);
            check((tool.name + side).c_str(),
                  exact ? bench::compare(expected, result)
                        : bench::compare(expectedSeconds, bench::wholeSeconds(result)));
        }
    }
}

void Bench::twoAtOnce() {
    const std::string s1 = root_ + "/zwei/s1", s2 = root_ + "/zwei/s2";
    const std::string d1 = root_ + "/zwei/d1", d2 = root_ + "/zwei/d2";
    bench::makeTree(s1, 50, 3);
    bench::makeTree(s2, 50, 4);
    // Clears both targets even before the run with one pair, so that neither tool finds anything
    // left by the other.
    const auto empty = [&] {
        for (const std::string& d : {d1, d2}) {
            bench::removeTree(d);
            fs::create_directories(d);
        }
    };
    std::vector<Tool> tools = {
        {"engine, one pair", empty,
         [&] {
             return engine({{s1, d1}}, root_ + "/home0");
         }},
        {"engine, two pairs", empty,
         [&] {
             return engine({{s1, d1}, {s2, d2}}, root_ + "/home0");
         }},
    };
    std::printf("\nTwo runs at once: two pairs of 10,000 files each against one pair\n");
    auto figures = rounds(tools, rounds_);
    printFigures(tools, figures);
    const double one = median(figures["engine, one pair"].seconds);
    const double two = median(figures["engine, two pairs"].seconds);
    // Two pairs are twice the work, so equal times would give 2.0 and one pair after the other
    // about 1.0. With 3 s for one pair and 3.75 s for two, the gain is 2 * 3 / 3.75 = 1.6, just on
    // target.
    const double gain = 2 * one / two;
    if (machineBusy)
        std::printf(
            "  throughput of two runs at once: not given, the machine was busy  "
            "target >= 1.60\n");
    else
        std::printf("  throughput of two runs at once: %.2f x one run  target >= 1.60  %s\n", gain,
                    gain >= 1.6 ? "met" : "MISSED");
    bench::removeTree(root_ + "/zwei");
}

// The pair's memory of a run that left n files in step, 1,000 to a folder: its size on disk,
// and how long a run takes to read it (the check sum over all of it, then every folder's
// records as its walk enters the folder).
void Bench::memory() {
    std::printf("\nMemory of the last run (written before, read by the next run)\n");
    constexpr int kPerFolder = 1000;
    for (const int n : {100000, 1000000}) {
        tandrel::RunMemory m;
        m.key = tandrel::runMemoryKey("/jobs/bench.kvd", "/von", "/nach", 1);
        m.recorded = true;
        fs::create_directories(root_ + "/memory");
        const std::string file = tandrel::runMemoryFile(root_ + "/memory", m.key);
        tandrel::RunMemoryWriter writer;
        bool written = writer.open(file) == 0;
        // n must be a multiple of kPerFolder, or fewer than n records are written and the count at
        // the end cannot match. 100,000 files make 100 folders.
        for (int folder = 0; folder < n / kPerFolder; ++folder) {
            const std::string below = "/folder" + std::to_string(folder);
            std::vector<tandrel::FileRecord> records;
            for (int i = 0; i < kPerFolder; ++i) {
                const uint64_t path =
                    tandrel::pathHash(below + "/file" + std::to_string(i) + ".txt");
                // No files are created. Flipping different bits of the path's hash gives each
                // record two stamps that differ from each other and from the hash.
                records.push_back({path, path ^ 1, path ^ 2});
            }
            writer.addFolder(tandrel::pathHash(below), records);
        }
        written = written && writer.finish(m) == 0;
        check("memory written", written ? "" : "not written");
        std::vector<double> seconds;
        bool allRead = true;
        // At least three rounds even when fewer were asked for, as one short read alone would be a
        // weak figure.
        for (int round = 0; round < std::max(rounds_, 3); ++round) {
            tandrel::RunMemory read;
            int error = 0;
            // Covers both parts of reading: loading the file, then fetching the records folder by
            // folder as a walk would.
            const auto start = std::chrono::steady_clock::now();
            bool loaded =
                tandrel::loadRunMemory(file, m.key, read, error) == tandrel::MemoryLoad::Loaded;
            size_t records = 0;
            tandrel::FolderRecords level;
            for (int folder = 0; loaded && folder < n / kPerFolder; ++folder) {
                const std::string below = "/folder" + std::to_string(folder);
                loaded = read.recordsOf(tandrel::pathHash(below), level);
                // One lookup stands for the whole folder: when file7.txt is found, all 1000 files
                // count as read. The total equals n only if this works in each folder, and the
                // loop stops at the first folder that cannot be fetched.
                records += level.find(tandrel::pathHash(below + "/file7.txt")) ? kPerFolder : 0;
            }
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            allRead = allRead && loaded && records == static_cast<size_t>(n);
        }
        check("memory read back", allRead ? "" : "not read back");
        const double megabytes = fs::file_size(file) / 1e6;
        const double perFile = static_cast<double>(fs::file_size(file)) / n;
        // Both limits must hold, and the verdict is printed for the million files only. 32 bytes a
        // file allows 32 MB there.
        const bool met = perFile <= 32 && median(seconds) < 0.2;
        std::printf(
            "  %9d files: %8.2f MB on disk (%.1f bytes a file), read in %7.4f s "
            "(median)%s\n",
            n, megabytes, perFile, median(seconds),
            n == 1000000 ? (met ? "  targets <= 32 bytes a file, < 0.2 s  met"
                                : "  targets <= 32 bytes a file, < 0.2 s  MISSED")
                         : "");
    }
    bench::removeTree(root_ + "/memory");
}

void Bench::scale(int files, int perFolder, double copyTarget, double rescanTarget) {
    const std::string src = root_ + "/scale/src", dst = root_ + "/scale/dst";
    bench::removeTree(root_ + "/scale");
    bench::makeScaleTree(src, files, perFolder);
    // Used in both headings: "100,000 files, 100 to a folder", or "100,000 files in one folder"
    // when perFolder is 0.
    const std::string what =
        thousands(files) + (perFolder ? " files, " + std::to_string(perFolder) + " to a folder"
                                      : " files in one folder");
    // With a copyTarget of 0 the copy is not measured, and the target for the rescan comes from
    // copyTree() instead.
    if (copyTarget > 0) {
        const std::vector<Tool> copy = copyTools(src, dst);
        measureScale("Copy " + what + ", target empty", copy, files, copyTarget);
        copy[0].reset();
        copy[0].run();  // the engine's copy, checked, is the target of the rescan
        check("engine copy (contents, times, rights)",
              bench::compare(bench::snapshot(src), bench::snapshot(dst)));
    } else {
        bench::copyTree(src, dst);
    }
    // rescanTools() is called only here, when the target is complete, because it fixes the time of
    // the last run.
    measureScale("No-change rescan of " + what + ", both sides equal", rescanTools(src, dst), files,
                 rescanTarget);
    check("both sides afterwards", bench::compare(bench::snapshot(src), bench::snapshot(dst)));
    bench::removeTree(root_ + "/scale");
}

// The engine (the first tool) beside rsync -a (the second).
void Bench::measureScale(const std::string& heading, const std::vector<Tool>& tools, int files,
                         double target) {
    std::printf("\n%s\n", heading.c_str());
    auto figures = rounds(tools, scaleRounds());
    printFigures(tools, figures);
    printPerFile(tools, figures, files);
    // Relies on the order in which copyTools() and rescanTools() list their tools: the engine
    // first, its peer second.
    ratio(figures, tools[0].name, tools[1].name, target);
    printPeak(figures, tools[0].name);
}

bool wanted(const std::string& only, const std::string& name) {
    if (only.empty()) return true;
    // The commas around both strings make only whole names match: without them "two" would be
    // found in "twoway" and "scale" in "scale400k". Blanks are not removed, so the list must be
    // written without them.
    return ("," + only + ",").find("," + name + ",") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured, also into a file
    bench::startLauncher();
    int roundCount = 5;
    bool large = false;
    std::string only;  // workloads by name, separated by commas; empty: all
    for (int i = 1; i < argc; ++i) {
        // An argument that is not taken as an option is read as the round count and raised to at
        // least 1: "8" gives 8 rounds, "0" gives 1.
        const std::string arg = argv[i];
        if (arg == "--large")
            large = true;
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            roundCount = std::max(1, std::atoi(arg.c_str()));
    }
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so afterwards pattern is the name of the new folder. It
    // holds all trees and homes and is removed at the end.
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/tandrel-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) return 1;
    std::printf("engine benchmark in %s, %d rounds, %ld cores\n", pattern.c_str(), roundCount,
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("peak RSS includes %.1f MB that any program started here shows (true(1))\n",
                bench::runProgram({"true"}).peakKiB / 1024.0);
    // Another build of the program, to compare two versions on the same machine and data.
    const char* other = std::getenv("TANDREL_BENCH_EXE");
    Bench bench(other ? other : TANDREL_EXE, pattern, roundCount);
    if (wanted(only, "w1")) bench.w1();
    if (wanted(only, "w2")) bench.w2();
    if (wanted(only, "w3")) bench.w3();
    if (wanted(only, "w4")) bench.w4();
    if (wanted(only, "stop")) bench.stopDuringCopy();
    if (wanted(only, "twoway")) bench.twoWayScale();
    if (wanted(only, "two")) bench.twoAtOnce();
    if (wanted(only, "mounts")) bench.mounts();
    if (wanted(only, "memory")) bench.memory();
    if (wanted(only, "scale")) bench.scale(100000, 100, 0.90, 0.80);
    // All files in one folder and no timed copy, so only the rescan is measured.
    if (wanted(only, "flat")) bench.scale(100000, 0, 0, 0.90);
    // The largest trees need --large as well: naming them with --only is not enough.
    if (large && wanted(only, "scale400k")) bench.scale(400000, 100, 0, 0.80);
    // kNoTarget is above 0, so the copy is timed and checked but not judged, while the rescan must
    // not be slower than rsync.
    if (large && wanted(only, "scale1m")) bench.scale(1000000, 100, kNoTarget, 1.0);
    bench::removeTree(pattern);
    // Targets that were missed and checks that found differences are in the printed lines; they do
    // not change the exit status.
    return 0;
}
