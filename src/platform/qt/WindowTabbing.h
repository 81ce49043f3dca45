#pragma once
// Window tabbing (several windows shown as tabs of one frame) is a macOS
// feature; Linux desktops have nothing to switch off. The hook exists so the
// main window's opening reads the same on every system.

class QWidget;

namespace platform::qt {

// Keeps `window` out of window tabbing. Does nothing on Linux.
void disallowWindowTabbing(QWidget* window);

}  // namespace platform::qt
