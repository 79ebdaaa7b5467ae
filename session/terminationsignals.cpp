/*
 * Carries termination signals from the handler through a pipe into the Qt event loop, where the
 * callback may do ordinary work.
 */
#include "session/terminationsignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace tandrel {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int pipeEnds[2] = {-1, -1};

// Only async-signal-safe work here: the number goes through the pipe to the event loop.
void onSignal(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    const int saved = errno;
    // The pipe does not block: when it is full the byte is dropped rather than the interrupted
    // thread stalled.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &number, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> received)
    : received_(std::move(received)) {
    // Without a pipe no handler is installed, so the signals keep their previous effect.
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    // Handlers go first, so that none writes to a closed descriptor.
    for (const int signal : kSignals) std::signal(signal, SIG_DFL);
    delete notifier_;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::readSignal() {
    unsigned char number = 0;
    // Drains every waiting byte; the empty non-blocking pipe ends the loop.
    while (read(pipeEnds[0], &number, 1) == 1)
        if (received_) received_(number);
}

}  // namespace tandrel
