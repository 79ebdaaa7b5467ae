#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/fakes/situationfixture.h"

namespace tandrel {
namespace {

using namespace test;
namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// What the user does to one side of a file between two runs.
enum class Change { None, Edit, EditOlder, Touch, Delete };

struct FileCase {
    std::string name;  // below the roots, maybe in a subfolder
    Change source = Change::None;
    Change target = Change::None;
};

struct PairCase {
    int8_t art = 1;
    int8_t w2 = 4;
    int8_t loeArt = 1;
    bool uv = true;
    std::vector<FileCase> files;
    bool removeFolderInSource = false;  // the user removes the subfolder "d" from the source
};

void showValue(const PairCase& c, std::ostream& os) {
    os << "art " << int(c.art) << " w2 " << int(c.w2) << " loeArt " << int(c.loeArt) << " uv "
       << c.uv << " removeFolder " << c.removeFolderInSource << " files:";
    for (const FileCase& f : c.files)
        os << " " << f.name << "(" << int(f.source) << "," << int(f.target) << ")";
}

}  // namespace
}  // namespace tandrel

namespace rc {

using tandrel::Change;
using tandrel::FileCase;
using tandrel::PairCase;

template <>
struct Arbitrary<FileCase> {
    static Gen<FileCase> arbitrary() {
        const auto change = gen::element(Change::None, Change::Edit, Change::EditOlder,
                                         Change::Touch, Change::Delete);
        return gen::build<FileCase>(
            gen::set(&FileCase::name, gen::element<std::string>("a.txt", "b.txt", "d/c.txt")),
            gen::set(&FileCase::source, change), gen::set(&FileCase::target, change));
    }
};

template <>
struct Arbitrary<PairCase> {
    static Gen<PairCase> arbitrary() {
        return gen::build<PairCase>(
            gen::set(&PairCase::art, gen::element<int8_t>(1, 1, 2, 3)),
            gen::set(&PairCase::w2, gen::element<int8_t>(0, 1, 2, 4, 5)),
            gen::set(&PairCase::loeArt, gen::element<int8_t>(1, 2, 3)), gen::set(&PairCase::uv),
            gen::set(&PairCase::files,
                     gen::container<std::vector<FileCase>>(gen::arbitrary<FileCase>())),
            gen::set(&PairCase::removeFolderInSource,
                     gen::weightedElement<bool>({{4, false}, {1, true}})));
    }
};

}  // namespace rc

namespace tandrel {
namespace {

// Runs through the whole engine on real folders: a pair run once into step, the user's
// changes on both sides, a run, and one more.
class DecisionRunTest : public SituationTest {
protected:
    std::string bak() const { return dir / "bak/"; }

    RunParams paramsOf(const PairCase& c) const {
        RunParams p = params();
        p.art = c.art;
        // One-way sub-modes are 0 to 2; a double change is never asked (no one would answer).
        p.w2 = c.art == 2 ? c.w2 % 3 : c.art == 3 ? c.w2 % 2 : (c.w2 == 0 ? 5 : c.w2);
        p.loeArt = c.loeArt;
        p.loeVerz = bak();
        p.uv = c.uv;
        return p;
    }

    void change(const std::string& path, Change what, const std::string& side) {
        if (!fs::exists(path)) return;
        switch (what) {
            case Change::None:
                return;
            case Change::Edit:
                return file(path, "edited in " + side + " " + path, kOld + 500);
            case Change::EditOlder:
                return file(path, "older edit in " + side + " " + path, kOld - 86400);
            case Change::Touch:
                return file(path, readFile(path), kOld + 300);
            case Change::Delete:
                fs::remove(path);
                return;
        }
    }

    // Every file's content anywhere below a folder, read without moving access times on (a
    // read would make a file used since the run, which changes what the next run does).
    static std::multiset<std::string> contents(const std::string& root) {
        std::multiset<std::string> all;
        if (!fs::exists(root)) return all;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) all.insert(unread(e.path()));
        return all;
    }
    static std::string unread(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
        std::string text;
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        if (fd >= 0) close(fd);
        return text;
    }
    // The tree with its contents, read as contents() reads them.
    static Tree unreadTree(const std::string& root) {
        Tree all;
        for (const auto& e : fs::recursive_directory_iterator(root))
            all[fs::relative(e.path(), root).string()] =
                e.is_directory() ? std::string("<dir>") : unread(e.path());
        return all;
    }
    static std::set<std::string> folders(const std::string& root) {
        std::set<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_directory()) all.insert(fs::relative(e.path(), root));
        return all;
    }
};

RC_GTEST_FIXTURE_PROP(DecisionRunTest, RunsKeepEveryEditAndConverge, (const PairCase& c)) {
    const RunParams p = paramsOf(c);
    file(von("keep.txt"), "k");
    file(nach("keep.txt"), "k");
    std::set<std::string> names;
    for (const FileCase& f : c.files) names.insert(f.name);
    for (const std::string& name : names) {
        file(von(name), "v0 " + name);
        file(nach(name), "v0 " + name);
    }
    const RunResult r1 = first(p);
    RC_ASSERT(r1.Ergebnis.fehler == 0);

    for (const FileCase& f : c.files) {
        change(von(f.name), f.source, "source");
        change(nach(f.name), f.target, "target");
    }
    if (c.removeFolderInSource) fs::remove_all(von("d"));
    std::multiset<std::string> edits;
    for (const std::string& root : {von(), nach()})
        for (const std::string& content : contents(root))
            if (content.find("edit") != std::string::npos) edits.insert(content);
    const Tree sourceBefore = unreadTree(von());
    const Tree targetBefore = unreadTree(nach());
    const std::set<std::string> foldersBefore[2] = {folders(von()), folders(nach())};

    const RunResult r2 = next(p, r1);
    RC_ASSERT(!r2.Abbrecher);
    RC_ASSERT(r2.Ergebnis.fehler == 0);

    // A run never changes the source of a one-way or archive pair.
    if (c.art != 1) RC_ASSERT(unreadTree(von()) == sourceBefore);
    // Without subfolders no folder comes or goes.
    if (!c.uv) {
        RC_ASSERT(folders(von()) == foldersBefore[0]);
        if (c.art != 3) RC_ASSERT(folders(nach()) == foldersBefore[1]);
    }
    // "Never delete" removes nothing (a rename to V1/V2 keeps both versions).
    if (c.loeArt == 2 && p.w2 != 4 && c.art == 1) {
        for (const auto& [name, content] : sourceBefore)
            RC_ASSERT(fs::exists(von(name)) || fs::is_symlink(von(name)));
        for (const auto& [name, content] : targetBefore) RC_ASSERT(fs::exists(nach(name)));
    }
    // Two-way with "keep both" or "no action": no edited version is lost anywhere.
    if (c.art == 1 && (p.w2 == 4 || p.w2 == 5)) {
        std::multiset<std::string> now = contents(von());
        for (const std::string& s : contents(nach())) now.insert(s);
        for (const std::string& s : contents(bak())) now.insert(s);
        for (const std::string& edit : edits) RC_ASSERT(now.count(edit) > 0);
    }

    // The run after that has nothing left to do, except double changes left open on purpose.
    const Tree sourceAfter = unreadTree(von());
    const Tree targetAfter = unreadTree(nach());
    const RunResult r3 = next(p, r2);
    RC_ASSERT(r3.Ergebnis.fehler == 0);
    RC_ASSERT(r3.Ergebnis.geloescht == 0);
    // (An incremental archive copies everything below a subfolder each time: the archive's
    // subfolders are new in every run.)
    if (c.art != 3) RC_ASSERT(r3.Ergebnis.kopiert == 0);
    RC_ASSERT(unreadTree(von()) == sourceAfter);
    if (c.art != 3) RC_ASSERT(unreadTree(nach()) == targetAfter);
    if (c.art == 1 && c.uv && r3.Ergebnis.offen == 0 && c.loeArt != 2)
        RC_ASSERT(unreadTree(von()) == unreadTree(nach()));
}

}  // namespace
}  // namespace tandrel
