// Converts built instruments of 1,000, 10,000 and 100,000 zones (64 groups,
// 2,000 samples whose files exist) and reports each conversion next to the
// floor measured in the same run: reading the file plus one existence test
// per sample path. Also reports the peak extra memory of one conversion.
#include "conversion/ConversionRun.h"
#include "platform/FileItem.h"
#include "platform/Memory.h"
#include "support/BenchInstruments.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace {

struct Fixture {
    exstest::TempDir dir;
    std::string instrument;
    std::vector<std::string> samplePaths;
    std::size_t fileSize = 0;
};

Fixture& fixture(int zones) {
    static std::map<int, std::unique_ptr<Fixture>> cache;
    auto& f = cache[zones];
    if (f) return *f;
    f = std::make_unique<Fixture>();
    f->instrument = exstest::writeBenchInstrument(f->dir, zones, &f->samplePaths);
    f->fileSize = platform::FileItem::fromPath(f->instrument)->readAll().size();
    return *f;
}

double floorSeconds(const Fixture& f) {
    const auto t0 = std::chrono::steady_clock::now();
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i) {
        benchmark::DoNotOptimize(platform::FileItem::fromPath(f.instrument)->readAll());
        struct stat st;
        for (const auto& p : f.samplePaths) benchmark::DoNotOptimize(::stat(p.c_str(), &st));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kRounds;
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

// Peak resident memory that one conversion adds, measured in a child whose
// high-water mark is reset first.
double peakExtraMegabytes(const Fixture& f, const conversion::ConversionOptions& o) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        malloc_trim(0);  // start from the memory in use, not what is kept for reuse
        if (std::FILE* c = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", c);
            std::fclose(c);
        }
        const long before = statusKilobytes("VmRSS:");
        const auto r = conversion::DoTheConversion(f.instrument, o);
        const long peak = statusKilobytes("VmHWM:");
        const double mb = static_cast<double>(peak - before) / 1024.0;
        (void)!::write(pipeFds[1], &mb, sizeof mb);
        _exit(r.converted() ? 0 : 1);
    }
    double mb = -1;
    ::close(pipeFds[1]);
    (void)!::read(pipeFds[0], &mb, sizeof mb);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return mb;
}

void BM_Conversion(benchmark::State& state) {
    const int zones = static_cast<int>(state.range(0));
    Fixture& f = fixture(zones);
    conversion::ConversionOptions o;
    o.appNameAndVersion = "Quorvel bench";
    std::size_t sfzSize = 0;
    // One conversion first, as an application has made before: the memory it
    // frees is what the next one reuses.
    benchmark::DoNotOptimize(conversion::DoTheConversion(f.instrument, o));
    for (auto _ : state) {
        const auto r = conversion::DoTheConversion(f.instrument, o);
        if (!r.converted()) state.SkipWithError("conversion failed");
        sfzSize = r.sfzText.size();
        benchmark::DoNotOptimize(r);
    }
    const double floor = floorSeconds(f);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["zones"] = zones;
    state.counters["file_MB"] = static_cast<double>(f.fileSize) / (1 << 20);
    state.counters["sfz_MB"] = static_cast<double>(sfzSize) / (1 << 20);
    state.counters["peak_extra_MB"] = peakExtraMegabytes(f, o);
    state.counters["memory_budget_MB"] = 10.0 * static_cast<double>(f.fileSize + sfzSize) / (1 << 20);
    state.SetItemsProcessed(state.iterations() * zones);
}

}  // namespace

BENCHMARK(BM_Conversion)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
    // The application keeps freed memory the same way.
    platform::KeepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
