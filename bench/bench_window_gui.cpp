// The main window at work, with real widgets; run it under a virtual X
// server for figures that include drawing on screen:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb bench_window_gui
// - a click on "refresh" that converts the instrument of 1,000 or 10,000
//   zones (64 groups, 2,000 samples whose files exist), until the window has
//   painted: busy state with the wait window, folder list, listing, the
//   engine's passes, preview and clipboard. Median of 22 clicks (by the clock
//   and in the processor time of the whole process), next to the median of
//   22 conversions by the engine alone (goal: 33 ms at 1,000 zones, 100 ms at
//   10,000). Between two clicks the program is left idle until it has made
//   the next wait window;
// - the application's threads and resident memory after a conversion of
//   1,000 zones, and after one of 1,000,000 zones followed by one of 1,000;
// - the stretches without a pending-event pass when a click converts the
//   largest instrument (1,000,000 zones): from the click to the busy state's
//   pass, from there to the first pass that finds the listing shown, the
//   longest time between two passes of the cycle and their number; beside them the engine's own stretches up to
//   its first regions, without the window: reading (also alone), reading and listing, the records
//   to the sample search, and the first regions, and the longest time between two of its hook calls.
//   Medians of 3;
// - start-up: this program started anew until the main window has painted,
//   next to the same with a bare QMainWindow of that size (goal: as fast),
//   and with that window showing one label;
// - a launch with the largest instrument named on the command line, this
//   program started anew as the program starts (offscreen, or under Xvfb
//   with QT_QPA_PLATFORM=xcb): from the start to the main window's building,
//   to the wait window shown and the busy state's pass, the engine's
//   stretches as the window sees them (reading and listing up to the list
//   set in the view, the records to the sample search shown), the pass
//   after the busy state's, and on to the main window's first paint, which
//   comes after the conversion. Medians of 3.
#include "app/App.h"
#include "app/Startup.h"
#include "bench_support.h"
#include "conversion/ConversionRun.h"
#include "gui_bench_app.h"
#include "support/BenchInstruments.h"
#include "ui/dialogs/dlgModalWait.h"
#include "ui/main_window/Window1.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using benchsupport::median;

benchapp::Application* g_application = nullptr;

ui::Window1* window() { return ui::Window1::existing(); }

struct BenchInstrument {
    exstest::TempDir dir;
    std::string path;
};

// Written by a child process, so that making the instrument leaves nothing
// in this process's memory that the figures below would count.
const BenchInstrument& benchInstrument(int zones) {
    static std::map<int, std::unique_ptr<BenchInstrument>> made;
    auto& f = made[zones];
    if (!f) {
        f = std::make_unique<BenchInstrument>();
        f->path = f->dir / "Library/Bench.exs";
        const pid_t child = fork();
        if (child == 0) {
            exstest::writeBenchInstrument(f->dir, zones);
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("the bench instrument could not be written");
    }
    return *f;
}

conversion::ConversionOptions defaultOptions() {
    conversion::ConversionOptions o;
    o.appNameAndVersion = app::app()->strAppNameAndVersion;
    return o;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Passes of the event loop until `w` is on screen and has painted.
void untilPainted(QWidget* w) {
    while (!w->windowHandle() || !w->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// The processor time of the whole process so far (all its threads), in ms.
double processCpuMs() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

// With QUORVEL_BENCH_X_MARKS set, a mark in the program's stream of X
// requests (an atom looked up by name, answered by the server), so that a
// trace of the connection (xtrace) shows where each timed click begins and
// ends. Sent outside the measured time.
void markInXRequests(const char* name) {
    static const bool marks = std::getenv("QUORVEL_BENCH_X_MARKS") != nullptr;
    const auto* x11 = marks && qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;
    xcb_connection_t* c = x11->connection();
    std::free(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr));
}

// Whether the next click's wait window is made (while the program is idle
// after a busy state).
bool nextWaitWindowMade() { return dlgModalWait::preparedInstance() != nullptr; }

// Idle between two clicks, as between a user's, outside the measured time:
// what the program does then (the last wait window deleted, the next one
// made) is not the click's. Event passes for at least 100 ms, then until the
// next wait window is made; false when it was not made within 5 seconds.
bool idleUntilNextWaitWindow() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        if (t.elapsed() >= 100 && nextWaitWindowMade()) return true;
    }
    return false;
}

// A "refresh" click that converts, until the window has painted (the cycle
// ends with the pass that draws it; one more pass draws whatever was still
// asked for): its time by the clock and the processor time of the whole
// process over it. Each round also converts once with the engine alone, so
// both see the same machine load. QUORVEL_BENCH_CLICK_WITHOUT_IDLE leaves
// out the idle time between clicks: each click then builds its wait window
// itself.
void BM_WindowConversion(benchmark::State& state) {
    const std::string& path = benchInstrument(int(state.range(0))).path;
    app::app()->globalfolderitem = platform::FileItem::fromPath(path);
    ui::Window1* w = window();
    untilPainted(w);
    // A first click, not measured: the first busy state's wait window is
    // made at the click, and after it the program makes the next ahead.
    w->PushButton1()->click();
    QCoreApplication::processEvents();
    const bool idle = !std::getenv("QUORVEL_BENCH_CLICK_WITHOUT_IDLE");
    if (idle && !idleUntilNextWaitWindow()) state.SkipWithError("no wait window was made ahead");
    std::vector<double> windowMs, windowCpuMs, engineMs;
    for (auto _ : state) {
        markInXRequests("quorvel-bench-click-begin");
        const double cpu0 = processCpuMs();
        const auto t0 = Clock::now();
        w->PushButton1()->click();
        QCoreApplication::processEvents();
        windowMs.push_back(msSince(t0));
        windowCpuMs.push_back(processCpuMs() - cpu0);
        markInXRequests("quorvel-bench-click-end");
        state.SetIterationTime(windowMs.back() / 1e3);
        if (w->textfilestring.empty()) state.SkipWithError("nothing converted");
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(conversion::DoTheConversion(path, defaultOptions()));
        engineMs.push_back(msSince(t1));
        if (idle && !idleUntilNextWaitWindow()) state.SkipWithError("no wait window was made ahead");
    }
    const double windowMedian = median(windowMs), engineMedian = median(engineMs);
    state.counters["window_median_ms"] = windowMedian;
    state.counters["window_cpu_median_ms"] = median(windowCpuMs);
    state.counters["engine_median_ms"] = engineMedian;
    state.counters["window_per_engine"] = windowMedian / engineMedian;
    state.counters["preview_lines"] = w->EditField2()->lineCount();
}

// The value of a "Name:   value kB" line of /proc/self/status.
double statusValue(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size()));
    return -1;
}

// The largest instrument: 1,000,000 zones, or fewer where
// QUORVEL_BENCH_MAX_ZONES says so (CI).
int largestZones() {
    int largest = 1000000;
    if (const char* env = std::getenv("QUORVEL_BENCH_MAX_ZONES")) largest = std::min(largest, std::atoi(env));
    return largest;
}

void convertThroughTheWindow(int zones) {
    app::app()->globalfolderitem = platform::FileItem::fromPath(benchInstrument(zones).path);
    window()->PushButton1()->click();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ThreadsAndMemoryAfterLargeConversion(benchmark::State& state) {
    const int largest = largestZones();
    benchInstrument(largest);  // written before anything is measured
    benchInstrument(1000);
    for (auto _ : state) {
        convertThroughTheWindow(1000);
        state.counters["after_1k_threads"] = statusValue("Threads");
        state.counters["after_1k_rss_MB"] = statusValue("VmRSS") / 1024;
        convertThroughTheWindow(largest);
        state.counters["after_largest_rss_MB"] = statusValue("VmRSS") / 1024;
        convertThroughTheWindow(1000);
        state.counters["after_largest_1k_threads"] = statusValue("Threads");
        state.counters["after_largest_1k_rss_MB"] = statusValue("VmRSS") / 1024;
        state.counters["hwm_MB"] = statusValue("VmHWM") / 1024;
    }
}

void BM_StretchesWithoutAPass(benchmark::State& state) {
    const std::string& path = benchInstrument(largestZones()).path;
    std::vector<double> toBusyPass, toListingShownPass, readOnly, readAndList, toSurvey, toFirstRegions;
    std::vector<double> longestGaps, passCounts, longestBetweenHookCalls;
    for (auto _ : state) {
        convertThroughTheWindow(1000);
        app::app()->globalfolderitem = platform::FileItem::fromPath(path);
        Clock::time_point busyPass{}, listingShownPass{};
        Clock::time_point lastPass{};
        QObject scope;  // what the passes have queued goes with it
        double longestGap = 0;
        int passes = 0;
        // Every pass of the cycle: the busy state's first, then those of
        // the run (the first that finds the listing shown noted), up to
        // the one after it has shown its text.
        std::function<void()> eachPass = [&] {
            const auto now = Clock::now();
            const auto shown = window()->EditField2()->utf8Text();
            if (passes++ == 0)
                busyPass = now;
            else if (!shown || shown->empty())  // the run has not yet shown its text
                longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - lastPass).count());
            lastPass = now;
            if (passes > 1 && window()->ListBox1()->count() > 0 && listingShownPass == Clock::time_point{})
                listingShownPass = now;
            if (window()->isWorking()) QTimer::singleShot(0, &scope, eachPass);
        };
        QTimer::singleShot(0, &scope, eachPass);
        const auto t0 = Clock::now();
        window()->PushButton1()->click();
        toBusyPass.push_back(std::chrono::duration<double, std::milli>(busyPass - t0).count());
        toListingShownPass.push_back(std::chrono::duration<double, std::milli>(listingShownPass - busyPass).count());
        longestGaps.push_back(longestGap);
        passCounts.push_back(passes);
        state.SetIterationTime(std::chrono::duration<double>(listingShownPass - t0).count());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        Clock::time_point listed{}, surveyed{}, firstRegions{};
        // The longest time between two hook calls of the engine, from the
        // start of the run to its last call.
        Clock::time_point lastCall{};
        double longestBetweenCalls = 0;
        const auto called = [&] {
            const auto now = Clock::now();
            longestBetweenCalls =
                std::max(longestBetweenCalls, std::chrono::duration<double, std::milli>(now - lastCall).count());
            lastCall = now;
            return now;
        };
        conversion::ConversionHooks hooks;
        hooks.duringStretch = [&](conversion::Stretch) {
            called();
            return conversion::HookAnswer::Continue;
        };
        hooks.listingReady = [&](const std::vector<std::string>&) { listed = called(); };
        hooks.surveyReady = [&](const conversion::SampleSurvey&) { surveyed = called(); };
        hooks.afterRegions = [&](std::uint32_t) {
            const auto now = called();
            if (firstRegions == Clock::time_point{}) firstRegions = now;
            return conversion::HookAnswer::Continue;
        };
        const auto t1 = Clock::now();
        lastCall = t1;
        benchmark::DoNotOptimize(conversion::DoTheConversion(path, defaultOptions(), hooks));
        longestBetweenHookCalls.push_back(longestBetweenCalls);
        readAndList.push_back(std::chrono::duration<double, std::milli>(listed - t1).count());
        // The read alone, as the run reads the file.
        const auto t2 = Clock::now();
        const auto bytes = platform::FileItem::fromPath(path)->readAllIf(100, [](std::string_view) { return true; });
        readOnly.push_back(msSince(t2));
        benchmark::DoNotOptimize(bytes);
        toSurvey.push_back(std::chrono::duration<double, std::milli>(surveyed - listed).count());
        toFirstRegions.push_back(std::chrono::duration<double, std::milli>(firstRegions - surveyed).count());
    }
    state.counters["window_click_to_busy_pass_ms"] = median(toBusyPass);
    state.counters["window_busy_pass_to_listing_shown_pass_ms"] = median(toListingShownPass);
    state.counters["window_longest_without_a_pass_ms"] = median(longestGaps);
    state.counters["window_passes"] = median(passCounts);
    state.counters["engine_read_ms"] = median(readOnly);
    state.counters["engine_read_and_listing_ms"] = median(readAndList);
    state.counters["engine_records_to_sample_search_ms"] = median(toSurvey);
    state.counters["engine_first_regions_ms"] = median(toFirstRegions);
    state.counters["engine_longest_between_hook_calls_ms"] = median(longestBetweenHookCalls);
}

// Start-up as a user meets it: this program started anew (exec) until its
// window has painted, with the application's main window or with a bare
// QMainWindow of the same size; the child tells the parent when it has
// painted. Median of the rounds.
// Starts this program anew (exec) with `args`, from `t0` on, and reads the
// `size` bytes the child writes to its standard output; none when it wrote
// fewer.
std::optional<std::string> runSelf(const std::vector<std::string>& args, std::size_t size, Clock::time_point& t0) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) throw std::runtime_error("no path of this program");
    self[n] = '\0';
    std::vector<char*> argv{self};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("no pipe");
    t0 = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::execv(self, argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string got(size, '\0');
    const bool told = ::read(fds[0], got.data(), size) == static_cast<ssize_t>(size);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!told) return std::nullopt;
    return got;
}

double startupMs(const char* what) {
    Clock::time_point t0;
    const bool painted = runSelf({"--startup", what}, 1, t0).has_value();
    const double ms = msSince(t0);
    if (!painted) throw std::runtime_error("the child did not paint");
    return ms;
}

// The child's side: shows the window, says so once it has painted, ends.
// "labelled" is the bare window with one line of text: any window that shows
// text loads the system's fonts first.
int startupChild(int argc, char** argv, const std::string& what) {
    if (what == "main") {
        benchapp::Application application(argc, argv);
        untilPainted(window());
        return ::write(1, "p", 1) == 1 ? 0 : 1;
    }
    QApplication qapp(argc, benchapp::offscreenUnlessSet(argv));
    QMainWindow w;
    w.resize(876, 595);
    if (what == "labelled") w.setCentralWidget(new QLabel(QStringLiteral("Quorvel")));
    w.show();
    untilPainted(&w);
    return ::write(1, "p", 1) == 1 ? 0 : 1;
}

void BM_Startup(benchmark::State& state) {
    std::vector<double> mainMs, bareMs, labelledMs;
    for (auto _ : state) {
        mainMs.push_back(startupMs("main"));
        state.SetIterationTime(mainMs.back() / 1e3);
        bareMs.push_back(startupMs("bare"));
        labelledMs.push_back(startupMs("labelled"));
    }
    state.counters["main_window_ms"] = median(mainMs);
    state.counters["bare_window_ms"] = median(bareMs);
    state.counters["labelled_window_ms"] = median(labelledMs);
    state.counters["main_per_bare"] = median(mainMs) / median(bareMs);
    state.counters["main_per_labelled"] = median(mainMs) / median(labelledMs);
}

// The moments of a launch with an instrument, in nanoseconds of the steady
// clock, which parent and child share.
struct LaunchStamps {
    std::int64_t windowBuilding = 0;  // the first event of the main window
    std::int64_t waitShown = 0;       // the busy state shows the wait window
    std::int64_t busyPass = 0;
    std::int64_t waitPainted = 0;
    std::int64_t listed = 0;    // the listing set in the view
    std::int64_t surveyed = 0;  // the sample search's folders shown
    std::int64_t nextPass = 0;  // the first pass after the busy state's
    std::int64_t mainPainted = 0;
};

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

LaunchStamps g_launch;

// The launch child's watcher of the application's events: it notes each
// moment once, and when the main window has painted tells the parent and
// ends the program.
class LaunchWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        ui::Window1* mainWindow = ui::Window1::existing();
        if (mainWindow && receiver == mainWindow && !g_launch.windowBuilding) g_launch.windowBuilding = nowNs();
        if (event->type() == QEvent::Show && !g_launch.waitShown) {
            if (auto* wait = qobject_cast<dlgModalWait*>(receiver)) {
                g_launch.waitShown = nowNs();
                watchTheRun(wait, mainWindow);
            }
        }
        // A window has painted when any of its widgets has.
        if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
            const QWidget* painted = static_cast<QWidget*>(receiver)->window();
            if (!g_launch.waitPainted && qobject_cast<const dlgModalWait*>(painted)) g_launch.waitPainted = nowNs();
            if (!g_launch.mainPainted && mainWindow && painted == mainWindow) {
                g_launch.mainPainted = nowNs();
                if (::write(1, &g_launch, sizeof g_launch) != ssize_t(sizeof g_launch)) ::_exit(1);
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        }
        return false;
    }

private:
    // The first pass after the wait window shows is the busy state's; the
    // next one comes while the file is read.
    void watchTheRun(dlgModalWait* wait, ui::Window1* mainWindow) {
        QTimer::singleShot(0, wait, [wait] {
            g_launch.busyPass = nowNs();
            QTimer::singleShot(0, wait, [] { g_launch.nextPass = nowNs(); });
        });
        if (!mainWindow) return;
        QAbstractItemModel* listing = mainWindow->ListBox1()->model();
        connect(listing, &QAbstractItemModel::modelReset, this, [listing] {
            if (!g_launch.listed && listing->rowCount() > 0) g_launch.listed = nowNs();
        });
        connect(mainWindow->EditField3(), &QLineEdit::textChanged, this, [] {
            if (!g_launch.surveyed) g_launch.surveyed = nowNs();
        });
    }
};

// The child's side: the program as it starts, with a home and a runtime
// folder of its own (no running instance takes the file over).
int launchChild(char* self, char* instrument, const std::string& home) {
    const std::string runtime = home + "/run";
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    benchapp::offscreenUnlessSet(nullptr);
    qAddPreRoutine([] { qApp->installEventFilter(new LaunchWatcher(qApp)); });
    char* argv[] = {self, instrument, nullptr};
    return app::runQuorvel(2, argv);
}

LaunchStamps launchStamps(const std::string& instrument, const std::string& home, Clock::time_point& t0) {
    const std::optional<std::string> told = runSelf({"--launch", instrument, home}, sizeof(LaunchStamps), t0);
    if (!told) throw std::runtime_error("the launched program did not paint");
    LaunchStamps stamps;
    std::memcpy(&stamps, told->data(), sizeof stamps);
    return stamps;
}

void BM_LaunchWithLargeInstrument(benchmark::State& state) {
    const std::string& path = benchInstrument(largestZones()).path;
    std::map<std::string, std::vector<double>> ms;
    for (auto _ : state) {
        const exstest::TempDir home;
        Clock::time_point t0;
        const LaunchStamps s = launchStamps(path, home.path(), t0);
        const std::int64_t start = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
        const auto between = [](std::int64_t from, std::int64_t to) { return (to - from) / 1e6; };
        if (!s.windowBuilding || !s.waitShown || !s.busyPass || !s.listed || !s.surveyed || !s.nextPass)
            state.SkipWithError("a moment of the launch was not seen");
        ms["launch_start_to_window_building_ms"].push_back(between(start, s.windowBuilding));
        ms["launch_window_building_to_wait_window_ms"].push_back(between(s.windowBuilding, s.waitShown));
        ms["launch_wait_window_to_busy_pass_ms"].push_back(between(s.waitShown, s.busyPass));
        ms["launch_busy_pass_to_wait_window_painted_ms"].push_back(between(s.busyPass, s.waitPainted));
        ms["launch_busy_pass_to_listing_ms"].push_back(between(s.busyPass, s.listed));
        ms["launch_listing_to_sample_search_ms"].push_back(between(s.listed, s.surveyed));
        ms["launch_busy_pass_to_next_pass_ms"].push_back(between(s.busyPass, s.nextPass));
        ms["launch_sample_search_to_main_window_painted_ms"].push_back(between(s.surveyed, s.mainPainted));
        ms["launch_start_to_main_window_painted_ms"].push_back(between(start, s.mainPainted));
        state.SetIterationTime(between(start, s.mainPainted) / 1e3);
    }
    for (const auto& [name, values] : ms) state.counters[name] = median(values);
}

}  // namespace

BENCHMARK(BM_WindowConversion)->Arg(1000)->Arg(10000)->Iterations(22)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadsAndMemoryAfterLargeConversion)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchesWithoutAPass)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchWithLargeInstrument)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--startup") return startupChild(argc, argv, argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--launch") return launchChild(argv[0], argv[2], argv[3]);
    benchapp::Application application(argc, argv);
    g_application = &application;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
