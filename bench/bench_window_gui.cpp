// The main window at work, offscreen with real widgets:
// - converting the instruments of 10,000 and 100,000 zones (64 groups, 2,000
//   samples whose files exist) through the "refresh" button: busy state
//   with the wait window, folder list, listing, per-region event passes,
//   preview and clipboard; reported next to the engine's own time for the
//   same file (the reference), measured in the same run, and their ratio
//   (goal: at most 1.3);
// - filling the instrument folder list of a folder with 10,000 instruments
//   and 5,000 SFZ files, "Hide converted files" ticked, and the pass of the
//   event loop that lays the list out.
#include "app/App.h"
#include "conversion/ConversionRun.h"
#include "gui_bench_app.h"
#include "support/BenchInstruments.h"
#include "ui/main_window/Window1.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace {

ui::Window1* window() { return ui::Window1::existing(); }

struct BenchInstrument {
    exstest::TempDir dir;
    std::string path;
};

const BenchInstrument& benchInstrument(int zones) {
    static std::map<int, std::unique_ptr<BenchInstrument>> made;
    auto& f = made[zones];
    if (!f) {
        f = std::make_unique<BenchInstrument>();
        f->path = exstest::writeBenchInstrument(f->dir, zones);
    }
    return *f;
}

conversion::ConversionOptions defaultOptions() {
    conversion::ConversionOptions o;
    o.appNameAndVersion = app::app()->strAppNameAndVersion;
    return o;
}

void BM_EngineConversion(benchmark::State& state) {
    const std::string& path = benchInstrument(int(state.range(0))).path;
    for (auto _ : state) {
        const auto r = conversion::DoTheConversion(path, defaultOptions());
        if (!r.converted()) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(r);
    }
}

// Each iteration converts once through the window (timed) and once through
// the engine alone (not timed by the benchmark, timed here), so both see the
// same machine load; the ratio is that of the sums.
void BM_WindowConversion(benchmark::State& state) {
    const std::string& path = benchInstrument(int(state.range(0))).path;
    app::app()->globalfolderitem = platform::FileItem::fromPath(path);
    ui::Window1* w = window();
    using Clock = std::chrono::steady_clock;
    double windowSeconds = 0, engineSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        w->PushButton1()->click();
        windowSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        if (w->textfilestring.empty()) state.SkipWithError("nothing converted");
        // What the event loop does once the click has returned: deletes the
        // objects that were let go (the wait window itself is kept).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(conversion::DoTheConversion(path, defaultOptions()));
        engineSeconds += std::chrono::duration<double>(Clock::now() - t1).count();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["window_ms"] = windowSeconds / n * 1e3;
    state.counters["engine_ms"] = engineSeconds / n * 1e3;  // the reference
    state.counters["window_per_engine"] = windowSeconds / engineSeconds;
    state.counters["preview_lines"] = w->EditField2()->lineCount();
}

void BM_WindowFolderList(benchmark::State& state) {
    static exstest::TempDir dir;
    static bool made = false;
    if (!made) {
        exstest::writeInstrumentFolder(dir);
        made = true;
    }
    // Two current instruments by turns: the list shows new rows at every
    // refill (a list that would show the same rows again keeps them).
    const platform::FileItem current[] = {*platform::FileItem::fromPath(dir / "Instrument 5001.exs"),
                                          *platform::FileItem::fromPath(dir / "Instrument 5003.exs")};
    int refills = 0;
    ui::Window1* w = window();
    w->btnIgnoreConvertedFiles()->setChecked(true);
    const auto folder = *platform::FileItem::fromPath(dir.path());
    for (auto _ : state) {
        app::app()->globalfolderitem = current[refills++ % 2];
        w->FuelleFileListe(folder);
        QCoreApplication::processEvents();
    }
    w->btnIgnoreConvertedFiles()->setChecked(false);
    state.counters["rows"] = w->lstBoxFileList()->count();
}

}  // namespace

BENCHMARK(BM_EngineConversion)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowConversion)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFolderList)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchapp::Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
