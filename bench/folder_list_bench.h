#pragma once
// What the two folder-list benchmarks share: folders of 10,000 and 100,000
// instruments (every third named ".EXS") with an SFZ file beside every
// second one, made once per size; the reference, a bare listing of such a
// folder (opendir, readdir of every entry, closedir); and the summary that
// prints each figure beside its reference with the ratio, and the time per
// entry at 100,000 against that at 10,000.

#include "support/BenchInstruments.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <dirent.h>

namespace folderbench {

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

inline void BM_Readdir(benchmark::State& state) {
    const std::string path = folderOf(static_cast<int>(state.range(0))).path();
    std::size_t entries = 0;
    for (auto _ : state) {
        entries = 0;
        DIR* dir = ::opendir(path.c_str());
        while (const dirent* e = ::readdir(dir)) {
            benchmark::DoNotOptimize(e->d_name[0]);
            ++entries;
        }
        ::closedir(dir);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

// Keeps the median of each benchmark for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration && r.aggregate_name != "median") continue;
            std::string name = r.run_name.function_name;  // without its namespace
            if (const auto colon = name.rfind(':'); colon != std::string::npos) name.erase(0, colon + 1);
            medians_[name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // `what` beside the reference at each size, and the growth per entry.
    void printSummary(const char* title, const char* what) const {
        std::printf("\n%s, medians (goal: <= 2.0 x readdir; per entry at 100k <= 1.3 x that at 10k)\n", title);
        std::printf("%-8s %10s %10s %7s\n", "entries", "readdir", title, "ratio");
        for (const int n : kSizes) {
            const double ref = at("BM_Readdir", n), figure = at(what, n);
            if (ref > 0) std::printf("%-8d %7.2f ms %7.2f ms %7.2f\n", n, ref, figure, figure / ref);
        }
        std::printf("time per entry at 100k / at 10k: readdir %.2f, %s %.2f\n", growth("BM_Readdir"), title,
                    growth(what));
    }

private:
    double at(const std::string& name, int n) const {
        const auto it = medians_.find(name + "/" + std::to_string(n));
        return it == medians_.end() ? 0.0 : it->second;  // milliseconds
    }
    double growth(const std::string& name) const {
        const double small = at(name, kSizes[0]) / kSizes[0], large = at(name, kSizes[1]) / kSizes[1];
        return small > 0 ? large / small : 0.0;
    }
    std::map<std::string, double> medians_;
};

// Makes the folders, runs the benchmarks and prints the summary of the
// benchmark `name` against the bare listing, as `label`.
inline int runWithSummary(int& argc, char** argv, const char* label, const char* name) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const int n : kSizes) folderOf(n);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printSummary(label, name);
    return 0;
}

}  // namespace folderbench

#define FOLDER_BENCHMARK(fn)            \
    BENCHMARK(fn)                       \
        ->Arg(folderbench::kSizes[0])   \
        ->Arg(folderbench::kSizes[1])   \
        ->Unit(benchmark::kMillisecond) \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly()
