// Fills the instrument folder list for a folder of 10,000 instruments and
// 5,000 SFZ files with "Hide converted files" ticked: one listing of the
// folder and the sorted rows with their neighbours.
#include "model/InstrumentFolder.h"
#include "platform/FileItem.h"
#include "support/BenchInstruments.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FolderList(benchmark::State& state) {
    static exstest::TempDir dir;
    static bool made = false;
    if (!made) {
        exstest::writeInstrumentFolder(dir);
        made = true;
    }
    const auto folder = *platform::FileItem::fromPath(dir.path());
    std::size_t rows = 0;
    for (auto _ : state) {
        auto listing = model::ListInstrumentFolder(folder.fileNames(), "Instrument 5001.exs", true);
        rows = listing.rows.size();
        benchmark::DoNotOptimize(listing);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK(BM_FolderList)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
