/*
 * Counts inotify open events read from a nonblocking descriptor. Each opens() drains every queued
 * event, so counts cover the interval between calls.
 */
#include "support/OpenCounter.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace exstest {

OpenCounter::OpenCounter() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

OpenCounter::~OpenCounter() {
    if (fd_ >= 0) ::close(fd_);
}

bool OpenCounter::watch(const std::string& path) { return ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0; }

int OpenCounter::opens() const {
    int count = 0;
    alignas(struct inotify_event) char buffer[4096];
    // Because the descriptor is nonblocking, the loop ends once no events remain; each event is
    // followed by len bytes of name.
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;
             at += sizeof(struct inotify_event) + reinterpret_cast<struct inotify_event*>(at)->len)
            ++count;
    return count;
}

bool OpenCounter::countsLooks(const std::string& path) const {
    // Earlier events are drained first so that only the O_PATH open can be counted.
    opens();
    ::close(::open(path.c_str(), O_PATH | O_CLOEXEC));
    return opens() != 0;
}

}  // namespace exstest
