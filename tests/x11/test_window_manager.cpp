// The window on a desktop with a window manager that gives each new dialog
// the keyboard focus, as most do (openbox), with real X input (xdotool):
// the menu's keys while the wait window is up, the focus after the busy
// state, clicks that pile up during a run, the copy option's caption in
// the program's own font, and the wait window as the window manager sees it
// (off the taskbar, made anew for each busy state and minimised on its own,
// placed over it at a launch, in its own colour from its mapping on, painted
// soon after the window manager has mapped it, behind the boxes shown while
// it is up), a queue's listing drawn once, read from outside the program;
// the main window's title bar on screen at a launch; and the wait window as
// the program's only window at a launch, whose Exit and close end the
// program.
//
// Runs under `xvfb-run` with the xcb platform (tests/CMakeLists.txt). This
// program starts openbox itself (or the window manager that
// QUORVEL_WINDOW_MANAGER names) where no window manager holds the screen
// yet, and makes its application only once one holds it (owns the screen's
// WM_S0 selection with the window that the root window names in
// _NET_SUPPORTING_WM_CHECK).

#include "app/App.h"
#include "appshared/MenuBar1.h"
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
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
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

// A connection of its own to the X server; none when it failed.
xcb_connection_t* connectToX() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) return c;
    xcb_disconnect(c);
    return nullptr;
}

// The atom of `name` on `c`; XCB_ATOM_NONE when the server did not answer.
xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Waits until the window manager has dealt with what reached it before
// this call: it answers a request that only a window manager answers (the
// frame extents of a window of this client's own, which it does not manage)
// once it has handled the events before it. False when no answer came
// within `ms`.
bool untilTheWindowManagerCaughtUp(int ms) {
    xcb_connection_t* c = connectToX();
    if (!c) return false;
    const auto atom = [c](const char* name) { return atomNamed(c, name); };
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t own = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = own;
    m.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(c);
    bool answered = false;
    QElapsedTimer t;
    t.start();
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (!answered && !xcb_connection_has_error(c) && t.elapsed() < ms) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            answered = answered || ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                                    reinterpret_cast<const xcb_property_notify_event_t*>(e)->atom == extents);
            std::free(e);
        }
        if (!answered) poll(&fd, 1, 20);
    }
    xcb_destroy_window(c, own);
    xcb_disconnect(c);
    return answered;
}

// What the window manager keeps of window `id`: its _NET_WM_STATE atoms
// and WM_STATE, as xprop prints them ("" when it has none).
QString windowProperty(unsigned long id, const char* property) {
    return x11test::run(QStringLiteral("xprop"), {"-id", QString::number(id), property}).value_or(QString());
}

// The window manager that holds the screen: the window that the root window
// names in _NET_SUPPORTING_WM_CHECK, where the owner of the screen's WM_S<n>
// selection is a window of the same client (the same window for openbox and
// icewm, another one of its own for metacity); 0 when none does. A manager
// that has lost the selection to another is on its way out, also while the
// root window still names it.
xcb_window_t screenHolder(xcb_connection_t* c, int screen) {
    const std::string selection = "WM_S" + std::to_string(screen);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atomNamed(c, selection.c_str())), nullptr);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && roots.rem; ++i) xcb_screen_next(&roots);
    xcb_get_property_reply_t* named = xcb_get_property_reply(
        c, xcb_get_property(c, 0, roots.data->root, atomNamed(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const xcb_window_t check = named && xcb_get_property_value_length(named) == 4
                                   ? *static_cast<const xcb_window_t*>(xcb_get_property_value(named))
                                   : xcb_window_t(XCB_WINDOW_NONE);
    // A window's id tells its client: the bits outside the resource mask.
    const uint32_t client = ~xcb_get_setup(c)->resource_id_mask;
    const bool sameClient = owner && owner->owner != XCB_WINDOW_NONE && check != XCB_WINDOW_NONE &&
                            (owner->owner & client) == (check & client);
    const xcb_window_t holder = sameClient ? check : xcb_window_t(XCB_WINDOW_NONE);
    std::free(owner);
    std::free(named);
    return holder;
}

// The window manager that holds the screen now, asked on a connection of
// its own; 0 when none does.
unsigned long screenHolderNow() {
    xcb_connection_t* c = connectToX();
    if (!c) return 0;
    const xcb_window_t holder = screenHolder(c, 0);
    xcb_disconnect(c);
    return holder;
}

// Which window manager holds the screen, for a failure's message.
std::string whoHoldsTheScreen() {
    const unsigned long holder = screenHolderNow();
    if (!holder) return "no window manager holds the screen";
    const QString name = windowProperty(holder, "_NET_WM_NAME").section(QLatin1Char('='), 1).trimmed();
    return "the window manager " + name.toStdString() + " holds the screen";
}

// What the window manager has told of window `id`, and who holds the
// screen, for a failure's message.
std::string whatTheWindowManagerShows(unsigned long id) {
    std::string seen =
        "window 0x" + QString::number(id, 16).toStdString() + (viewable(id) ? " on screen" : " not on screen") + "; ";
    for (const char* property : {"_NET_WM_STATE", "WM_STATE", "_NET_WM_ALLOWED_ACTIONS"})
        seen += windowProperty(id, property).simplified().toStdString() + "; ";
    return seen + whoHoldsTheScreen();
}

// Handles the program's events as a pass of its busy state does (a window
// manager may wait for the program's answer to a request of its own) until
// `done` holds; false after 20 seconds, with a failure that says what the
// window manager did not do to window `id` (`what`) and what it shows.
bool untilTheWindowManager(const char* what, unsigned long id, const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 20000) {
            ADD_FAILURE() << "the window manager did not " << what << " within 20 s: " << whatTheWindowManagerShows(id);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(20);
    }
    return true;
}

// Blocks the program's own event loop until the window manager has mapped
// the open wait window and has dealt with it, the focus it may give it
// included (openbox focuses a new window when it maps it); false when the
// window never came up, or came up with no window manager that holds the
// screen (then with a failure that says so). A window manager that does not
// answer the request above has 2 seconds for it.
bool untilTheWindowManagerHasTheWaitWindow() {
    dlgModalWait* wait = dlgModalWait::openInstance();
    if (!wait) return false;
    const unsigned long id = wait->winId();
    if (!x11test::pollUntil([id] { return viewable(id); })) return false;
    if (!screenHolderNow()) {
        ADD_FAILURE() << "the wait window is on screen, but " << whoHoldsTheScreen();
        return false;
    }
    // Twice: the focus it gave comes back to it as an event of its own,
    // which the second request comes after.
    if (untilTheWindowManagerCaughtUp(2000)) untilTheWindowManagerCaughtUp(2000);
    return true;
}

// Sends the window manager a client message about window `id` as a pager
// does (`type`, then up to three values, atoms named or numbers); false when
// the X connection failed.
struct MessageValue {
    long number = 0;
    const char* atom = nullptr;
    MessageValue(long n) : number(n) {}
    MessageValue(const char* a) : atom(a) {}
};
bool askTheWindowManager(unsigned long id, const char* type, std::initializer_list<MessageValue> values) {
    xcb_connection_t* c = connectToX();
    if (!c) return false;
    const auto atom = [c](const char* name) { return atomNamed(c, name); };
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = xcb_window_t(id);
    m.type = atom(type);
    int i = 0;
    for (const MessageValue& v : values) m.data.data32[i++] = v.atom ? atom(v.atom) : std::uint32_t(v.number);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    // A round trip before the connection closes: the X server drops the
    // requests it has not read yet when it sees a client hang up, and on a
    // busy machine it may read the message only after that.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const bool sent = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return sent;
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

// The place of window `id` once the window manager has placed it: the
// place that two readings in a row agree on (the last reading after 20 s;
// false for `settled` then).
QRect settledPlaceOnScreen(unsigned long id, bool& settled) {
    QRect place = placeOnScreen(id);
    settled = QTest::qWaitFor(
        [&] {
            const QRect now = placeOnScreen(id);
            return std::exchange(place, now) == now;
        },
        20000);
    return place;
}

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The thread that runs the program's window (the test's main thread).
pthread_t g_windowThread;

// A moment of a test: when it was, and how much processor time the window's
// thread had used by then. Ordered by the clock.
struct Moment {
    Clock::time_point wall;
    double cpuMs = 0;
    bool operator<(const Moment& other) const { return wall < other.wall; }
};

Moment now() {
    clockid_t clock;
    timespec used{};
    if (pthread_getcpuclockid(g_windowThread, &clock) == 0) clock_gettime(clock, &used);
    return {Clock::now(), double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6};
}

// When the applications' windows are mapped and unmapped, as another client
// of the X server sees it: a thread with a connection of its own watches each
// window from the moment it is created at the top of the display, and counts
// those that name their application (WM_CLASS), not the window manager's
// frames.
class MapWatch {
public:
    MapWatch() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root, XCB_CW_EVENT_MASK,
                                     &mask);
        xcb_flush(c_);
        thread_ = std::thread([this] { watch(); });
    }
    ~MapWatch() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        xcb_disconnect(c_);
    }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool running() const { return thread_.joinable(); }
    // The windows mapped other than `window`.
    std::vector<unsigned long> mapsBesides(unsigned long window) const {
        const std::lock_guard lock(mutex_);
        std::vector<unsigned long> others;
        for (const auto& [id, times] : maps_)
            if (id != window) others.push_back(id);
        return others;
    }
    std::vector<Moment> maps(unsigned long window) const { return seen(maps_, window); }
    std::vector<Moment> unmaps(unsigned long window) const { return seen(unmaps_, window); }

private:
    using Times = std::map<unsigned long, std::vector<Moment>>;
    std::vector<Moment> seen(const Times& times, unsigned long window) const {
        const std::lock_guard lock(mutex_);
        const auto at = times.find(window);
        return at == times.end() ? std::vector<Moment>{} : at->second;
    }
    // A window's mapping is noted once, by whichever of its notices comes
    // first; its unmapping likewise.
    void note(bool mapped, unsigned long window) {
        const std::lock_guard lock(mutex_);
        if (mapped == (mapped_.count(window) > 0)) return;
        if (mapped)
            mapped_.insert(window);
        else
            mapped_.erase(window);
        (mapped ? maps_ : unmaps_)[window].push_back(now());
    }
    void watch() {
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        while (!stop_) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                handle(e);
                std::free(e);
            }
            poll(&fd, 1, 20);
        }
    }
    void handle(const xcb_generic_event_t* e) {
        switch (e->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            // From now on the window's own map and unmap reach this client,
            // wherever the window manager puts it.
            const xcb_window_t w = reinterpret_cast<const xcb_create_notify_event_t*>(e)->window;
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(c_);
            break;
        }
        case XCB_MAP_NOTIFY: {
            // The window itself, or the window manager's frame around it
            // (whose mapping shows it on screen; the window's own notice may
            // have come before this client watched it).
            const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            for (const xcb_window_t w : withDescendants(m->window))
                if (namesItsApplication(w)) note(true, w);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* u = reinterpret_cast<const xcb_unmap_notify_event_t*>(e);
            if (u->event == u->window) note(false, u->window);
            break;
        }
        default: break;
        }
    }
    std::vector<xcb_window_t> withDescendants(xcb_window_t w) {
        std::vector<xcb_window_t> all{w};
        for (std::size_t i = 0; i < all.size() && all.size() < 64; ++i) {
            xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, all[i]), nullptr);
            if (!r) continue;
            const xcb_window_t* children = xcb_query_tree_children(r);
            all.insert(all.end(), children, children + xcb_query_tree_children_length(r));
            std::free(r);
        }
        return all;
    }
    bool namesItsApplication(xcb_window_t w) {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        const bool named = r && xcb_get_property_value_length(r) > 0;
        std::free(r);
        return named;
    }

    xcb_connection_t* c_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Times maps_, unmaps_;
    std::set<unsigned long> mapped_;
};

// The program's passes of pending events, each noted in the pass itself,
// and the paints of the wait windows' text, with the wait windows seen.
class PassTimes : public QObject {
public:
    PassTimes() {
        qApp->installEventFilter(this);
        QTimer::singleShot(0, this, [this] { note(); });
    }
    ~PassTimes() override { qApp->removeEventFilter(this); }

    std::vector<Moment> passes;
    std::map<unsigned long, std::vector<Moment>> textPaints;  // by wait window
    std::vector<unsigned long> waitWindows;                   // in the order seen

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* wait = qobject_cast<dlgModalWait*>(static_cast<QWidget*>(watched)->window());
        if (wait && watched == wait->PleaseWaitText()) textPaints[seen(wait)].push_back(now());
        return false;
    }

private:
    unsigned long seen(const dlgModalWait* wait) {
        const unsigned long id = wait->winId();
        if (std::find(waitWindows.begin(), waitWindows.end(), id) == waitWindows.end()) waitWindows.push_back(id);
        return id;
    }
    void note() {
        passes.push_back(now());
        if (const dlgModalWait* wait = dlgModalWait::openInstance(); wait && wait->isVisible()) seen(wait);
        QTimer::singleShot(0, this, [this] { note(); });
    }
};

// Each wait window seen was mapped (once, when `once`), and the program made
// a pass and painted the window's text within 50 ms of each mapping. The
// time is the processor time of the window's thread: on a machine busy with
// other programs the thread may wait for a processor, which no schedule of
// passes can help (the clock's time is told beside it).
void expectPaintedSoonAfterMapping(const MapWatch& watch, const PassTimes& times, bool once = false) {
    ASSERT_FALSE(times.waitWindows.empty()) << "no wait window was seen";
    for (const unsigned long wait : times.waitWindows) {
        const std::vector<Moment> maps = watch.maps(wait);
        ASSERT_FALSE(maps.empty()) << "the wait window was not seen mapped";
        if (once) {
            EXPECT_EQ(maps.size(), 1u) << "the wait window went off the screen between two runs";
            EXPECT_LE(watch.unmaps(wait).size(), 1u);
        }
        const auto paints = times.textPaints.find(wait);
        ASSERT_NE(paints, times.textPaints.end()) << "the wait window's text was never painted";
        const std::vector<Moment> unmaps = watch.unmaps(wait);
        for (const Moment& mapped : maps) {
            const auto pass = std::lower_bound(times.passes.begin(), times.passes.end(), mapped);
            // The program may paint the window before this client has heard
            // of its mapping: the first paint since it was last unmapped.
            const auto unmapped = std::lower_bound(unmaps.begin(), unmaps.end(), mapped);
            const Moment since = unmapped == unmaps.begin() ? Moment{} : *std::prev(unmapped);
            const auto paint = std::lower_bound(paints->second.begin(), paints->second.end(), since);
            ASSERT_NE(pass, times.passes.end()) << "no pass after the mapping";
            ASSERT_NE(paint, paints->second.end()) << "no paint after the mapping";
            EXPECT_LT(pass->cpuMs - mapped.cpuMs, 50.0) << "by the clock " << msBetween(mapped.wall, pass->wall);
            EXPECT_LT(paint->cpuMs - mapped.cpuMs, 50.0) << "by the clock " << msBetween(mapped.wall, paint->wall);
        }
    }
}

// Processes events until the watch has heard of the mapping of each wait
// window seen and the program has made a pass since the last of them (at
// most 20 seconds: what did not happen by then, the checks after it tell).
void untilWaitWindowsMappedAndPassed(const MapWatch& watch, const PassTimes& times) {
    (void)QTest::qWaitFor(
        [&] {
            for (const unsigned long wait : times.waitWindows) {
                const std::vector<Moment> maps = watch.maps(wait);
                if (maps.empty() || times.passes.empty() || !(maps.back() < times.passes.back())) return false;
            }
            return !times.waitWindows.empty();
        },
        20000);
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

// Alt+F4 during a run once the main window is on screen goes to the main
// window (it keeps the focus during work; the wait window's own close is
// refused then, see the dialogs' tests): the run ends at its next pass and
// the program with it.
TEST_F(UnderAWindowManager, AltF4DuringARunClosesTheMainWindowAndEndsTheProgram) {
    const int before = window->conversionCycles();
    unsigned long active = 0, mainWindow = 0;
    const x11test::LoopEnd end = x11test::quitDuringARun(window->PushButton1(), [&] {
        ASSERT_TRUE(untilTheWindowManagerHasTheWaitWindow());
        active = activeWindow();
        mainWindow = window->winId();
        ASSERT_TRUE(x11test::send({{"key", "alt+F4"}}));
    });
    EXPECT_EQ(active, mainWindow) << "the main window did not keep the focus";
    EXPECT_EQ(end.exitCode, 0) << "the program did not quit";
    EXPECT_TRUE(end.clickReturned);
    EXPECT_EQ(window->conversionCycles(), before + 1);
    EXPECT_TRUE(window->textfilestring.empty()) << "the run was not ended at its next pass";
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
    const unsigned long drawnId = wait->winId();
    wait->close();  // deleted once the program is idle: its id only from here
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewable(drawnId); }, 20000));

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

// The wait window is painted within 50 ms of the window manager's mapping in
// every run: after a click that replaces an instrument of 100,000 zones
// (whose rows the run frees first), in a run that waited for the one before
// (the same wait window stays on screen for both), and for a file that is no
// instrument but holds a long chain of chunks.
TEST_F(UnderAWindowManager, WaitWindowIsPaintedSoonAfterItsMappingInEveryRun) {
    exstest::ExsBuilder b;
    b.group({.name = "G"}).sample({.name = "S.wav", .path = "/nowhere"});
    for (int z = 0; z < 100000; ++z) b.zone({.name = "z", .group = 0, .sample = 0});
    b.counts(0, 1, 1);  // no zones: no instrument
    const std::string noInstrument = dir->write("Other/NoZones.exs", b.build());
    struct Case {
        const char* what;
        std::string file;
        int moreClicks;  // during the run
        int runs;
    };
    const Case cases[] = {
        {"a click", *instrument, 0, 1},
        {"a run queued behind another", *instrument, 2, 2},
        {"a file that is no instrument", noInstrument, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MapWatch watch;
        ASSERT_TRUE(watch.running());
        application->globalfolderitem = platform::FileItem::fromPath(c.file);
        const int before = window->conversionCycles();
        {
            const PassTimes times;
            QTimer::singleShot(0, window, [&] {
                for (int n = 0; n < c.moreClicks; ++n) window->PushButton1()->click();
            });
            window->PushButton1()->click();
            untilWaitWindowsMappedAndPassed(watch, times);  // the last passes, and the X server's events
            EXPECT_EQ(window->conversionCycles(), before + c.runs);
            expectPaintedSoonAfterMapping(watch, times, true);
        }
    }
}

// Sends what the program has asked of the X server so far on to it, without
// processing any event.
void flushTheProgramsRequests() {
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) xcb_flush(x11->connection());
}

// Holds the window's thread right after the busy state has shown a wait
// window (where it disables the Load button) until the window manager has it
// on screen, and reads its pixels from outside, with the picture that the
// window shows once painted: once for each wait window shown while it lives.
class HoldAtEachWaitWindowsMapping : public QObject {
public:
    struct Seen {
        bool onScreen = false;
        std::optional<Pixels> pixels;
        QImage expected;
        QRect indicator;  // the running indicator's area (it moves)
    };
    std::vector<Seen> seen;

    HoldAtEachWaitWindowsMapping() { qApp->installEventFilter(this); }
    ~HoldAtEachWaitWindowsMapping() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        dlgModalWait* wait = dlgModalWait::openInstance();
        if (event->type() != QEvent::EnabledChange || !wait || !wait->isVisible()) return false;
        const unsigned long id = wait->winId();
        if (!held_.insert(id).second) return false;
        flushTheProgramsRequests();
        Seen s;
        s.onScreen = x11test::pollUntil([id] { return viewable(id); });
        s.pixels = pixelsOf(id);
        s.expected = wait->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal scale = s.expected.devicePixelRatio();
        const QRect r = wait->ChasingArrows1()->geometry();
        s.indicator = QRect(QPoint(int(r.left() * scale), int(r.top() * scale)), r.size() * scale);
        seen.push_back(std::move(s));
        return false;
    }

private:
    std::set<unsigned long> held_;  // by X window: each is a new one
};

// The wait window seen shows its picture, the running indicator left out.
void expectItsPicture(const HoldAtEachWaitWindowsMapping::Seen& s) {
    ASSERT_TRUE(s.onScreen) << "the wait window was not seen on screen";
    ASSERT_TRUE(s.pixels);
    ASSERT_EQ(QSize(s.pixels->width, s.pixels->height), s.expected.size());
    int other = 0, compared = 0;
    QPoint first;
    for (int y = 0; y < s.pixels->height; ++y)
        for (int x = 0; x < s.pixels->width; ++x) {
            if (s.indicator.contains(x, y)) continue;
            ++compared;
            if ((s.pixels->at(x, y) & 0xffffffu) != (s.expected.pixel(x, y) & 0xffffffu) && other++ == 0)
                first = QPoint(x, y);
        }
    EXPECT_EQ(other, 0) << "of " << compared << " pixels; the first at " << first.x() << "," << first.y() << ": "
                        << std::hex << s.pixels->at(first.x(), first.y()) << ", the picture's "
                        << s.expected.pixel(first);
}

// From its mapping on, before the program has painted it, the wait window
// of a click shows itself: the picture of its label, picture and indicator
// rendered while the program was idle after the last busy state, given to
// the X server as its background; not black, not the main window's preview
// beneath it, not an empty box.
TEST_F(UnderAWindowManager, WaitWindowShowsItsPictureFromItsMapping) {
    // A busy state first: the program makes the next wait window once it is
    // idle after it.
    window->PushButton1()->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return dlgModalWait::preparedInstance() != nullptr; }, 5000));
    HoldAtEachWaitWindowsMapping hold;
    window->PushButton1()->click();
    ASSERT_EQ(hold.seen.size(), 1u);
    expectItsPicture(hold.seen[0]);
}

// The pixels of `shown`, a window of ours just shown and not painted yet, as
// soon as the window manager has it on screen, compared with its window
// colour: a failure names the first that differs.
void expectItsColourBeforeItsFirstPaint(QWidget* shown) {
    SCOPED_TRACE(shown->metaObject()->className());
    const QRgb colour = shown->palette().color(QPalette::Window).rgb();
    flushTheProgramsRequests();
    const unsigned long id = shown->winId();
    ASSERT_TRUE(x11test::pollUntil([id] { return viewable(id); })) << "not seen on screen";
    const std::optional<Pixels> seen = pixelsOf(id);
    ASSERT_TRUE(seen);
    int other = 0;
    std::uint32_t first = 0;
    for (const std::uint32_t value : seen->values)
        if ((value & 0xffffffu) != (colour & 0xffffffu) && other++ == 0) first = value;
    EXPECT_EQ(other, 0) << "of " << seen->values.size() << " pixels; the first " << std::hex << first
                        << ", the window's colour " << colour;
}

// The main window, the about box and the open dialog show their window
// colour from their first mapping on, before the program paints them, as
// the wait window does: never what lies beneath them.
TEST_F(UnderAWindowManager, EveryWindowOfOursShowsItsColourFromItsMapping) {
    // A main window mapped for the first time, as at a launch.
    delete window;
    application->globalfolderitem.reset();
    window = ui::Window1::shared();
    window->show();
    expectItsColourBeforeItsFirstPaint(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The boxes, each shown and read before its first paint.
    std::vector<std::string> shown;
    const ui::ModalAnswerer before = ui::setModalAnswerer([&](QDialog& box) {
        shown.push_back(qobject_cast<QFileDialog*>(&box) ? "open dialog" : box.metaObject()->className());
        box.show();
        expectItsColourBeforeItsFirstPaint(&box);
        box.hide();
        return int(QDialog::Rejected);
    });
    window->btnAbout()->click();
    window->LoadButton()->click();
    ui::setModalAnswerer(before);
    EXPECT_EQ(shown, (std::vector<std::string>{"wndwAboutBox", "open dialog"}));
}

// A hash of the pixels of `area` (in the window's own coordinates) of window
// `id` as the X server holds them, read over the connection `c`.
std::optional<std::size_t> hashOfPixels(xcb_connection_t* c, unsigned long id, const QRect& area) {
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(id), std::int16_t(area.x()), std::int16_t(area.y()),
                      std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u),
        nullptr);
    if (!r) return std::nullopt;
    const std::string_view bytes(reinterpret_cast<const char*>(xcb_get_image_data(r)),
                                 std::size_t(xcb_get_image_data_length(r)));
    const std::size_t hash = std::hash<std::string_view>{}(bytes);
    std::free(r);
    return hash;
}

// Refresh clicked three times during a run queues one more run, and the
// listing is drawn once for the two: what the main window's listing shows,
// read from the X server at every pass of the queue, never comes back to a
// state it showed before (the first run's listing drawn, emptied by the
// second run and drawn again). Only the last may be the one before the
// clicks: the same instrument converted again.
TEST_F(UnderAWindowManager, AQueueDrawsItsListingOnce) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const QRect listing(window->ListBox1()->mapTo(window, QPoint(0, 0)), window->ListBox1()->size());
    std::vector<std::size_t> shown;  // each state once in a row
    const auto look = [&] {
        const std::optional<std::size_t> hash = hashOfPixels(c, window->winId(), listing);
        if (hash && (shown.empty() || shown.back() != *hash)) shown.push_back(*hash);
    };
    look();
    ASSERT_EQ(shown.size(), 1u);
    const std::size_t before = shown.front();
    const int cycles = window->conversionCycles();
    QObject scope;
    std::function<void()> eachPass = [&] {
        look();
        QTimer::singleShot(0, &scope, eachPass);
    };
    QTimer::singleShot(0, &scope, [&] {
        for (int n = 0; n < 3; ++n) window->PushButton1()->click();
        QTimer::singleShot(0, &scope, eachPass);
    });
    window->PushButton1()->click();
    EXPECT_EQ(window->conversionCycles(), cycles + 2);
    QGuiApplication::sync();
    QCoreApplication::processEvents();
    look();
    xcb_disconnect(c);
    std::vector<std::size_t> during(shown.begin() + 1, shown.end());
    if (!during.empty() && during.back() == before) during.pop_back();
    const std::set<std::size_t> distinct(during.begin(), during.end());
    EXPECT_EQ(distinct.size(), during.size()) << "the listing showed a state again: " << shown.size() << " states";
}

// The wait window is made anew for each busy state: what the window manager
// did to one (here: shaded it to its title bar) never reaches the next. It
// asks for no close, minimise or maximise button (the Motif hints' functions:
// move and resize only), which openbox does not follow.
TEST_F(UnderAWindowManager, WaitWindowIsMadeAnewForEachBusyState) {
    std::vector<QString> states, functions;
    std::vector<unsigned long> ids;
    for (int run = 0; run < 2; ++run) {
        QTimer::singleShot(0, window, [&] {
            ASSERT_TRUE(untilTheWindowManagerHasTheWaitWindow());
            const unsigned long id = dlgModalWait::openInstance()->winId();
            ids.push_back(id);
            functions.push_back(windowProperty(id, "_MOTIF_WM_HINTS"));
            QString state;
            if (ids.size() == 1) {
                ASSERT_TRUE(askTheWindowManager(id, "_NET_WM_STATE", {1, "_NET_WM_STATE_SHADED"}));
                ASSERT_TRUE(untilTheWindowManager("shade the wait window", id, [&] {
                    state = windowProperty(id, "_NET_WM_STATE");
                    return state.contains(QStringLiteral("_NET_WM_STATE_SHADED"));
                }));
            } else {
                state = windowProperty(id, "_NET_WM_STATE");
            }
            states.push_back(state);
        });
        window->PushButton1()->click();
        if (HasFatalFailure()) return;  // what the window manager did not do is told
    }
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_FALSE(states[1].contains(QStringLiteral("_NET_WM_STATE_SHADED"))) << states[1].toStdString();
    for (const QString& f : functions) EXPECT_TRUE(f.contains(QStringLiteral("= 0x1, 0x6,"))) << f.toStdString();
}

// The wait window asks for no taskbar button, at its first show and again
// at the next busy state's.
TEST_F(UnderAWindowManager, WaitWindowStaysOffTheTaskbar) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        bool kept = false;
        QTimer::singleShot(0, window, [&] {
            ASSERT_TRUE(untilTheWindowManagerHasTheWaitWindow());
            // The window manager writes the state of a window it takes on
            // after it maps it (at a second show it may still be empty).
            const unsigned long id = dlgModalWait::openInstance()->winId();
            kept = untilTheWindowManager("keep the wait window off the taskbar", id, [id] {
                return windowProperty(id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
            });
        });
        window->PushButton1()->click();
        EXPECT_TRUE(kept);
    }
    // The main window keeps its own.
    EXPECT_FALSE(windowProperty(window->winId(), "_NET_WM_STATE").contains(QStringLiteral("SKIP_TASKBAR")));
}

// The windows the window manager manages, from the bottom of its stack to
// the top (_NET_CLIENT_LIST_STACKING); empty when it cannot be read.
std::vector<unsigned long> stackingOrder() {
    xcb_connection_t* c = connectToX();
    if (!c) return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atomNamed(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 4096), nullptr);
    std::vector<unsigned long> order;
    if (r && r->format == 32) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
        order.assign(ids, ids + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    xcb_disconnect(c);
    return order;
}

// The window that has the keyboard (the X server's input focus), or 0.
unsigned long inputFocus() {
    xcb_connection_t* c = connectToX();
    if (!c) return 0;
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const unsigned long focus = r ? r->focus : 0;
    std::free(r);
    xcb_disconnect(c);
    return focus;
}

// How a box stood beside the open wait window once the window manager had
// both on screen.
struct BoxBesideTheWaitWindow {
    bool onScreen = false;  // both were mapped
    bool inFront = false;   // the box above the wait window in the window manager's stack
    bool focused = false;   // the box has the keyboard
    bool keysBack = false;  // once it was answered, the keys came back
    std::string told;       // what was read, for a failure
};

// Read from the event loop of `box`, shown: once the box and the open wait
// window are on screen (the box's loop runs until Qt has seen it exposed,
// as a user's program would) and the window manager has dealt with both,
// waits with the loop held (5 seconds at most) until the box stands above
// the wait window and has the keyboard.
BoxBesideTheWaitWindow howTheBoxStands(QWidget& box) {
    BoxBesideTheWaitWindow seen;
    const dlgModalWait* wait = dlgModalWait::openInstance();
    if (!wait || !wait->isVisible()) {
        seen.told = "no wait window was open";
        return seen;
    }
    const unsigned long boxId = box.winId(), waitId = wait->winId();
    seen.onScreen = QTest::qWaitForWindowExposed(&box, 20000) &&
                    x11test::pollUntil([&] { return viewable(boxId) && viewable(waitId); });
    if (!seen.onScreen) return seen;
    if (untilTheWindowManagerCaughtUp(2000)) untilTheWindowManagerCaughtUp(2000);
    std::vector<unsigned long> order;
    unsigned long focus = 0;
    x11test::pollUntil(
        [&] {
            order = stackingOrder();
            focus = inputFocus();
            const auto boxAt = std::find(order.begin(), order.end(), boxId);
            const auto waitAt = std::find(order.begin(), order.end(), waitId);
            seen.inFront = boxAt != order.end() && waitAt < boxAt;
            seen.focused = focus == boxId;
            return seen.inFront && seen.focused;
        },
        5000);
    seen.told = "box " + std::to_string(boxId) + ", wait window " + std::to_string(waitId) + ", keyboard at " +
                std::to_string(focus) + ", active " + std::to_string(activeWindow()) + ", stacked from the bottom:";
    for (const unsigned long id : order) seen.told += " " + std::to_string(id);
    return seen;
}

// A minimise during a run takes down only the window it was asked for: the
// wait window stands for the whole program, not for the main window alone.
// The main window stays up while the wait window is down, and the next run's
// wait window comes up as a new one; a main window that the user minimised
// stays minimised after the run, with the wait window on screen meanwhile.
TEST_F(UnderAWindowManager, MinimiseDuringARunTakesDownOnlyThatWindow) {
    struct Case {
        const char* what;
        bool waitWindow;  // which one is minimised
    };
    for (const Case c : {Case{"wait window", true}, Case{"main window", false}}) {
        SCOPED_TRACE(c.what);
        bool otherStayedUp = false;
        unsigned long waitId = 0;
        QTimer::singleShot(0, window, [&] {
            ASSERT_TRUE(untilTheWindowManagerHasTheWaitWindow());
            waitId = dlgModalWait::openInstance()->winId();
            const unsigned long down = c.waitWindow ? waitId : window->winId();
            const unsigned long other = c.waitWindow ? window->winId() : waitId;
            // What the window manager's minimise button and key do: ask for
            // the window to be iconified.
            ASSERT_TRUE(xdotool({"windowminimize", "--sync", QString::number(down)}));
            // Once the window manager has taken that one down, the other.
            ASSERT_TRUE(untilTheWindowManager(c.waitWindow ? "minimise the wait window" : "minimise the main window",
                                              down, [down] { return !viewable(down); }));
            otherStayedUp = viewable(other);
        });
        window->PushButton1()->click();
        if (HasFatalFailure()) return;  // what the window manager did not do is told
        EXPECT_TRUE(otherStayedUp) << "the window manager took the other window down too";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return viewable(window->winId()) == c.waitWindow && window->isMinimized() == !c.waitWindow; },
            20000));
        EXPECT_EQ(viewable(window->winId()), c.waitWindow);
        EXPECT_EQ(window->isMinimized(), !c.waitWindow);
        EXPECT_EQ(windowProperty(window->winId(), "WM_STATE").contains(QStringLiteral("Iconic")), !c.waitWindow);

        bool waitShown = false;
        unsigned long nextWaitId = 0;
        window->showNormal();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewable(window->winId()); }, 3000));
        QTimer::singleShot(0, window, [&] {
            waitShown = untilTheWindowManagerHasTheWaitWindow();
            nextWaitId = dlgModalWait::openInstance()->winId();
        });
        window->PushButton1()->click();
        EXPECT_TRUE(waitShown);
        EXPECT_NE(nextWaitId, waitId) << "the wait window was not made anew";
        EXPECT_TRUE(viewable(window->winId()));
    }
}

// Runs `box` as the user meets it, with the answerer's turn: reads how it
// stands once it is on screen, answers it with `result`, and then lets the
// program run (5 seconds at most) until the window `keysBack()` names has
// the keyboard again.
int answeredOnScreen(QDialog& box, int result, std::optional<BoxBesideTheWaitWindow>& seen,
                     const std::function<unsigned long()>& keysBack) {
    unsigned long back = 0;
    QTimer::singleShot(0, &box, [&] {
        seen = howTheBoxStands(box);
        back = keysBack();  // read while the box is up: the wait window goes with the run
        box.done(result);
    });
    const int answer = box.exec();
    if (seen) {
        seen->keysBack = QTest::qWaitFor([&] { return back && inputFocus() == back; }, 5000);
        seen->told += ", keyboard after the box at " + std::to_string(inputFocus()) + " for " + std::to_string(back);
    }
    return answer;
}

// The about box opened during a run, by its button (a real click, taken in
// one of the run's passes) or by its menu item, stands in front of the wait
// window and has the keyboard.
TEST_F(UnderAWindowManager, AboutBoxDuringARunStandsInFrontOfTheWaitWindow) {
    struct Case {
        const char* what;
        bool menu;
    };
    for (const Case c : {Case{"button", false}, Case{"menu item", true}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> shown;
        std::optional<BoxBesideTheWaitWindow> seen;
        ui::setModalAnswerer([&](QDialog& box) {
            shown.push_back(box.metaObject()->className());
            return answeredOnScreen(box, QDialog::Rejected, seen, [&] { return window->winId(); });
        });
        QTimer::singleShot(0, window, [&] {
            ASSERT_TRUE(untilTheWindowManagerHasTheWaitWindow());
            if (c.menu) {
                QAction* about = app::MenuBar1::shared()->lookup(QString::fromUtf8(app::menu::FileAboutQuorvel));
                ASSERT_NE(about, nullptr);
                about->trigger();
            } else {
                ASSERT_TRUE(x11test::send({clickAt(window->btnAbout())}));
            }
        });
        window->PushButton1()->click();
        EXPECT_TRUE(x11test::untilSettled(window)) << "work still runs";
        EXPECT_EQ(shown, std::vector<std::string>{"wndwAboutBox"});
        ASSERT_TRUE(seen) << "the about box did not come up during the run";
        ASSERT_TRUE(seen->onScreen) << seen->told;
        EXPECT_TRUE(seen->inFront) << seen->told;
        EXPECT_TRUE(seen->focused) << seen->told;
        EXPECT_TRUE(seen->keysBack) << seen->told;
    }
}

// The application of a launch on `instrument`, before its main window is
// made (Event_NewDocument makes it, converts and shows it); and its end.
std::unique_ptr<app::App> launchedOn(const std::string& instrument) {
    app::FileTypes::Initialize();
    auto application = std::make_unique<app::App>();
    application->globalfolderitem = platform::FileItem::fromPath(instrument);
    return application;
}
void endLaunch(std::unique_ptr<app::App>& application) {
    delete ui::Window1::existing();
    application.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A launch with an instrument: the wait window comes up before the main
// window, centred over the place where the main window then shows.
TEST(AtALaunch, WaitWindowStandsCentredOverTheMainWindow) {
    exstest::TempDir dir;
    std::unique_ptr<app::App> application = launchedOn(exstest::writeBenchInstrument(dir, 10000));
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
    bool settled = false;
    const QRect main = settledPlaceOnScreen(window->winId(), settled);
    EXPECT_TRUE(settled);
    ASSERT_FALSE(main.isEmpty());
    EXPECT_LE(std::abs(main.center().x() - wait.center().x()), 2) << main.center().x() << " " << wait.center().x();
    EXPECT_LE(std::abs(main.center().y() - wait.center().y()), 2) << main.center().y() << " " << wait.center().y();
    endLaunch(application);
}

// At a launch the wait window is painted within 50 ms of its mapping too.
TEST(AtALaunch, WaitWindowIsPaintedSoonAfterItsMapping) {
    exstest::TempDir dir;
    std::unique_ptr<app::App> application = launchedOn(exstest::writeBenchInstrument(dir, 100000));
    const MapWatch watch;
    ASSERT_TRUE(watch.running());
    {
        const PassTimes times;
        application->Event_NewDocument();  // converts, then shows the window
        untilWaitWindowsMappedAndPassed(watch, times);
        expectPaintedSoonAfterMapping(watch, times);
    }
    endLaunch(application);
}

// At a launch the wait window, made while the main window is not on screen
// yet, shows its picture from its mapping on; so does that of the first click
// after it, which comes before the program was idle.
TEST(AtALaunch, WaitWindowsShowTheirPictureFromTheirMapping) {
    exstest::TempDir dir;
    std::unique_ptr<app::App> application = launchedOn(exstest::writeBenchInstrument(dir, 1000));
    {
        HoldAtEachWaitWindowsMapping hold;
        application->Event_NewDocument();  // converts, then shows the window
        ui::Window1* window = ui::Window1::existing();
        ASSERT_NE(window, nullptr);
        window->PushButton1()->click();
        ASSERT_EQ(hold.seen.size(), 2u);
        {
            SCOPED_TRACE("the launch's");
            expectItsPicture(hold.seen[0]);
        }
        SCOPED_TRACE("the first click's");
        expectItsPicture(hold.seen[1]);
    }
    endLaunch(application);
}

// A main window larger than the screen (at twice the scale on a screen of
// 1280 by 1024) keeps its title bar on screen at a launch: the top left of
// its frame, as the window manager has placed it, lies on the screen.
TEST(AtALaunch, MainWindowKeepsItsTitleBarOnScreen) {
    exstest::TempDir dir;
    std::unique_ptr<app::App> application = launchedOn(exstest::writeBenchInstrument(dir, 1000));
    application->Event_NewDocument();  // converts, then shows the window
    ui::Window1* window = ui::Window1::existing();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewable(window->winId()); }, 20000));
    bool settled = false;
    const QRect place = settledPlaceOnScreen(window->winId(), settled);
    EXPECT_TRUE(settled);
    // The frame's thickness: left, right, top, bottom.
    const QRegularExpressionMatch frame = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
                                              .match(windowProperty(window->winId(), "_NET_FRAME_EXTENTS"));
    ASSERT_TRUE(frame.hasMatch()) << "the window manager tells no frame";
    EXPECT_GE(place.left() - frame.captured(1).toInt(), 0) << place.left();
    EXPECT_GE(place.top() - frame.captured(3).toInt(), 0) << place.top();
    endLaunch(application);
}

// The warning about an unsupported loop tune, which the run waits on,
// stands in front of the wait window and has the keyboard: at a launch on
// such an instrument (the wait window the program's only window) and in the
// run of a drop of it on the main window.
TEST(LoopTuneWarning, StandsInFrontOfTheWaitWindowAtALaunchAndAfterADrop) {
    exstest::TempDir dir;
    exstest::ExsBuilder b;
    b.name("Tuned").group({.name = "G"}).sample({.name = "T.wav", .path = "/nowhere"});
    b.zone({.end = 100, .loopTune = -3, .group = 0, .sample = 0});
    const std::string tuned = dir.write("Library/Tuned.exs", b.build());
    std::vector<std::pair<std::string, BoxBesideTheWaitWindow>> seen;
    std::string when = "at a launch";
    const ui::ModalAnswerer before = ui::setModalAnswerer([&](QDialog& box) {
        std::optional<BoxBesideTheWaitWindow> stood;
        // The keys go back to the window that had them: at a launch the
        // wait window, the program's only window; else the main window.
        const int answer = answeredOnScreen(box, QDialog::Accepted, stood, [&] {
            const ui::Window1* main = ui::Window1::existing();
            return main && main->isVisible() ? main->winId() : dlgModalWait::openInstance()->winId();
        });
        seen.emplace_back(when, stood.value_or(BoxBesideTheWaitWindow{}));
        return answer;
    });
    std::unique_ptr<app::App> application = launchedOn(tuned);
    application->Event_NewDocument();  // converts, then shows the window
    ui::Window1* window = ui::Window1::existing();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewable(window->winId()); }, 20000));

    when = "after a drop";
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(QString::fromStdString(tuned))});
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2 && !window->isWorking(); }, 20000));
    ui::setModalAnswerer(before);
    ASSERT_EQ(seen.size(), 2u) << "a warning did not come";
    for (const auto& [what, box] : seen) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(box.onScreen) << box.told;
        EXPECT_TRUE(box.inFront) << box.told;
        EXPECT_TRUE(box.focused) << box.told;
        EXPECT_TRUE(box.keysBack) << box.told;
    }
    endLaunch(application);
}

// The window manager the tests run under: openbox, or the program that
// QUORVEL_WINDOW_MANAGER names.
const char* windowManager() {
    const char* named = std::getenv("QUORVEL_WINDOW_MANAGER");
    return named && *named ? named : "openbox";
}

// The program started on an instrument of 400,000 zones: while it converts
// it, the wait window is its only window and takes the focus, and Ctrl+Q
// (Exit) or the window manager's close (openbox: Alt+F4) ends the program
// at once, with status 0, before the main window was ever shown. Under a
// window manager that honours the wait window's want of a close button
// (metacity, icewm) Alt+F4 does nothing there, and Ctrl+Q is the way out.
TEST(AtALaunch, ExitOrCloseEndsTheFirstRun) {
    exstest::TempDir dir;
    const std::string instrument = exstest::writeBenchInstrument(dir, 400000);
    std::vector<const char*> keys{"ctrl+q"};
    if (std::strcmp(windowManager(), "openbox") == 0) keys.push_back("alt+F4");
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        const MapWatch watch;
        ASSERT_TRUE(watch.running());
        QProcess program;
        program.start(QStringLiteral(QUORVEL_PROGRAM), {QString::fromStdString(instrument)});
        ASSERT_TRUE(program.waitForStarted());
        std::optional<QString> found;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && !(found = x11test::run(QStringLiteral("xdotool"),
                                                             {"search", "--onlyvisible", "--name", "^Please wait"})))
            QThread::msleep(20);
        ASSERT_TRUE(found) << "the wait window was not seen";
        const unsigned long wait = found->trimmed().toULong();
        t.start();
        while (t.elapsed() < 2000 && activeWindow() != wait) QThread::msleep(20);
        EXPECT_EQ(activeWindow(), wait) << "the wait window did not take the focus";
        ASSERT_TRUE(xdotool({"key", key}));
        ASSERT_TRUE(program.waitForFinished(10000)) << "the program went on";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_FALSE(program.readAllStandardError().contains("Conversion"));
        EXPECT_EQ(watch.maps(wait).size(), 1u);
        EXPECT_TRUE(watch.mapsBesides(wait).empty()) << "another window of the program was shown";
    }
}

// Starts the window manager on the display of this program; its process
// id, or -1.
pid_t startWindowManager() {
    const char* wm = windowManager();
    const pid_t child = fork();
    if (child == 0) {
        if (std::strcmp(wm, "openbox") == 0)
            execlp(wm, wm, "--sm-disable", static_cast<char*>(nullptr));
        else
            execlp(wm, wm, static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// Waits until a window manager holds the screen, for 20 seconds at most,
// and starts ours where none does: one that the runner of the tests started
// is used. Two started at once can both give up (the second takes the
// selection from the first and then finds the root window taken): ours is
// started again whenever it has ended while none holds the screen. `ours`:
// our window manager's process while it runs, or -1.
bool untilAWindowManagerHoldsTheScreen(pid_t& ours) {
    xcb_connection_t* c = connectToX();
    if (!c) return false;
    bool held = false;
    for (int tries = 0, starts = 0; tries < 400 && !(held = screenHolder(c, 0) != XCB_WINDOW_NONE); ++tries) {
        if (ours > 0 && waitpid(ours, nullptr, WNOHANG) == ours) ours = -1;
        if (ours < 0 && starts++ < 20) ours = startWindowManager();
        usleep(50000);
    }
    xcb_disconnect(c);
    return held;
}

}  // namespace

int main(int argc, char** argv) {
    g_windowThread = pthread_self();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    pid_t wm = -1;
    if (!untilAWindowManagerHoldsTheScreen(wm)) {
        std::fprintf(stderr, "%s did not take the screen\n", windowManager());
        if (wm > 0) kill(wm, SIGTERM);
        return 1;
    }
    int result = 1;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (wm > 0) {
        kill(wm, SIGTERM);
        waitpid(wm, nullptr, 0);
    }
    return result;
}
