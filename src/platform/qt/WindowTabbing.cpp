/*
 * Gives the window-tabbing hook an empty body, so every window stays untouched.
 */
#include "platform/qt/WindowTabbing.h"

namespace platform::qt {

// The widget goes unused, so a null window is fine here too.
void disallowWindowTabbing(QWidget*) {}

}  // namespace platform::qt
