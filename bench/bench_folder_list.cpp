// The instrument folder list as the model builds it, "Hide converted files"
// ticked: the folder's names read and the listing made (sorted rows, the
// current one, its neighbours, converted ones hidden), at 10,000 and 100,000
// instruments, each time beside a bare listing of the same folder.
#include "folder_list_bench.h"
#include "model/InstrumentFolder.h"

namespace {

void BM_ModelFolderList(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = folderbench::folderOf(n).path(), current = folderbench::currentOf(n);
    std::size_t rows = 0;
    folderbench::timeBesideReaddir(state, [&] {
        const auto listing =
            model::ListInstrumentFolder(model::FolderNames::read(path, model::MattersToListing), current, true);
        rows = listing.rowCount();
        benchmark::DoNotOptimize(listing);
    });
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

FOLDER_BENCHMARK(BM_ModelFolderList);

int main(int argc, char** argv) { return folderbench::runWithSummary(argc, argv, "model"); }
