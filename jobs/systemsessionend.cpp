#include "jobs/systemsessionend.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace tandrel {
namespace {

// The session to end: the desktop's own when its id looks like one, else the caller's.
std::string sessionId() {
    const char* id = std::getenv("XDG_SESSION_ID");
    const std::string text = id ? id : "";
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c));
    });
    return plain ? text : "self";
}

// Runs the command without a shell; its result is not checked, as the session may be gone.
void run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
        waitpid(pid, nullptr, 0);
}

}  // namespace

void SystemSessionEnd::endSession(SessionEndMode mode) {
    switch (mode) {
        case SessionEndMode::Herunterfahren:
            run({"systemctl", "poweroff"});
            break;
        case SessionEndMode::Neustart:
            run({"systemctl", "reboot"});
            break;
        case SessionEndMode::Abmelden:
            run({"loginctl", "terminate-session", sessionId()});
            break;
    }
}

}  // namespace tandrel
