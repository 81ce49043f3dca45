#pragma once
// What the two folder-list benchmarks share: folders of 10,000 and 100,000
// instruments (every third named ".EXS") with an SFZ file beside every
// second one, made once per size; the reference, a bare listing of such a
// folder (opendir, readdir of every entry, closedir), timed in the same
// iterations as the work it is the reference for, so that both meet the
// same load of a shared machine; and the summary that
// prints each figure beside its reference with the ratio, and the time per
// entry at 100,000 against that at 10,000.

#include "bench_support.h"
#include "support/BenchInstruments.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>

namespace folderbench {

using benchsupport::median;

constexpr int kSizes[] = {10000, 100000};

inline const exstest::TempDir& folderOf(int n) {
    static std::map<int, std::unique_ptr<exstest::TempDir>> made;
    auto& dir = made[n];
    if (!dir) {
        dir = std::make_unique<exstest::TempDir>();
        exstest::writeInstrumentFolder(*dir, n);
    }
    return *dir;
}

// The current instrument: one in the middle of the list.
inline std::string currentOf(int n) { return "Instrument " + std::to_string(n / 2 + 1) + ".exs"; }

// One bare listing of the folder; the number of its entries.
inline std::size_t readdirOnce(const std::string& path) {
    std::size_t entries = 0;
    DIR* dir = ::opendir(path.c_str());
    while (const dirent* e = ::readdir(dir)) {
        benchmark::DoNotOptimize(e->d_name[0]);
        ++entries;
    }
    ::closedir(dir);
    return entries;
}

// Times `work` on the folder of state.range(0) instruments, each iteration
// right after one bare listing of that folder. The listing runs twice and
// only its second run counts, so that it meets caches as warm as in a loop
// of listings alone. The benchmark's time is that of `work`; the counters
// "work_ms" and "readdir_ms" are the medians of the iterations.
template <class Work>
void timeBesideReaddir(benchmark::State& state, Work&& work) {
    using Clock = std::chrono::steady_clock;
    const std::string path = folderOf(static_cast<int>(state.range(0))).path();
    std::vector<double> own, reference;
    std::size_t entries = 0;
    for (auto _ : state) {
        readdirOnce(path);
        const auto t0 = Clock::now();
        entries = readdirOnce(path);
        const auto t1 = Clock::now();
        work();
        const auto t2 = Clock::now();
        const double workSeconds = std::chrono::duration<double>(t2 - t1).count();
        own.push_back(workSeconds);
        reference.push_back(std::chrono::duration<double>(t1 - t0).count());
        state.SetIterationTime(workSeconds);
    }
    state.counters["work_ms"] = median(own) * 1e3;
    state.counters["readdir_ms"] = median(reference) * 1e3;
    state.counters["entries"] = static_cast<double>(entries);
}

// Keeps, for each size, the medians over the repetitions of the work's
// time and of its reference's, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
            const std::string size = r.run_name.args;
            work_[size] = counter(r, "work_ms");
            reference_[size] = counter(r, "readdir_ms");
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The work beside the reference at each size, and the growth per entry.
    void printSummary(const char* title) const {
        std::printf("\n%s, medians (goal: <= 2.0 x readdir; per entry at 100k <= 1.3 x that at 10k)\n", title);
        std::printf("%-8s %10s %10s %7s\n", "entries", "readdir", title, "ratio");
        for (const int n : kSizes) {
            const double ref = at(reference_, n), figure = at(work_, n);
            if (ref > 0) std::printf("%-8d %7.2f ms %7.2f ms %7.2f\n", n, ref, figure, figure / ref);
        }
        // The last figure takes out what the machine's load did to both
        // between the two sizes.
        const double ref = growth(reference_), own = growth(work_);
        std::printf("time per entry at 100k / at 10k: readdir %.2f, %s %.2f (%.2f against readdir's)\n", ref, title,
                    own, ref > 0 ? own / ref : 0.0);
    }

private:
    using Medians = std::map<std::string, double>;  // milliseconds by size

    static double counter(const Run& r, const char* name) {
        const auto it = r.counters.find(name);
        return it == r.counters.end() ? 0.0 : static_cast<double>(it->second);
    }
    static double at(const Medians& m, int n) {
        const auto it = m.find(std::to_string(n));
        return it == m.end() ? 0.0 : it->second;
    }
    static double growth(const Medians& m) {
        const double small = at(m, kSizes[0]) / kSizes[0], large = at(m, kSizes[1]) / kSizes[1];
        return small > 0 ? large / small : 0.0;
    }
    Medians work_, reference_;
};

// Makes the folders, runs the benchmark and prints the summary of its work
// against the bare listing, as `label`.
inline int runWithSummary(int& argc, char** argv, const char* label) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const int n : kSizes) folderOf(n);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printSummary(label);
    return 0;
}

}  // namespace folderbench

#define FOLDER_BENCHMARK(fn)            \
    BENCHMARK(fn)                       \
        ->Arg(folderbench::kSizes[0])   \
        ->Arg(folderbench::kSizes[1])   \
        ->Unit(benchmark::kMillisecond) \
        ->UseManualTime()               \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly()
