#pragma once
// The log line of a failure that ends an entry from the event loop: a
// warning for the input's and the system's, critical for a fault of ours.

#include "platform/Failure.h"

#include <QtGlobal>

namespace platform::qt {

inline void logFailure(const char* where, const Failure& failure) {
    if (failure.ours)
        qCritical("%s ended by an internal error: %s", where, failure.text);
    else
        qWarning("%s failed: %s", where, failure.text);
}

}  // namespace platform::qt
