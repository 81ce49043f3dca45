#pragma once
// Real X input for the window tests under a virtual X server: xdotool sends
// clicks and keys through the XTest extension, so they reach the program
// through the window system's queue (and its window manager) as a user's do.
// With them, the window they go to and the runs of the event loop that such
// input ends.

#include "app/App.h"
#include "appshared/FileTypes.h"
#include "support/Printers.h"
#include "ui/main_window/Window1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace x11test {

// Runs `program` with `arguments` and waits for it; its standard output, or
// nothing when it failed.
inline std::optional<QString> run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Runs xdotool with `arguments` and waits for it; false when it failed.
inline bool xdotool(const QStringList& arguments) { return run(QStringLiteral("xdotool"), arguments).has_value(); }

// The xdotool arguments of a left click in the middle of `control`, placed
// within its window (which a window manager may have moved since Qt last
// heard of it).
inline QStringList clickAt(const QWidget* control) {
    const QPoint at = control->mapTo(control->window(), control->rect().center());
    return {"mousemove",
            "--window",
            QString::number(control->window()->winId()),
            "--sync",
            QString::number(at.x()),
            QString::number(at.y()),
            "click",
            "1"};
}

// Starts `application` on `instrument` as the opening of a document does:
// the window shown, the instrument converted once, and the window active,
// with a fatal failure where any of it does not happen.
inline void openWindowOn(const std::string& instrument, std::unique_ptr<app::App>& application, ui::Window1*& window) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs under xvfb-run with QT_QPA_PLATFORM=xcb";
    app::FileTypes::Initialize();
    application = std::make_unique<app::App>();
    application->globalfolderitem = platform::FileItem::fromPath(instrument);
    application->Event_NewDocument();  // shows the window and converts once
    window = ui::Window1::existing();
    ASSERT_NE(window, nullptr);
    // On screen as the window manager maps it: Qt may take the window as
    // active before that, once the launch's wait window is hidden.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_GT(window->textfilestring.size(), 20u);
}

// Whether the X server holds a button or a key down, asked on the
// application's own connection (true when it does not answer).
inline bool buttonOrKeyDown() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return true;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    bool down = !pointer || !keys;
    if (pointer)
        down = down || (pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 |
                                         XCB_BUTTON_MASK_5));
    for (std::size_t i = 0; keys && i < sizeof keys->keys; ++i) down = down || keys->keys[i] != 0;
    std::free(pointer);
    std::free(keys);
    return down;
}

// Sends each input through xdotool, then waits, without processing any
// event, until the X server has delivered their events to the application's
// queue: xdotool's requests are done when it ends, but a window manager may
// hold a click until it has seen it (openbox: a click that focuses), so
// until the server has every button and key up again; the answer to that
// question, on the application's own connection, comes after the events
// before it. False, with a failure that names it, when an input could not
// be sent or a button or key stayed down for 20 seconds.
inline bool send(const std::vector<QStringList>& inputs) {
    for (const QStringList& input : inputs) {
        if (!xdotool(input)) {
            ADD_FAILURE() << "xdotool could not send " << input.join(' ').toStdString();
            return false;
        }
    }
    QElapsedTimer t;
    t.start();
    while (buttonOrKeyDown()) {
        if (t.elapsed() > 20000) {
            ADD_FAILURE() << "a button or a key is still down 20 seconds after the input";
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

// Delivers what the X server holds for the application (a round trip to
// it, with the events before and after it processed), then processes
// events until no work of `window` runs; false when work still runs after
// 20 seconds.
inline bool untilSettled(const ui::Window1* window) {
    QGuiApplication::sync();
    return QTest::qWaitFor([window] { return !window->isWorking(); }, 20000);
}

// Checks `done` every 20 ms without processing any event (the program's
// own event loop may be the one blocked); false when it is still not done
// after `ms`.
inline bool pollUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

// How the application's event loop ended in quitDuringARun.
struct LoopEnd {
    int exitCode = 0;            // 42: nothing had quit the application after 20 seconds
    bool clickReturned = false;  // the click that started the run returned
};

// Runs the application's event loop; from inside it clicks `start`, which
// starts a conversion run, and calls `during` in the first pass of pending
// events of that run, where it sends what should quit the application.
inline LoopEnd quitDuringARun(QAbstractButton* start, const std::function<void()>& during) {
    LoopEnd end;
    QTimer::singleShot(0, start, [&] {
        QTimer::singleShot(0, start, during);
        start->click();
        end.clickReturned = true;
    });
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    rescue.start(20000);
    end.exitCode = QApplication::exec();
    return end;
}

}  // namespace x11test
