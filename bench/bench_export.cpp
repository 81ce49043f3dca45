// The export of a converted instrument of 1,000,000 zones whose copy list
// names 120 sample files (of 64 KiB each), with the sample copy and without
// it. The instrument is converted once, before anything is timed; each
// export then writes the SFZ file (and, with the copy, copies the samples
// into "<base name> Samples", replacing the copies of the run before). The
// pending-event pass is a hook that looks at the clock and lets 15 ms pass
// between two calls, as the window's does.
//
//   QUORVEL_BENCH_EXPORT_ZONES   zones of the instrument (default 1000000)
//
// The instrument lies in $TMPDIR (default /tmp).

#include "conversion/ConversionRun.h"
#include "conversion/Export.h"
#include "support/ExsWriter.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

constexpr int kSamples = 120;

struct Setup {
    exstest::TempDir dir;
    conversion::ConversionResult converted;
    int zones = 1000000;

    Setup() {
        if (const char* text = std::getenv("QUORVEL_BENCH_EXPORT_ZONES"); text && std::atoi(text) > 0)
            zones = std::atoi(text);
        const std::string folder = dir.mkdir("Library");
        exstest::ExsBuilder b;
        b.name("Export");
        b.group({.name = "All"});
        for (int s = 0; s < kSamples; ++s) {
            const std::string name = "Take " + std::to_string(s) + ".wav";
            dir.write("Library/" + name, std::string(64 * 1024, static_cast<char>(s)));
            b.sample({.name = name, .path = folder, .length = 100000});
        }
        for (int z = 0; z < zones; ++z)
            b.zone({.rootKey = static_cast<std::uint8_t>(z % 128), .group = 0, .sample = z % kSamples});
        const std::string path = dir / "Library/Export.exs";
        exstest::writeFile(path, b.build());
        conversion::ConversionOptions options;
        options.pathMode = conversion::SamplePathMode::NoPathOffset;
        converted = conversion::DoTheConversion(path, options);
        if (!converted.converted() || converted.copyList.size() != static_cast<std::size_t>(zones))
            throw std::runtime_error("the bench instrument did not convert with its copy list");
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_Export(benchmark::State& state) {
    Setup& s = setup();
    conversion::ExportRequest request;
    request.sfzText = s.converted.sfzText;
    request.instrumentPath = s.dir / "Library/Export.exs";
    request.instrumentFolder = s.converted.instrumentFolder;
    request.instrumentRights = s.converted.instrumentRights;
    request.copySamples = state.range(0) != 0;
    request.copyList = s.converted.copyList;
    // As the window's pass: at most one every 15 ms.
    auto last = std::chrono::steady_clock::now();
    long passes = 0;
    conversion::ExportHooks hooks;
    hooks.beforeEntry = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (now - last >= std::chrono::milliseconds(15)) {
            last = now;
            ++passes;
        }
        return conversion::HookAnswer::Continue;
    };
    for (auto _ : state) {
        const conversion::ExportResult r = conversion::exportInstrument(request, hooks);
        if (!r.complete()) {
            state.SkipWithError("the export was not complete");
            break;
        }
        benchmark::DoNotOptimize(r.copy.copied);
    }
    state.counters["entries"] = static_cast<double>(request.copySamples ? request.copyList.size() : 0);
    state.counters["passes"] = static_cast<double>(passes) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_Export)->ArgName("copy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
