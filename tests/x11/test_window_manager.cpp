// The window on a desktop with a window manager that gives each new dialog
// the keyboard focus, as most do (openbox), with real X input (xdotool):
// the menu's keys while the wait window is up, the focus after the busy
// state, clicks that pile up during a run, the copy option's caption in
// the program's own font, and the wait window as the window manager sees it
// (off the taskbar, minimised with the main window, placed over it at a
// launch), read from outside the program.
//
// Runs under `xvfb-run` with the xcb platform (tests/CMakeLists.txt). This
// program starts openbox itself and makes its application only once the
// window manager has taken the screen (the root window names it in
// _NET_SUPPORTING_WM_CHECK).

#include "app/App.h"
#include "support/BenchInstruments.h"
#include "support/ExsWriter.h"
#include "support/Printers.h"
#include "support/TempDir.h"
#include "ui/Modal.h"
#include "ui/dialogs/dlgModalWait.h"
#include "ui/main_window/Window1.h"
#include "x11_input.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using x11test::clickAt;
using x11test::xdotool;

// The window that the window manager names active, or 0.
unsigned long activeWindow() {
    const auto out = x11test::run(QStringLiteral("xprop"), {"-root", "_NET_ACTIVE_WINDOW"});
    if (!out) return 0;
    const qsizetype at = out->indexOf(QStringLiteral("# "));
    return at < 0 ? 0 : out->mid(at + 2).trimmed().toULong(nullptr, 16);
}

// Whether X shows window `id` on screen (mapped, and its parents too).
bool viewable(unsigned long id) {
    const auto info = x11test::run(QStringLiteral("xwininfo"), {"-id", QString::number(id)});
    return info && info->contains(QStringLiteral("IsViewable"));
}

// Blocks the program's own event loop until the window manager has mapped
// the open wait window and had its time to give it the focus; false when
// the window never came up.
bool untilTheWindowManagerHasTheWaitWindow() {
    dlgModalWait* wait = dlgModalWait::openInstance();
    if (!wait) return false;
    const unsigned long id = wait->winId();
    if (!x11test::pollUntil([id] { return viewable(id); })) return false;
    // openbox focuses a new window when it maps it.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400 && activeWindow() != id) QThread::msleep(20);
    return true;
}

// What the window manager keeps of window `id`: its _NET_WM_STATE atoms
// and WM_STATE, as xprop prints them ("" when it has none).
QString windowProperty(unsigned long id, const char* property) {
    return x11test::run(QStringLiteral("xprop"), {"-id", QString::number(id), property}).value_or(QString());
}

// A window's pixels as the X server holds them, read by xwd from outside
// the program: 32 bits per pixel, in the server's byte order.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> values;
    std::uint32_t at(int x, int y) const { return values[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

std::optional<Pixels> pixelsOf(unsigned long id) {
    QProcess xwd;
    xwd.start(QStringLiteral("xwd"), {"-silent", "-id", QString::number(id)});
    if (!xwd.waitForFinished(10000) || xwd.exitCode() != 0) return std::nullopt;
    const QByteArray b = xwd.readAllStandardOutput();
    if (b.size() < 100) return std::nullopt;
    // The file header: 25 big-endian 32-bit fields, the window's name, then
    // the colour table (12 bytes an entry) and the rows.
    const auto field = [&b](int i) { return qFromBigEndian<quint32>(b.constData() + 4 * i); };
    const quint32 headerSize = field(0), width = field(4), height = field(5), lsbFirst = field(7) == 0;
    const quint32 bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const qsizetype rows = qsizetype(headerSize) + qsizetype(colours) * 12;
    if (bitsPerPixel != 32 || b.size() < rows + qsizetype(bytesPerLine) * height) return std::nullopt;
    Pixels p{int(width), int(height), {}};
    for (quint32 y = 0; y < height; ++y)
        for (quint32 x = 0; x < width; ++x) {
            const char* at = b.constData() + rows + qsizetype(y) * bytesPerLine + qsizetype(x) * 4;
            p.values.push_back(lsbFirst ? qFromLittleEndian<quint32>(at) : qFromBigEndian<quint32>(at));
        }
    return p;
}

// How many pixels of `area` (in the window) differ between two readings.
int differing(const Pixels& a, const Pixels& b, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
    return n;
}

// The place of window `id` on the screen, as X tells it (xwininfo: the
// window's own area, without the window manager's frame, whose thickness
// the window manager chooses for each kind of window); empty when it
// cannot be read.
QRect placeOnScreen(unsigned long id) {
    const auto info = x11test::run(QStringLiteral("xwininfo"), {"-id", QString::number(id)});
    if (!info) return {};
    const auto field = [&](const QString& name) {
        const QRegularExpressionMatch m = QRegularExpression(name + QStringLiteral(":\\s*(-?\\d+)")).match(*info);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    return {field(QStringLiteral("Absolute upper-left X")), field(QStringLiteral("Absolute upper-left Y")),
            field(QStringLiteral("Width")), field(QStringLiteral("Height"))};
}

class UnderAWindowManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new exstest::TempDir();
        instrument = new std::string(exstest::writeBenchInstrument(*dir, 100000));
        // A small instrument after it in its folder: the last one.
        exstest::ExsBuilder last;
        last.name("Zone").group({.name = "G"}).sample({.name = "Z.wav", .path = "/nowhere"});
        last.zone({.end = 100, .group = 0, .sample = 0});
        dir->write("Library/Zone.exs", last.build());
    }
    static void TearDownTestSuite() {
        delete instrument;
        delete dir;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(x11test::openWindowOn(*instrument, application, window));
        previous = ui::setModalAnswerer([](QDialog&) { return int(QDialog::Rejected); });
    }
    void TearDown() override {
        ui::setModalAnswerer(previous);
        delete ui::Window1::existing();
        application.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts a conversion cycle ("refresh") and, once the window manager
    // has the wait window on screen, sends each input; returns once the
    // cycle and all that waited for it have run, and every input the X
    // server still held for the program has been delivered.
    void convertWhileSending(const std::vector<QStringList>& inputs) {
        bool sent = false;
        QTimer::singleShot(0, window, [&] {
            ASSERT_TRUE(window->isWorking());
            ASSERT_TRUE(untilTheWindowManagerHasTheWaitWindow());
            activeWhileBusy = activeWindow();
            ASSERT_TRUE(x11test::send(inputs));
            sent = true;
        });
        window->PushButton1()->click();
        EXPECT_TRUE(sent);
        EXPECT_TRUE(x11test::untilSettled(window)) << "work still runs";
        EXPECT_FALSE(window->isWorking());
    }

    // Processes events until `cycles` conversion cycles have run and the
    // window is idle.
    bool untilIdleAfter(int cycles) {
        return QTest::qWaitFor([&] { return window->conversionCycles() >= cycles && !window->isWorking(); }, 20000);
    }

    static exstest::TempDir* dir;
    static std::string* instrument;
    std::unique_ptr<app::App> application;
    ui::Window1* window = nullptr;
    unsigned long activeWhileBusy = 0;
    ui::ModalAnswerer previous;
};

exstest::TempDir* UnderAWindowManager::dir = nullptr;
std::string* UnderAWindowManager::instrument = nullptr;

// "Copy all samples to SFZ directory" by its key while the wait window is
// up: the window keeps the focus, the option is toggled, and the cycle that
// the toggle queued converts with it.
TEST_F(UnderAWindowManager, CopyCommandDuringARunIsKept) {
    window->RadioButton1()->click();
    ASSERT_TRUE(window->chkBoxCopySFZSamples()->isEnabled());
    ASSERT_FALSE(window->chkBoxCopySFZSamples()->isChecked());
    const int before = window->conversionCycles();
    convertWhileSending({{"key", "ctrl+shift+d"}});
    EXPECT_EQ(activeWhileBusy, window->winId()) << "the wait window took the focus";
    EXPECT_TRUE(window->chkBoxCopySFZSamples()->isChecked());
    EXPECT_EQ(window->conversionCycles(), before + 2);
    EXPECT_NE(window->textfilestring.str().find("default_path="), std::string::npos);
    EXPECT_EQ(QApplication::activeWindow(), window);
}

// Ctrl+Q while the wait window is up: the run ends at its next pass and
// shows nothing, what waited for it never runs, and the application quits.
TEST_F(UnderAWindowManager, QuitDuringARunEndsItAndTheProgram) {
    const int before = window->conversionCycles();
    const x11test::LoopEnd end = x11test::quitDuringARun(window->PushButton1(), [&] {
        ASSERT_TRUE(untilTheWindowManagerHasTheWaitWindow());
        ASSERT_TRUE(x11test::send({clickAt(window->RadioButton3()), {"key", "ctrl+q"}}));
    });
    EXPECT_EQ(end.exitCode, 0) << "the program did not quit";
    EXPECT_TRUE(end.clickReturned);
    EXPECT_EQ(window->conversionCycles(), before + 1);
    EXPECT_TRUE(window->textfilestring.empty());
}

// After the busy state the control the user clicked has the focus again;
// Next, which the last instrument leaves disabled, hands it to the folder
// list, never to the next push button.
TEST_F(UnderAWindowManager, FocusComesBackAfterTheBusyState) {
    int cycles = window->conversionCycles();
    ASSERT_TRUE(xdotool(clickAt(window->CheckBoxLoopInfos())));
    ASSERT_TRUE(untilIdleAfter(++cycles));
    EXPECT_FALSE(window->CheckBoxLoopInfos()->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), window->CheckBoxLoopInfos());

    ASSERT_TRUE(xdotool(clickAt(window->btn_Next())));
    ASSERT_TRUE(untilIdleAfter(++cycles));
    ASSERT_EQ(window->FileName()->text(), QStringLiteral("Zone.exs"));
    ASSERT_FALSE(window->btn_Next()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), window->lstBoxFileList());
}

// Three clicks on "refresh" during a run: one more cycle after it, not three.
TEST_F(UnderAWindowManager, RefreshClicksDuringARunGiveOneMoreCycle) {
    const int before = window->conversionCycles();
    // (A second "mousemove --sync" to where the pointer is would wait.)
    convertWhileSending({clickAt(window->PushButton1()), {"click", "1"}, {"click", "1"}});
    EXPECT_EQ(window->conversionCycles(), before + 2);
}

// The copy option's caption with a five-digit count of missing files fits
// its box in the font the program draws it with.
TEST_F(UnderAWindowManager, CopyOptionCaptionWithAFiveDigitCountFits) {
    exstest::TempDir other;
    exstest::ExsBuilder b;
    b.name("Many").group({.name = "G"}).sample({.name = "Missing.wav", .path = "/nowhere"});
    for (int z = 0; z < 10000; ++z) b.zone({.end = 100, .group = 0, .sample = 0});
    application->globalfolderitem = platform::FileItem::fromPath(other.write("Many.exs", b.build()));
    window->RadioButton1()->click();
    QCheckBox* box = window->chkBoxCopySFZSamples();
    ASSERT_EQ(box->text(), QStringLiteral("Copy Samples to SFZ-Directory (10000 files not found!)"));
    EXPECT_LE(box->sizeHint().width(), box->width());
}

// The wait window is drawn as soon as the window manager has put it on
// screen, while the run still reads and lists the instrument: its picture
// and text, read from the X server, are those it shows when nothing runs,
// not what lay beneath it.
TEST_F(UnderAWindowManager, WaitWindowIsDrawnOnceOnScreen) {
    dlgModalWait* wait = dlgModalWait::instance(window);
    const auto areaOf = [wait](const QWidget* w) { return QRect(w->mapTo(wait, QPoint(0, 0)), w->size()); };
    const QRect picture = areaOf(wait->ImageWell1()), text = areaOf(wait->PleaseWaitText());
    wait->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewable(wait->winId()); }, 20000));
    // Painted, and a round trip to the X server, which handles requests in order.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wait));
    wait->repaint();
    QGuiApplication::sync();
    const std::optional<Pixels> drawn = pixelsOf(wait->winId());
    ASSERT_TRUE(drawn);
    wait->putAway();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewable(wait->winId()); }, 20000));

    window->setPassInterval(0);  // a pass at every call of the engine's hooks
    QObject scope;
    int passesSinceOnScreen = -1;
    std::optional<Pixels> seen;
    bool seenWhileListing = false;
    // Each pass after the busy state's: once the wait window is on screen,
    // two more passes, then its pixels are read.
    std::function<void()> watch = [&] {
        if (!window->isWorking() || seen) return;
        dlgModalWait* open = dlgModalWait::openInstance();
        if (open && passesSinceOnScreen < 0 && viewable(open->winId())) passesSinceOnScreen = 0;
        if (passesSinceOnScreen >= 0 && ++passesSinceOnScreen > 2) {
            seenWhileListing = window->ListBox1()->count() == 0;
            seen = pixelsOf(open->winId());
            return;
        }
        QTimer::singleShot(0, &scope, watch);
    };
    QTimer::singleShot(0, &scope, [&] { QTimer::singleShot(0, &scope, watch); });
    window->PushButton1()->click();
    window->setPassInterval(ui::kPassIntervalMs);
    ASSERT_TRUE(seen) << "the wait window was not on screen during the run";
    EXPECT_TRUE(seenWhileListing) << "no pass came while the instrument was read and listed";
    ASSERT_EQ(seen->width, drawn->width);
    ASSERT_EQ(seen->height, drawn->height);
    EXPECT_EQ(differing(*seen, *drawn, picture), 0);
    EXPECT_EQ(differing(*seen, *drawn, text), 0);
}

// The wait window asks for no taskbar button, at its first show and again
// at the next, when the window put away after the first comes up again.
TEST_F(UnderAWindowManager, WaitWindowStaysOffTheTaskbar) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        QString state;
        QTimer::singleShot(0, window, [&] {
            ASSERT_TRUE(untilTheWindowManagerHasTheWaitWindow());
            // The window manager writes the state of a window it takes on
            // after it maps it (at a second show it may still be empty):
            // read until it holds the one asked for, for 20 seconds at most.
            const unsigned long id = dlgModalWait::openInstance()->winId();
            x11test::pollUntil([&] {
                state = windowProperty(id, "_NET_WM_STATE");
                return state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
            });
        });
        window->PushButton1()->click();
        EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << state.toStdString();
    }
    // The main window keeps its own.
    EXPECT_FALSE(windowProperty(window->winId(), "_NET_WM_STATE").contains(QStringLiteral("SKIP_TASKBAR")));
}

// Minimise pressed on the wait window during a run: the window manager
// takes the main window down with it, and the end of the run shows the
// main window again; the next run's wait window comes up as usual.
TEST_F(UnderAWindowManager, MinimisingTheWaitWindowLeavesTheMainWindowShownAfterTheRun) {
    bool mainWentDown = false;
    QTimer::singleShot(0, window, [&] {
        ASSERT_TRUE(untilTheWindowManagerHasTheWaitWindow());
        // What the window manager's minimise button and key do: ask for the
        // window to be iconified.
        const QString wait = QString::number(dlgModalWait::openInstance()->winId());
        ASSERT_TRUE(xdotool({"windowminimize", "--sync", wait}));
        mainWentDown = x11test::pollUntil([&] { return !viewable(window->winId()); });
    });
    window->PushButton1()->click();
    ASSERT_TRUE(mainWentDown) << "the window manager kept the main window up";
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewable(window->winId()); }, 20000));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(windowProperty(window->winId(), "WM_STATE").contains(QStringLiteral("Normal")));
    EXPECT_FALSE(windowProperty(window->winId(), "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));

    bool waitShown = false;
    QTimer::singleShot(0, window, [&] { waitShown = untilTheWindowManagerHasTheWaitWindow(); });
    window->PushButton1()->click();
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(viewable(window->winId()));
}

// A launch with an instrument: the wait window comes up before the main
// window, centred over the place where the main window then shows.
TEST(AtALaunch, WaitWindowStandsCentredOverTheMainWindow) {
    exstest::TempDir dir;
    const std::string instrument = exstest::writeBenchInstrument(dir, 10000);
    app::FileTypes::Initialize();
    auto application = std::make_unique<app::App>();
    application->globalfolderitem = platform::FileItem::fromPath(instrument);
    QRect wait;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(untilTheWindowManagerHasTheWaitWindow());
        wait = placeOnScreen(dlgModalWait::openInstance()->winId());
    });
    application->Event_NewDocument();  // converts, then shows the window
    ui::Window1* window = ui::Window1::existing();
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(wait.isEmpty()) << "the wait window was not seen on screen";
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewable(window->winId()); }, 20000));
    // The window manager's own placement, if it makes one: the place that
    // two readings in a row agree on.
    QRect main = placeOnScreen(window->winId());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QRect now = placeOnScreen(window->winId());
            return std::exchange(main, now) == now;
        },
        20000));
    ASSERT_FALSE(main.isEmpty());
    EXPECT_LE(std::abs(main.center().x() - wait.center().x()), 2) << main.center().x() << " " << wait.center().x();
    EXPECT_LE(std::abs(main.center().y() - wait.center().y()), 2) << main.center().y() << " " << wait.center().y();
    delete window;
    application.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Starts openbox on the display of this program; its process id, or -1.
pid_t startWindowManager() {
    const pid_t child = fork();
    if (child == 0) {
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// Waits until the root window names the window manager's check window.
bool untilTheWindowManagerRuns() {
    for (int tries = 0; tries < 200; ++tries) {
        if (FILE* p = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r")) {
            char line[256] = {};
            const bool named =
                fgets(line, sizeof line, p) && std::string(line).find("window id #") != std::string::npos;
            pclose(p);
            if (named) return true;
        }
        usleep(50000);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    const pid_t wm = startWindowManager();
    if (wm < 0 || !untilTheWindowManagerRuns()) {
        std::fprintf(stderr, "openbox did not take the screen\n");
        if (wm > 0) kill(wm, SIGTERM);
        return 1;
    }
    int result = 1;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    kill(wm, SIGTERM);
    waitpid(wm, nullptr, 0);
    return result;
}
