#include "tests/fakes/replacewatch.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace tandrel::test {

ReplaceWatch::ReplaceWatch(const std::string& path) {
    const size_t slash = path.rfind('/');
    name_ = path.substr(slash + 1);
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    // Two like events in a row are merged into one; each replace creates its temporary file
    // first, so the creations keep the renames apart.
    if (inotify_add_watch(fd_, path.substr(0, slash + 1).c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        close(fd_);
        fd_ = -1;
    }
}

ReplaceWatch::~ReplaceWatch() {
    if (fd_ >= 0) close(fd_);
}

// The kernel queues each event when the rename is made, so everything done before this call
// is there to be read.
int ReplaceWatch::replaces() {
    if (fd_ < 0) return -1;
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_MOVED_TO) && event->len > 0 && name_ == event->name) ++count_;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return count_;
}

}  // namespace tandrel::test
