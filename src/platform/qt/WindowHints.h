#pragma once
// Hints to the window manager that Qt has no call for, in the desktop's
// standard form (the Extended Window Manager Hints), so that every window
// manager that follows them treats the window alike. On a display that is
// not X11 (offscreen, Wayland) they do nothing.

class QColor;
class QImage;
class QWidget;

namespace platform::qt {

// Asks for `window` to stay off the taskbar (_NET_WM_STATE_SKIP_TASKBAR).
// For a window that is about to be mapped: call it from its showEvent. The
// window manager reads the state when it maps the window and drops it when
// the window is hidden, so it is asked for again at every show.
void keepOffTheTaskbar(QWidget* window);

// Makes the shown `window` a dialog of the whole program rather than of one
// of its windows: transient for the root window, which the desktop's hints
// take as transient for every window of its group. The window manager keeps
// it in front of each of them and minimises it on its own and none of them
// with it. For a window that has just been shown: Qt names its parent
// window as it maps it, and the window manager reads the change at once.
void standForTheWholeProgram(QWidget* window);

// Has the X server fill `window` with `colour` wherever it shows a part of
// it that the program has not drawn yet (its background pixel): from its
// mapping on, before the program's first paint, the window shows that plain
// colour instead of black or of what lies beneath it. For a window whose X
// window exists: call it from its showEvent. The pixel is kept by visual
// and colour, and the visual by the kind of window Qt chooses it by (screen,
// format asked for, kind of surface): the server is asked once per kind.
void fillBeforeItsFirstPaint(QWidget* window, const QColor& colour);

// Has the X server show `picture` (in the window's device pixels, from its
// top left) wherever it shows a part of `window` that the program has not
// drawn yet (its background pixmap): from its mapping on the window shows
// that picture, a picture of itself rendered ahead, until its first paint.
// For a window whose X window exists and is not mapped yet; a later
// fillBeforeItsFirstPaint replaces it. False where it was not set (no X
// server, or a visual other than 24-bit TrueColor with 32 bits a pixel).
bool showBeforeItsFirstPaint(QWidget* window, const QImage& picture);

}  // namespace platform::qt
