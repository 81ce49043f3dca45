// Whole conversions of built instruments of 1,000 to 1,000,000 zones (64
// groups, 2,000 samples whose files exist), each beside its floor measured
// in the same run. The floor does in one thread the work the output needs
// (conversion_floor.h). Both are timed in wall time and in the process's CPU
// time, medians of 7:
//   warm: engine and floor alternate in this process after a first run of each;
//   cold: every measurement is a fresh process (this program started again
//         by exec), as a user gets the first conversion at launch; the engine's
//         child also reports the peak memory the conversion added, beside
//         file + SFZ text.
// Then, in fresh processes, the memory and threads after a conversion of the
// smallest instrument, alone and after one of the largest.
//
// QUORVEL_BENCH_MAX_ZONES limits the largest size (CI runs up to 100,000).
#include "bench_support.h"
#include "conversion/ConversionRun.h"
#include "conversion_floor.h"
#include "support/BenchInstruments.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Declared for posix_spawn, so each child starts with this process's environment.
extern char** environ;

namespace {

using benchsupport::median;

using Clock = std::chrono::steady_clock;

// CPU time of the whole process, summed over all its threads, so work the engine spreads over
// threads counts in full where wall time would not show it.
double cpuSeconds() {
    timespec t;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Time {
    double wall = 0, cpu = 0;
};

// Takes wall and CPU readings on either side of `work` and returns both differences in seconds.
template <class Work>
Time timed(Work&& work) {
    const auto wall0 = Clock::now();
    const double cpu0 = cpuSeconds();
    work();
    return {std::chrono::duration<double>(Clock::now() - wall0).count(), cpuSeconds() - cpu0};
}

conversion::ConversionOptions benchOptions() {
    conversion::ConversionOptions o;
    o.appNameAndVersion = "Quorvel bench";
    return o;
}

// Aborting on a failed conversion keeps a failure from being recorded as a fast run.
void engineOnce(const std::string& instrument) {
    const auto r = conversion::DoTheConversion(instrument, benchOptions());
    if (!r.converted()) std::abort();
    benchmark::DoNotOptimize(r);
}

// Returns the number after the first line of /proc/self/status that starts with `field` (the last
// such line if several match), or -1 if the file or field is missing. For "VmRSS:\t  12345 kB",
// atol starts one character past "VmRSS:", skips the blanks and gives 12345 (kB). "Threads:" gives
// a count.
long statusValue(const char* field) {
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
    std::vector<std::string> sampleFolders;
    bench::OutputPieces pieces;
    std::string piecesFile;  // the pieces, for the floor's cold children
    std::size_t fileSize = 0, sfzSize = 0;
};

// Built once per zone count and kept in a static map, so warm, cold and summary runs share one
// instrument. Its TempDir lives as long as the cache. One untimed conversion supplies the SFZ size
// and the pieces the floor must produce.
Fixture& fixture(int zones) {
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto& f = cache[zones];
    if (f) return *f;
    f = std::make_unique<Fixture>();
    std::vector<std::string> samplePaths;
    f->instrument = exstest::writeBenchInstrument(f->dir, zones, &samplePaths);
    f->sampleFolders = bench::foldersOf(samplePaths);
    struct stat st;
    ::stat(f->instrument.c_str(), &st);
    // The instrument's file size is half of the memory budget that BM_Cold compares the peak
    // against.
    f->fileSize = static_cast<std::size_t>(st.st_size);
    const auto r = conversion::DoTheConversion(f->instrument, benchOptions());
    f->sfzSize = r.sfzText.size();
    std::string listing;
    for (const std::string& line : r.listingLines) listing.append(line).append("\n");
    // Drops the last newline, so the listing is its lines joined by "\n". It stays empty when
    // there are no lines.
    if (!listing.empty()) listing.pop_back();
    f->pieces = bench::OutputPieces::of({r.sfzText, listing});
    // The floor's cold children load the pieces from this file because they do not build a
    // fixture.
    f->piecesFile = f->dir / "pieces";
    f->pieces.save(f->piecesFile);
    return *f;
}

std::string selfPath() {
    char buf[4096];
    // readlink does not add a terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) std::abort();
    return std::string(buf, static_cast<std::size_t>(n));
}

// Runs this program with `args` after its own name and reads the numbers it
// prints.
std::vector<double> runChild(std::vector<std::string> args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and the child does not keep the read end.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string self = selfPath();
    args.insert(args.begin(), self);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that fails or is killed by a signal aborts the whole benchmark.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    std::vector<double> numbers;
    char* at = out.data();
    // Parses numbers until strtod stops advancing. For "0.1 0.2 3.0\n" it pushes 0.1, 0.2 and 3.0,
    // then a 0 whose end equals `at`, which stops the loop. pop_back removes that last 0.
    for (char* end; (numbers.push_back(std::strtod(at, &end)), end != at); at = end) {
    }
    numbers.pop_back();
    return numbers;
}

// The children's side. "--cold engine|floor <instrument> <pieces> <folders...>":
// one measurement, printed as wall and CPU seconds and the peak MB added.
// "--memory <instrument>...": converts each in turn, then prints resident
// MB and threads.
int child(int argc, char** argv) {
    if (std::strcmp(argv[1], "--memory") == 0) {
        for (int i = 2; i < argc; ++i) engineOnce(argv[i]);
        // VmRSS in kB divided by 1024 gives MB, followed by the thread count.
        std::printf("%.3f %ld\n", static_cast<double>(statusValue("VmRSS:")) / 1024.0, statusValue("Threads:"));
        return 0;
    }
    const bool engine = std::strcmp(argv[2], "engine") == 0;
    const std::string instrument = argv[3];
    bench::OutputPieces pieces;
    // Only the floor needs the pieces, but argv[4] is positional for both kinds, so the folders
    // always start at argv[5].
    if (!engine) pieces = bench::OutputPieces::load(argv[4]);
    const std::vector<std::string> folders(argv + 5, argv + argc);
    const long before = statusValue("VmRSS:");
    const Time t = timed([&] {
        if (engine)
            engineOnce(instrument);
        else
            benchmark::DoNotOptimize(bench::floorOnce(instrument, folders, pieces));
    });
    // VmHWM is the process's peak since it started, so subtracting the resident size before the
    // work gives the growth during it. A `before` of 20,000 kB and a peak of 120,000 kB print
    // 97.656 MB.
    const long peak = statusValue("VmHWM:");
    std::printf("%.9f %.9f %.3f\n", t.wall, t.cpu, static_cast<double>(peak - before) / 1024.0);
    return 0;
}

// Filled per zone count by BM_Warm and BM_Cold. A Time left at zero means that benchmark did not
// run, and printSummary skips its row.
struct Figures {
    Time warmEngine, warmFloor, coldEngine, coldFloor;
    double peakMB = 0, budgetMB = 0;
};
std::map<int, Figures> g_figures;

void BM_Warm(benchmark::State& state) {
    const int zones = static_cast<int>(state.range(0));
    Fixture& f = fixture(zones);
    // One untimed run of each, so warm figures leave out first-run costs.
    engineOnce(f.instrument);
    bench::floorOnce(f.instrument, f.sampleFolders, f.pieces);
    std::vector<double> engineWall, engineCpu, floorWall, floorCpu;
    for (auto _ : state) {
        const Time e = timed([&] { engineOnce(f.instrument); });
        // Only the engine's wall time becomes the iteration time. The floor's times are kept for
        // the medians and ratios.
        state.SetIterationTime(e.wall);
        const Time fl =
            timed([&] { benchmark::DoNotOptimize(bench::floorOnce(f.instrument, f.sampleFolders, f.pieces)); });
        engineWall.push_back(e.wall);
        engineCpu.push_back(e.cpu);
        floorWall.push_back(fl.wall);
        floorCpu.push_back(fl.cpu);
    }
    auto& fig = g_figures[zones];
    fig.warmEngine = {median(engineWall), median(engineCpu)};
    fig.warmFloor = {median(floorWall), median(floorCpu)};
    // A ratio above 1 means the engine took longer than its floor.
    state.counters["wall_ratio"] = fig.warmEngine.wall / fig.warmFloor.wall;
    state.counters["cpu_ratio"] = fig.warmEngine.cpu / fig.warmFloor.cpu;
}

void BM_Cold(benchmark::State& state) {
    const int zones = static_cast<int>(state.range(0));
    Fixture& f = fixture(zones);
    // args[1] is filled in before each spawn with "engine" or "floor".
    std::vector<std::string> args = {"--cold", "", f.instrument, f.piecesFile};
    args.insert(args.end(), f.sampleFolders.begin(), f.sampleFolders.end());
    std::vector<double> engineWall, engineCpu, floorWall, floorCpu, peak;
    for (auto _ : state) {
        args[1] = "engine";
        const auto e = runChild(args);
        args[1] = "floor";
        const auto fl = runChild(args);
        // Each cold child must print exactly wall, CPU and peak.
        if (e.size() != 3 || fl.size() != 3) std::abort();
        state.SetIterationTime(e[0]);
        engineWall.push_back(e[0]);
        engineCpu.push_back(e[1]);
        peak.push_back(e[2]);
        floorWall.push_back(fl[0]);
        floorCpu.push_back(fl[1]);
    }
    auto& fig = g_figures[zones];
    fig.coldEngine = {median(engineWall), median(engineCpu)};
    fig.coldFloor = {median(floorWall), median(floorCpu)};
    fig.peakMB = median(peak);
    // File plus SFZ text in MiB. The summary checks peak / budget against 2.2.
    fig.budgetMB = static_cast<double>(f.fileSize + f.sfzSize) / (1 << 20);
    state.counters["wall_ratio"] = fig.coldEngine.wall / fig.coldFloor.wall;
    state.counters["cpu_ratio"] = fig.coldEngine.cpu / fig.coldFloor.cpu;
    state.counters["peak_ratio"] = fig.peakMB / fig.budgetMB;
}

void printRow(int zones, const char* what, const Time& engine, const Time& floor) {
    // A floor that was never measured has wall 0, so the row is skipped rather than divided by
    // zero.
    if (floor.wall <= 0) return;
    std::printf("%-9d %-5s %10.2f %10.2f %6.2f %10.2f %10.2f %6.2f\n", zones, what, engine.wall * 1e3, floor.wall * 1e3,
                engine.wall / floor.wall, engine.cpu * 1e3, floor.cpu * 1e3, engine.cpu / floor.cpu);
}

void printSummary() {
    std::printf("\n%-9s %-5s %10s %10s %6s %10s %10s %6s\n", "zones", "", "wall ms", "floor", "ratio", "cpu ms",
                "floor", "ratio");
    for (const auto& [zones, fig] : g_figures) {
        printRow(zones, "warm", fig.warmEngine, fig.warmFloor);
        printRow(zones, "cold", fig.coldEngine, fig.coldFloor);
        if (fig.budgetMB > 0)
            std::printf("%-9d peak %8.1f MB, file + SFZ %8.1f MB: %.2f (goal <=2.2)\n", zones, fig.peakMB, fig.budgetMB,
                        fig.peakMB / fig.budgetMB);
    }
    // Compares CPU time per zone at 1M against 100k. With 2 s at 100k and 25 s at 1M the ratio is
    // (25/1e6)/(2/1e5) = 1.25.
    const auto mid = g_figures.find(100000), large = g_figures.find(1000000);
    if (mid != g_figures.end() && large != g_figures.end())
        for (const auto& [what, m, l] : {std::tuple{"warm", mid->second.warmEngine, large->second.warmEngine},
                                         std::tuple{"cold", mid->second.coldEngine, large->second.coldEngine}})
            if (m.cpu > 0 && l.cpu > 0)
                std::printf("CPU time per zone 1M / 100k, %s: %.2f (goal <=1.3)\n", what,
                            (l.cpu / 1e6) / (m.cpu / 1e5));

    // Memory and threads after the smallest conversion, alone and after the largest.
    if (g_figures.size() < 2) return;
    // std::map is ordered by key, so begin gives the smallest zone count and rbegin the largest.
    const int smallest = g_figures.begin()->first, largest = g_figures.rbegin()->first;
    const auto alone = runChild({"--memory", fixture(smallest).instrument});
    // Converting the largest instrument first and then the smallest shows how much memory and how
    // many threads remain compared with the smallest alone.
    const auto after = runChild({"--memory", fixture(largest).instrument, fixture(smallest).instrument});
    if (alone.size() == 2 && after.size() == 2)
        std::printf(
            "after %d zones: %.1f MB, %.0f threads; after %d then %d zones: %.1f MB (+%.1f, goal <100), "
            "%.0f threads (goal 1)\n",
            smallest, alone[0], alone[1], largest, smallest, after[0], after[0] - alone[0], after[1]);
}

}  // namespace

int main(int argc, char** argv) {
    // Child modes are handled before benchmark::Initialize, so their arguments never reach the
    // benchmark library's flag parsing.
    if (argc >= 2 && (std::strcmp(argv[1], "--cold") == 0 || std::strcmp(argv[1], "--memory") == 0))
        return child(argc, argv);

    long maxZones = 1000000;
    if (const char* env = std::getenv("QUORVEL_BENCH_MAX_ZONES")) maxZones = std::atol(env);
    // The sizes ascend, so the loop stops at the first one above the limit. A limit below 1,000,
    // including 0 from an unparsable value, registers nothing.
    for (const long zones : {1000L, 10000L, 100000L, 1000000L}) {
        if (zones > maxZones) break;
        using Bench = void (*)(benchmark::State&);
        for (const auto& [name, fn] : {std::pair<const char*, Bench>{"BM_Warm", BM_Warm}, {"BM_Cold", BM_Cold}})
            benchmark::RegisterBenchmark(name, fn)->Arg(zones)->Iterations(7)->UseManualTime()->Unit(
                benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after all benchmarks because it reads what they stored in g_figures.
    printSummary();
    return 0;
}
