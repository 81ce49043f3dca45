// Copy of two sample folders with our folder copy (as the export copies:
// files named only when complete, links checked) and with `cp -r`, in the
// same run, on the same file system: a large one (by default 200 files,
// 1 GiB in all) and one of many small files (by default 20,000 files of
// 4 KiB).
//
// Goal: the large folder is copied at least as fast as by `cp -r` (median
// of the runs), the small files within 1.15 times `cp -r`'s time.
//
// Then a chain of 2,000 folders, each holding one file and the next, is
// copied against a flat folder of as many folders of one file each: the
// walk's time grows with the number of folders, not with their depth (goal:
// the chain within 2 times the flat folder's time).
//
// Then a chain as deep of folders with 250-byte names is copied in a child
// process, whose peak resident memory (VmHWM) is reported: the walk keeps
// one name a level, so its memory grows with the depth (goal: under 50 MB
// at 2,000 levels).
//
//   QUORVEL_BENCH_COPY_MB           large folder: total size in MiB (default 1024)
//   QUORVEL_BENCH_COPY_FILES        large folder: number of files (default 200)
//   QUORVEL_BENCH_COPY_SMALL_FILES  small files: number of files (default 20000)
//   QUORVEL_BENCH_COPY_ITERATIONS   copies per method (default 5)
//   QUORVEL_BENCH_COPY_LEVELS       chain: its depth (default 2000)
//
// The folders lie in $TMPDIR (default /tmp). At the end the median time of
// each method is printed beside that of `cp -r`, with their ratio.

#include "bench_support.h"
#include "platform/copy/FileCopy.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using benchsupport::median;

long envNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (end && *end == '\0' && value > 0) ? value : fallback;
}

struct Folder {
    const char* name;
    long files = 0;
    std::int64_t totalBytes = 0;
    std::string source;
};

struct Setup {
    long iterations = envNumber("QUORVEL_BENCH_COPY_ITERATIONS", 5);
    exstest::TempDir dir;
    Folder large{"large"};
    Folder small{"small files"};
    Folder chain{"chain"};
    Folder flat{"flat"};
    Folder longNames{"long names chain"};

    Setup() {
        fill(large, dir.mkdir("Strings"), envNumber("QUORVEL_BENCH_COPY_FILES", 200),
             std::int64_t{envNumber("QUORVEL_BENCH_COPY_MB", 1024)} << 20);
        const long smallFiles = envNumber("QUORVEL_BENCH_COPY_SMALL_FILES", 20000);
        fill(small, dir.mkdir("Percussion"), smallFiles, std::int64_t{smallFiles} * 4096);
        const long levels = envNumber("QUORVEL_BENCH_COPY_LEVELS", 2000);
        folders(chain, dir.mkdir("Chain"), levels, true);
        folders(flat, dir.mkdir("Flat"), levels, false);
        folders(longNames, dir.mkdir("Long"), levels, true, std::string(250, 'n'));
        ::sync();
    }

    // `count` folders of one small file each below `path`: each inside the
    // one before (`nested`: a chain deeper than any path the system takes,
    // made through descriptors, each folder named `name`) or side by side.
    static void folders(Folder& folder, const std::string& path, long count, bool nested,
                        const std::string& name = "d") {
        folder.source = path;
        folder.files = count;
        folder.totalBytes = count * 4096;
        const std::string bytes(4096, 'x');
        int top = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (long i = 0; top >= 0 && i < count; ++i) {
            const std::string level = nested ? name : name + std::to_string(i);
            const int next =
                ::mkdirat(top, level.c_str(), 0755) == 0 ? ::openat(top, level.c_str(), O_RDONLY | O_DIRECTORY) : -1;
            const int file = next >= 0 ? ::openat(next, "take.wav", O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : -1;
            if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                throw std::runtime_error("cannot write " + path);
            ::close(file);
            if (nested) {
                ::close(top);
                top = next;
            } else {
                ::close(next);
            }
        }
        if (top < 0) throw std::runtime_error("cannot make " + path);
        ::close(top);
    }

    static void fill(Folder& folder, const std::string& path, long files, std::int64_t all) {
        folder.source = path;
        folder.files = files;
        std::vector<char> block(1 << 20);
        unsigned x = 12345;
        for (auto& c : block) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        for (long i = 0; i < files; ++i) {
            const std::int64_t size = all / files + (i < all % files ? 1 : 0);
            const std::string file = path + "/sample" + std::to_string(i) + ".wav";
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) throw std::runtime_error("cannot write " + file);
            for (std::int64_t done = 0; done < size;) {
                const size_t n = static_cast<size_t>(std::min<std::int64_t>(size - done, block.size()));
                block[0] = static_cast<char>(i);  // no two blocks of a file set alike
                block[1] = static_cast<char>(done >> 20);
                block[2] = static_cast<char>(i >> 8);
                if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
                    ::close(fd);
                    throw std::runtime_error("cannot write " + file);
                }
                done += static_cast<std::int64_t>(n);
            }
            ::close(fd);
            folder.totalBytes += size;
        }
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

bool runOurs(const std::string& from, const std::string& into) { return platform::copyFileOrFolder(from, into).ok(); }

bool runCpR(const std::string& from, const std::string& into) {
    std::vector<std::string> args{"cp", "-r", from, into};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using CopyFn = bool (*)(const std::string& from, const std::string& into);

// The seconds of every timed copy, by benchmark name.
std::map<std::string, std::vector<double>>& timesOf() {
    static std::map<std::string, std::vector<double>> times;
    return times;
}

// Each timed copy is preceded by an untimed copy with the other method, so
// both methods meet the same state of the page cache and the disk.
void runCopies(benchmark::State& state, const std::string& name, const Folder& folder, CopyFn copy, CopyFn other) {
    Setup& s = setup();
    const auto copyOnce = [&](CopyFn fn) {
        const std::string into = s.dir.mkdir("copy");
        const auto start = std::chrono::steady_clock::now();
        const bool ok = fn(folder.source, into);
        const auto end = std::chrono::steady_clock::now();
        std::filesystem::remove_all(into);
        ::sync();
        return ok ? std::chrono::duration<double>(end - start).count() : -1.0;
    };
    for (auto _ : state) {
        copyOnce(other);
        const double seconds = copyOnce(copy);
        if (seconds < 0) {
            state.SkipWithError("copy failed");
            break;
        }
        state.SetIterationTime(seconds);
        timesOf()[name].push_back(seconds);
    }
    state.SetBytesProcessed(state.iterations() * folder.totalBytes);
    state.counters["files"] = static_cast<double>(folder.files);
}

// This process's resident memory (`field` "VmRSS:") or its peak ("VmHWM:")
// in MiB; 0 when unknown.
double residentMiB(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && std::sscanf(line + length, "%ld kB", &kib) == 1) break;
    std::fclose(status);
    return static_cast<double>(kib) / 1024;
}

// Of each copy of the long names chain: the child's peak resident memory,
// and what it held when it started (the benchmark's own).
struct Peak {
    double peak = 0, atStart = 0;
};
std::vector<Peak>& peaksOf() {
    static std::vector<Peak> peaks;
    return peaks;
}

// The copy of the long names chain with the highest peak.
Peak highest() {
    Peak most;
    for (const Peak& p : peaksOf())
        if (p.peak > most.peak) most = p;
    return most;
}

// Each copy in a child process of its own, which tells its peak resident
// memory at its end.
void runCopyInChild(benchmark::State& state, const std::string& name, const Folder& folder) {
    Setup& s = setup();
    for (auto _ : state) {
        const std::string into = s.dir.mkdir("copy");
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            Peak peak{0, residentMiB("VmRSS:")};
            peak.peak = runOurs(folder.source, into) ? residentMiB("VmHWM:") : -1.0;
            const bool told = ::write(fds[1], &peak, sizeof peak) == static_cast<ssize_t>(sizeof peak);
            ::_exit(told ? 0 : 1);
        }
        ::close(fds[1]);
        Peak peak{-1.0, 0};
        const bool read = child > 0 && ::read(fds[0], &peak, sizeof peak) == static_cast<ssize_t>(sizeof peak);
        ::close(fds[0]);
        if (child > 0) ::waitpid(child, nullptr, 0);
        const auto end = std::chrono::steady_clock::now();
        std::filesystem::remove_all(into);
        if (!read || peak.peak < 0) {
            state.SkipWithError("copy failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        timesOf()[name].push_back(std::chrono::duration<double>(end - start).count());
        peaksOf().push_back(peak);
    }
    const Peak most = highest();
    state.counters["peak_rss_MiB"] = most.peak;
    state.counters["rss_at_start_MiB"] = most.atStart;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Setup& s = setup();
    std::vector<const Folder*> folders{&s.large, &s.small};
    // First, while the benchmark holds the least memory of its own.
    const std::string longNames = std::string("CopyFileOrFolder/") + s.longNames.name;
    benchmark::RegisterBenchmark(longNames.c_str(),
                                 [&s, longNames](benchmark::State& st) { runCopyInChild(st, longNames, s.longNames); })
        ->Iterations(s.iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const Folder* f : {&s.chain, &s.flat}) {
        const std::string ours = std::string("CopyFileOrFolder/") + f->name;
        benchmark::RegisterBenchmark(ours.c_str(),
                                     [f, ours](benchmark::State& st) { runCopies(st, ours, *f, runOurs, runOurs); })
            ->Iterations(s.iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (const Folder* f : folders) {
        std::printf("%s: %ld files, %lld bytes in all, %ld times per method\n", f->name, f->files,
                    static_cast<long long>(f->totalBytes), s.iterations);
        const std::string ours = std::string("CopyFileOrFolder/") + f->name;
        const std::string cp = std::string("cp -r/") + f->name;
        benchmark::RegisterBenchmark(ours.c_str(),
                                     [f, ours](benchmark::State& st) { runCopies(st, ours, *f, runOurs, runCpR); })
            ->Iterations(s.iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(cp.c_str(),
                                     [f, cp](benchmark::State& st) { runCopies(st, cp, *f, runCpR, runOurs); })
            ->Iterations(s.iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const Folder* f : folders) {
        const double ours = median(timesOf()[std::string("CopyFileOrFolder/") + f->name]);
        const double cp = median(timesOf()[std::string("cp -r/") + f->name]);
        if (ours <= 0 || cp <= 0) continue;
        const double mib = static_cast<double>(f->totalBytes) / (1 << 20);
        std::printf(
            "%-12s median of %ld: CopyFileOrFolder %8.1f ms (%7.1f MiB/s)   cp -r %8.1f ms (%7.1f MiB/s)   "
            "ours / cp -r time %.2f\n",
            f->name, s.iterations, ours * 1e3, mib / ours, cp * 1e3, mib / cp, ours / cp);
        if (f == &s.large) std::printf("goal (at least as fast as cp -r): %s\n", ours <= cp ? "met" : "NOT met");
        if (f == &s.small) std::printf("goal (within 1.15 times cp -r): %s\n", ours <= 1.15 * cp ? "met" : "NOT met");
    }
    const double chain = median(timesOf()["CopyFileOrFolder/chain"]);
    const double flat = median(timesOf()["CopyFileOrFolder/flat"]);
    if (chain > 0 && flat > 0)
        std::printf(
            "chain of %ld folders %8.1f ms, flat folder of as many %8.1f ms: chain / flat %.2f, goal (within 2): %s\n",
            s.chain.files, chain * 1e3, flat * 1e3, chain / flat, chain <= 2 * flat ? "met" : "NOT met");
    if (!peaksOf().empty()) {
        const Peak most = highest();
        std::printf(
            "chain of %ld folders of 250-byte names %8.1f ms, peak resident memory %.1f MiB (%.1f MB; "
            "%.1f MiB at the child's start), goal (under 50 MB): %s\n",
            s.longNames.files, median(timesOf()[longNames]) * 1e3, most.peak, most.peak * 1.048576, most.atStart,
            most.peak * 1.048576 < 50 ? "met" : "NOT met");
    }
    return 0;
}
