#pragma once
// Every entry from Qt's event loop into our code runs through `guarded`: a
// failure inside ends that handler only, is written to the log, and the
// application goes on running. No exception may cross the event loop.
// (`platform/qt`, below this room, catches in its own entries.)

#include <QtGlobal>

#include <exception>
#include <utility>

namespace ui {

template <class F>
bool guarded(const char* where, F&& work) noexcept {
    try {
        std::forward<F>(work)();
        return true;
    } catch (const std::exception& e) {
        qWarning("%s failed: %s", where, e.what());
    } catch (...) {
        qWarning("%s failed", where);
    }
    return false;
}

// The same for an entry that answers a value: `fallback` when it fails.
template <class T, class F>
T guardedOr(const char* where, T fallback, F&& work) noexcept {
    guarded(where, [&] { fallback = std::forward<F>(work)(); });
    return fallback;
}

}  // namespace ui
