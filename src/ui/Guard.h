#pragma once
// Every entry from Qt's event loop into our code runs through `guarded`: a
// failure inside ends that handler only, is written to the log, and the
// application goes on running. No exception may cross the event loop. A
// failure of the input or the system is a warning; a fault of ours
// (platform/Failure.h) is logged as an internal error, critical.
// (`platform/qt`, below this room, catches in its own entries.)

#include "platform/Failure.h"
#include "platform/qt/LogFailure.h"

#include <utility>

namespace ui {

template <class F>
bool guarded(const char* where, F&& work) noexcept {
    return platform::catchFailures(
        std::forward<F>(work), [where](const platform::Failure& failure) { platform::qt::logFailure(where, failure); });
}

// The same for an entry that answers a value: `fallback` when it fails.
template <class T, class F>
T guardedOr(const char* where, T fallback, F&& work) noexcept {
    guarded(where, [&] { fallback = std::forward<F>(work)(); });
    return fallback;
}

}  // namespace ui
