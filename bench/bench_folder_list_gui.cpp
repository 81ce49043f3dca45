// The instrument folder list as the main window shows it, offscreen with
// real widgets, "Hide converted files" ticked: the window's refill of its
// list and the pass of the event loop that lays the list out, at 10,000 and
// 100,000 instruments, each time beside a bare listing of the same folder.
// The current instrument changes between two of the folder's at every
// refill, so the list always shows new rows (a list that would show the same
// rows again keeps them).
#include "app/App.h"
#include "folder_list_bench.h"
#include "gui_bench_app.h"
#include "platform/FileItem.h"
#include "ui/main_window/Window1.h"

#include <QCoreApplication>

namespace {

void BM_WindowFolderList(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto& dir = folderbench::folderOf(n);
    const platform::FileItem current[] = {*platform::FileItem::fromPath(dir / folderbench::currentOf(n)),
                                          *platform::FileItem::fromPath(dir / folderbench::currentOf(n + 4))};
    int refills = 0;
    ui::Window1* w = ui::Window1::existing();
    w->btnIgnoreConvertedFiles()->setChecked(true);
    const auto folder = *platform::FileItem::fromPath(dir.path());
    folderbench::timeBesideReaddir(state, [&] {
        app::app()->globalfolderitem = current[refills++ % 2];
        w->FuelleFileListe(folder);
        QCoreApplication::processEvents();
    });
    w->btnIgnoreConvertedFiles()->setChecked(false);
    state.counters["rows"] = w->lstBoxFileList()->count();
}

}  // namespace

FOLDER_BENCHMARK(BM_WindowFolderList);

int main(int argc, char** argv) {
    benchapp::Application application(argc, argv);
    return folderbench::runWithSummary(argc, argv, "window");
}
