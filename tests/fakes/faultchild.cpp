/*
 * Lets a test repeat itself in a child process that has the fault library preloaded. The parent
 * rebuilds its environment with a marker variable added, spawns its own executable filtered to the
 * current test and waits for it. A test must ask faultLibraryLoaded() first, or the child would
 * spawn a further child.
 */
#include "tests/fakes/faultchild.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace tandrel::test {
namespace {

const char* const kChild = "TANDREL_FAULT_CHILD";

}  // namespace

bool faultLibraryLoaded() {
    return std::getenv(kChild) != nullptr;
}

int rerunWithFaultLibrary() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return -1;
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> variables;
    std::string asan = "verify_asan_link_order=0";
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LD_PRELOAD=", 0) == 0) continue;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            // 13 is the length of "ASAN_OPTIONS=". "detect_leaks=0" becomes
            // "detect_leaks=0:verify_asan_link_order=0", without which the sanitizer would object
            // to a library loaded ahead of it.
            asan = entry.substr(13) + ":" + asan;
            continue;
        }
        variables.push_back(entry);
    }
    variables.push_back(std::string("LD_PRELOAD=") + TANDREL_FAULT_LIBRARY);
    variables.push_back("ASAN_OPTIONS=" + asan);
    variables.push_back(std::string(kChild) + "=1");
    // These pointers lead into the strings of `variables`, which must not change until the spawn.
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filterArg = filter;
    char* argv[] = {self.data(), filterArg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace tandrel::test
