#include "platform/ProcessStart.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// Reads until end of file or a full int; the count of bytes read.
ssize_t readAllOf(int fd, int& value) {
    auto* bytes = reinterpret_cast<char*>(&value);
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof value)) {
        const ssize_t n = ::read(fd, bytes + got, sizeof value - static_cast<std::size_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    return got;
}

}  // namespace

bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
    if (program.empty() || program.front() != '/') return false;
    // Everything the children need is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process run.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;

    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // A session of its own, and a grandchild that init adopts: nobody
        // waits for the program and it outlives us.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);  // ignored here for the sockets, not there
        ::execve(argv[0], argv.data(), environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    const bool execFailed = readAllOf(report[0], error) == sizeof error;
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !execFailed;
}

}  // namespace platform
