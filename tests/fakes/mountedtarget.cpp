/*
 * Mounts a file system through a shell script, keeps the exit status as the mount's state and
 * unmounts on destruction, even after a failed mount.
 */
#include "tests/fakes/mountedtarget.h"

#include <sys/wait.h>

#include <cstdlib>
#include <utility>

namespace tandrel::test {

// Trailing slashes go because script() appends ".log" to the folder: "/tmp/m/" would put the log
// inside the mount, "/tmp/m" puts it beside.
MountedTarget::MountedTarget(std::string kind, std::string folder)
    : kind_(std::move(kind)), folder_(std::move(folder)) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    status_ = script(kind_);
}

MountedTarget::~MountedTarget() {
    script("unmount");
}

std::string MountedTarget::failure() const {
    if (status_ == 77) return "this machine cannot mount " + kind_ + ": run scripts/setup.sh";
    return "mounting " + kind_ + " failed with status " + std::to_string(status_);
}

int MountedTarget::script(const std::string& what) const {
    const std::string command = "/bin/bash '" TANDREL_MOUNT_SCRIPT "' '" + what + "' '" + folder_ +
                                "' >>'" + folder_ + ".log' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tandrel::test
