// Whole conversions of built instruments of 1,000 to 1,000,000 zones (64
// groups, 2,000 samples whose files exist), each beside its floor measured
// in the same run:
//   floor = open, fstat and read the file into a new block of exactly its
//           size; one stat per sample file; write the SFZ text's bytes once
//           into a new block of their size.
// Warm: engine and floor alternate in this process after a first run of
// each, so both reuse the memory the previous round freed. Cold: every
// measurement is a fresh child process (this program started again), as a
// user gets the first conversion at launch; the child also reports the peak
// memory that the conversion added, beside file + SFZ text.
// Both run with the memory settings of the application.
//
// QUORVEL_BENCH_MAX_ZONES limits the largest size (CI runs up to 100,000).
#include "conversion/ConversionRun.h"
#include "support/BenchInstruments.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

conversion::ConversionOptions benchOptions() {
    conversion::ConversionOptions o;
    o.appNameAndVersion = "Quorvel bench";
    return o;
}

// The floor's work; gives the number of bytes it holds at its peak.
std::size_t floorOnce(const std::string& instrument, const std::vector<std::string>& samplePaths,
                      const std::string& sfzText) {
    const int fd = ::open(instrument.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
    const auto size = static_cast<std::size_t>(st.st_size);
    auto file = std::make_unique_for_overwrite<char[]>(size);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, file.get() + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(file.get());
    for (const auto& p : samplePaths) {
        struct stat s;
        benchmark::DoNotOptimize(::stat(p.c_str(), &s));
    }
    auto sfz = std::make_unique_for_overwrite<char[]>(sfzText.size());
    std::memcpy(sfz.get(), sfzText.data(), sfzText.size());
    benchmark::DoNotOptimize(sfz.get());
    benchmark::ClobberMemory();
    return size + sfzText.size();
}

std::size_t engineOnce(const std::string& instrument) {
    const auto r = conversion::DoTheConversion(instrument, benchOptions());
    if (!r.converted()) std::abort();
    benchmark::DoNotOptimize(r);
    return r.sfzText.size();
}

long statusKilobytes(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) value = std::atol(line + n + 1);
    std::fclose(f);
    return value;
}

struct Fixture {
    exstest::TempDir dir;
    std::string instrument;
    std::vector<std::string> samplePaths;
    std::string sfzText;  // what the floor writes
    std::size_t fileSize = 0;
};

Fixture& fixture(int zones) {
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto& f = cache[zones];
    if (f) return *f;
    f = std::make_unique<Fixture>();
    f->instrument = exstest::writeBenchInstrument(f->dir, zones, &f->samplePaths);
    struct stat st;
    ::stat(f->instrument.c_str(), &st);
    f->fileSize = static_cast<std::size_t>(st.st_size);
    f->sfzText = conversion::DoTheConversion(f->instrument, benchOptions()).sfzText;
    return *f;
}

// One measurement in a fresh process: this program with "--cold".
struct ColdRun {
    double seconds = 0;
    double peakExtraMB = 0;  // resident memory added at the peak
};

std::string selfPath() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) std::abort();
    return std::string(buf, static_cast<std::size_t>(n));
}

ColdRun runCold(const char* what, const Fixture& f, const std::string& sfzFile) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string self = selfPath();
    std::vector<std::string> args = {self, "--cold", what, f.instrument, sfzFile};
    for (const auto& p : f.samplePaths) args.push_back(p);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ColdRun run;
    char buf[128] = {};
    std::size_t got = 0;
    for (ssize_t n; (n = ::read(pipeFds[0], buf + got, sizeof buf - 1 - got)) > 0;) got += static_cast<std::size_t>(n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(buf, "%lf %lf", &run.seconds, &run.peakExtraMB) != 2)
        std::abort();
    return run;
}

// The child's side of runCold: measures once and prints seconds and MB.
int coldChild(int argc, char** argv) {
    const std::string what = argv[2];
    const std::string instrument = argv[3];
    std::vector<std::string> samplePaths(argv + 5, argv + argc);
    std::string sfzText;
    if (what == "floor") {
        // The text the floor writes comes from a file; it is not counted.
        std::FILE* in = std::fopen(argv[4], "rb");
        if (!in) return 1;
        char block[65536];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) sfzText.append(block, n);
        std::fclose(in);
    }
    const long before = statusKilobytes("VmRSS:");
    const auto t0 = Clock::now();
    if (what == "floor")
        floorOnce(instrument, samplePaths, sfzText);
    else
        engineOnce(instrument);
    const double seconds = secondsSince(t0);
    const long peak = statusKilobytes("VmHWM:");
    std::printf("%.9f %.3f\n", seconds, static_cast<double>(peak - before) / 1024.0);
    return 0;
}

struct Figures {
    double warmEngine = 0, warmFloor = 0, coldEngine = 0, coldFloor = 0;
    double peakMB = 0, budgetMB = 0;
};
std::map<int, Figures> g_figures;

void BM_Warm(benchmark::State& state) {
    const int zones = static_cast<int>(state.range(0));
    Fixture& f = fixture(zones);
    engineOnce(f.instrument);
    floorOnce(f.instrument, f.samplePaths, f.sfzText);
    std::vector<double> engine, floor;
    for (auto _ : state) {
        auto t0 = Clock::now();
        engineOnce(f.instrument);
        engine.push_back(secondsSince(t0));
        state.SetIterationTime(engine.back());
        t0 = Clock::now();
        floorOnce(f.instrument, f.samplePaths, f.sfzText);
        floor.push_back(secondsSince(t0));
    }
    auto& fig = g_figures[zones];
    fig.warmEngine = median(engine);
    fig.warmFloor = median(floor);
    state.counters["engine_ms"] = fig.warmEngine * 1e3;
    state.counters["floor_ms"] = fig.warmFloor * 1e3;
    state.counters["ratio"] = fig.warmEngine / fig.warmFloor;
    state.counters["ns_per_zone"] = fig.warmEngine * 1e9 / zones;
}

void BM_Cold(benchmark::State& state) {
    const int zones = static_cast<int>(state.range(0));
    Fixture& f = fixture(zones);
    const std::string sfzFile = f.dir.write("floor.sfz", f.sfzText);
    std::vector<double> engine, floor, peak;
    for (auto _ : state) {
        const ColdRun e = runCold("engine", f, sfzFile);
        engine.push_back(e.seconds);
        peak.push_back(e.peakExtraMB);
        state.SetIterationTime(e.seconds);
        floor.push_back(runCold("floor", f, sfzFile).seconds);
    }
    auto& fig = g_figures[zones];
    fig.coldEngine = median(engine);
    fig.coldFloor = median(floor);
    fig.peakMB = median(peak);
    fig.budgetMB = static_cast<double>(f.fileSize + f.sfzText.size()) / (1 << 20);
    state.counters["engine_ms"] = fig.coldEngine * 1e3;
    state.counters["floor_ms"] = fig.coldFloor * 1e3;
    state.counters["ratio"] = fig.coldEngine / fig.coldFloor;
    state.counters["ns_per_zone"] = fig.coldEngine * 1e9 / zones;
    state.counters["peak_MB"] = fig.peakMB;
    state.counters["file_sfz_MB"] = fig.budgetMB;
    state.counters["peak_ratio"] = fig.peakMB / fig.budgetMB;
}

void printSummary() {
    std::printf("\n%-9s %-6s %11s %11s %7s %7s   %s\n", "zones", "", "engine ms", "floor ms", "ratio", "goal",
                "ns/zone");
    for (const auto& [zones, fig] : g_figures) {
        if (fig.warmFloor > 0)
            std::printf("%-9d %-6s %11.2f %11.2f %7.2f %7s   %.0f\n", zones, "warm", fig.warmEngine * 1e3,
                        fig.warmFloor * 1e3, fig.warmEngine / fig.warmFloor, "<=1.15", fig.warmEngine * 1e9 / zones);
        if (fig.coldFloor > 0)
            std::printf("%-9d %-6s %11.2f %11.2f %7.2f %7s   %.0f\n", zones, "cold", fig.coldEngine * 1e3,
                        fig.coldFloor * 1e3, fig.coldEngine / fig.coldFloor, "<=1.3", fig.coldEngine * 1e9 / zones);
        if (fig.budgetMB > 0)
            std::printf("%-9d %-6s %8.1f MB peak   %8.1f MB file+SFZ   %5.2f   <=1.5\n", zones, "memory", fig.peakMB,
                        fig.budgetMB, fig.peakMB / fig.budgetMB);
    }
    const auto small = g_figures.find(10000), large = g_figures.find(1000000);
    if (small != g_figures.end() && large != g_figures.end()) {
        const auto& s = small->second;
        const auto& l = large->second;
        if (s.warmEngine > 0 && l.warmEngine > 0)
            std::printf("per zone 1M / 10k, warm: %.2f (goal <=1.3)\n", (l.warmEngine / 1e6) / (s.warmEngine / 1e4));
        if (s.coldEngine > 0 && l.coldEngine > 0)
            std::printf("per zone 1M / 10k, cold: %.2f (goal <=1.3)\n", (l.coldEngine / 1e6) / (s.coldEngine / 1e4));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The application's memory settings, in the children too.
    if (argc >= 5 && std::strcmp(argv[1], "--cold") == 0) return coldChild(argc, argv);

    long maxZones = 1000000;
    if (const char* env = std::getenv("QUORVEL_BENCH_MAX_ZONES")) maxZones = std::atol(env);
    for (const long zones : {1000L, 10000L, 100000L, 1000000L}) {
        if (zones > maxZones) break;
        const int rounds = zones >= 1000000 ? 9 : zones >= 100000 ? 9 : 15;
        benchmark::RegisterBenchmark("BM_Warm", BM_Warm)
            ->Arg(zones)
            ->Iterations(rounds)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Cold", BM_Cold)
            ->Arg(zones)
            ->Iterations(rounds)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
