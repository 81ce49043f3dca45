// Copy of a sample folder (by default 200 files, 1 GiB in all) with our
// folder copy and with `cp -r`, in the same run, on the same file system.
//
//   QUORVEL_BENCH_COPY_MB     total size in MiB (default 1024)
//   QUORVEL_BENCH_COPY_FILES  number of files (default 200)
//   QUORVEL_BENCH_COPY_ITERATIONS  copies per method (default 3)
//
// The folders lie in $TMPDIR (default /tmp). At the end both throughputs and
// their ratio are printed.

#include "platform/FileCopy.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

long envNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (end && *end == '\0' && value > 0) ? value : fallback;
}

struct Setup {
    long totalMiB = envNumber("QUORVEL_BENCH_COPY_MB", 1024);
    long files = envNumber("QUORVEL_BENCH_COPY_FILES", 200);
    long iterations = envNumber("QUORVEL_BENCH_COPY_ITERATIONS", 3);
    std::int64_t totalBytes = 0;
    exstest::TempDir dir;
    std::string source;

    Setup() {
        source = dir.mkdir("Strings");
        const std::int64_t all = std::int64_t{totalMiB} << 20;
        std::vector<char> block(1 << 20);
        unsigned x = 12345;
        for (auto& c : block) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        for (long i = 0; i < files; ++i) {
            const std::int64_t size = all / files + (i < all % files ? 1 : 0);
            const std::string path = source + "/sample" + std::to_string(i) + ".wav";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) throw std::runtime_error("cannot write " + path);
            for (std::int64_t done = 0; done < size;) {
                const size_t n = static_cast<size_t>(std::min<std::int64_t>(size - done, block.size()));
                block[0] = static_cast<char>(i);  // no two blocks of a file set alike
                block[1] = static_cast<char>(done >> 20);
                if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
                    ::close(fd);
                    throw std::runtime_error("cannot write " + path);
                }
                done += static_cast<std::int64_t>(n);
            }
            ::close(fd);
            totalBytes += size;
        }
        ::sync();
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

// Each timed copy is preceded by an untimed copy with the other method, so
// both methods meet the same state of the page cache and the disk.
void runCopies(benchmark::State& state, CopyFn copy, CopyFn other) {
    Setup& s = setup();
    const auto copyOnce = [&](CopyFn fn) {
        const std::string into = s.dir.mkdir("copy");
        const auto start = std::chrono::steady_clock::now();
        const bool ok = fn(s.source, into);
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
    }
    state.SetBytesProcessed(state.iterations() * s.totalBytes);
    state.counters["files"] = static_cast<double>(s.files);
}

void BM_CopyFileOrFolder(benchmark::State& state) { runCopies(state, runOurs, runCpR); }

void BM_CpR(benchmark::State& state) { runCopies(state, runCpR, runOurs); }

// Keeps the throughput of every run for the closing comparison.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end() && !run.error_occurred)
                throughput[run.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> throughput;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const long iterations = setup().iterations;
    std::printf("copying %ld files, %lld bytes in all, %ld times per method\n", setup().files,
                static_cast<long long>(setup().totalBytes), iterations);
    benchmark::RegisterBenchmark("CopyFileOrFolder", BM_CopyFileOrFolder)
        ->Iterations(iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cp -r", BM_CpR)->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto get = [&](const std::string& prefix) {
        for (const auto& [name, value] : reporter.throughput)
            if (name.rfind(prefix, 0) == 0) return value;
        return 0.0;
    };
    const double ours = get("CopyFileOrFolder");
    const double cp = get("cp -r");
    std::printf("CopyFileOrFolder: %.1f MiB/s\n", ours / (1 << 20));
    std::printf("cp -r:            %.1f MiB/s\n", cp / (1 << 20));
    if (cp > 0) std::printf("ours / cp -r:     %.0f%%\n", 100.0 * ours / cp);
    return 0;
}
