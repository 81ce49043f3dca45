#pragma once
// Hints to the window manager that Qt has no call for, in the desktop's
// standard form (the Extended Window Manager Hints), so that every window
// manager that follows them treats the window alike. On a display that is
// not X11 (offscreen, Wayland) they do nothing.

class QWidget;

namespace platform::qt {

// Asks for `window` to stay off the taskbar (_NET_WM_STATE_SKIP_TASKBAR).
// For a window that is about to be mapped: call it from its showEvent. The
// window manager reads the state when it maps the window and drops it when
// the window is hidden, so it is asked for again at every show.
void keepOffTheTaskbar(QWidget* window);

}  // namespace platform::qt
