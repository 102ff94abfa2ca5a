// Folder changes through inotify; interrupts through SIGINT and SIGTERM.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "ruvo/platform/change_watch.h"

namespace ruvo {
namespace {

// Interrupts and folder changes meet in wait(): the signal handler only sets a flag, while watch()
// opens an inotify descriptor that wait() polls and empties. watch() must come first, as wait()
// returns -1 without a descriptor. The flag is never cleared, so once a signal is noted, later
// waits on an open descriptor return 0 at once.
volatile sig_atomic_t interrupt_seen = 0;

void note_interrupt(int) {
    interrupt_seen = 1;
}

constexpr std::uint32_t change_events =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

}  // namespace

void catch_interrupts() {
    struct sigaction action = {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in poll returns at once.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() {
    return interrupt_seen != 0;
}

struct folder_watch::state {
    int fd = -1;
};

folder_watch::folder_watch() : state_(new state) {}

folder_watch::~folder_watch() {
    if (state_->fd >= 0) close(state_->fd);
    delete state_;
}

int folder_watch::watch(const std::vector<std::string>& folders) {
    // A fresh descriptor drops the old watches and whatever they saw.
    if (state_->fd >= 0) close(state_->fd);
    state_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state_->fd < 0) return 1;
    for (const std::string& folder : folders) {
        const char* name = folder.empty() ? "." : folder.c_str();
        // IN_ONLYDIR refuses a name that is not a folder. After a failure here the descriptor
        // stays open until the next watch() or the destructor closes it.
        if (inotify_add_watch(state_->fd, name, change_events | IN_ONLYDIR) < 0) return 1;
    }
    return 0;
}

int folder_watch::wait(int timeout_ms) {
    if (state_->fd < 0) return -1;
    if (interrupted()) return 0;
    pollfd p = {state_->fd, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    // A signal that breaks off poll counts as no change; the caller learns of it from
    // interrupted().
    if (ready < 0) return errno == EINTR ? 0 : -1;
    if (ready == 0) return 0;
    alignas(inotify_event) char events[16384];
    bool any = false;
    for (;;) {
        // Reads on until the queue is empty, so a burst of events yields a single 1; IN_NONBLOCK
        // makes the last read fail instead of hanging.
        ssize_t got = read(state_->fd, events, sizeof events);
        if (got > 0) {
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    return any ? 1 : 0;
}

}  // namespace ruvo
