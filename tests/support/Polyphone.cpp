/*
 * Runs the external polyphone program under timeout(1) with a given home and offscreen Qt,
 * collecting its combined output and exit status. Also counts SFZ region lines in a text.
 */
#include "support/Polyphone.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace exstest {

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // With PATH unset only /usr/bin and /bin are searched; an empty result means the program was
    // not found.
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    return {};
}

ProcessRun runWithTimeLimit(std::vector<std::string> args, const std::string& home) {
    // timeout sends KILL 5 seconds after its first signal if the program has not ended by then.
    args.insert(args.begin(), {"timeout", "-k", "5", std::to_string(kSecondsForPolyphone)});
    int pipeFds[2];
    // O_CLOEXEC closes the pipe's own descriptors in the child at exec, while the dup2 copies on 1
    // and 2 stay open; the parent's read ends only once those are closed.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ProcessRun run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal maps to 128 plus its number, and a failed exec shows as 127.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string roundTripThroughPolyphone(const std::string& sfzPath, const std::string& out, const std::string& home,
                                      ProcessRun& run) {
    namespace fs = std::filesystem;
    fs::create_directories(out);
    run = runWithTimeLimit({findProgram("polyphone"), "-3", "-i", sfzPath, "-d", out, "-o", "name"}, home);
    if (run.status != 0) return {};
    std::vector<fs::path> written;
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.path().extension() == ".sfz") written.push_back(e.path());
    // Exactly one SFZ file must appear under `out`; none or several give an empty path.
    if (written.size() != 1) return {};
    return written[0].string();
}

std::size_t regionLines(const std::string& text) {
    std::size_t n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("<region>", 0) == 0) ++n;
    return n;
}

}  // namespace exstest
