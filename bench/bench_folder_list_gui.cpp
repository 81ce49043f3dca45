// The instrument folder list as the main window shows it, offscreen with
// real widgets, "Hide converted files" ticked: the window's refill of its
// list and the pass of the event loop that lays the list out, at 10,000 and
// 100,000 instruments, each time beside a bare listing of the same folder.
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
    app::app()->globalfolderitem = platform::FileItem::fromPath(dir / folderbench::currentOf(n));
    ui::Window1* w = ui::Window1::existing();
    w->btnIgnoreConvertedFiles()->setChecked(true);
    const auto folder = *platform::FileItem::fromPath(dir.path());
    folderbench::timeBesideReaddir(state, [&] {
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
