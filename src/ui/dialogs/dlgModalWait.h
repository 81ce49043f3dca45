#pragma once
// The wait window: shown without blocking while long work runs, closed by
// the program when the work ends. The user cannot close it: it offers no
// close, minimise or maximise button (a window manager may show some all the
// same), and Escape and the window manager's close request are refused. It
// stays off the taskbar: it is a part of the program's work, not a window of
// its own, and the window manager keeps it in front of the program's windows.
// While the main window is on screen it never takes the keyboard focus, so
// the main window keeps its keys; while it is the program's only window (the
// conversion of an instrument opened at launch) it takes the focus, and its
// window manager's close request ends the program as "Exit" does.

#include <QDialog>

class QLabel;
class QProgressBar;

namespace ui {
struct WindowDesign;
class DesignSurface;
}  // namespace ui

namespace dialogs {
const ui::WindowDesign& dlgModalWaitDesign();
}  // namespace dialogs

class dlgModalWait : public QDialog {
    Q_OBJECT
public:
    // The shared wait window: the open one, or else a newly built one (a
    // window closed is never returned again, so each one comes to the
    // screen as a new window, with nothing of what the window manager did to
    // the last; its controls, built once, move from one to the next).
    // Building does not show it: callers use show(), and hide() or close()
    // (a close destroys its X window at once, a hide leaves that to the
    // window's deletion once the program is idle). A new
    // window has its X window made and a picture of itself as its X
    // background, so its first frame on screen is that picture.
    // A new window belongs to `parent` (the main window) and is centred over
    // it; without a parent it is centred on the screen. One built while
    // `parent` is not on screen, or without one, stands alone.
    static dlgModalWait* instance(QWidget* parent = nullptr);
    // The open wait window, or nullptr; builds nothing.
    static dlgModalWait* openInstance();
    // Asks for the next wait window for `parent` to be built ahead of its
    // busy state once the program is idle (no input for some tens of
    // milliseconds): a new window, never shown, with its X window and its
    // picture, which the next `instance(parent)` gives (placed anew over
    // `parent`), so a click only maps it. None is made while a wait window
    // is open, when one is prepared already, or for a `parent` not on
    // screen (it would stand alone).
    static void prepareNext(QWidget* parent);
    // What the program does once it is idle after a close or a busy state:
    // deletes the last window closed (a closed window waits for this, or
    // for the next window made, whichever comes first: at most one waits),
    // then builds the window that prepareNext asked for.
    static void tidyWhileIdle();
    // The prepared window, or nullptr.
    static dlgModalWait* preparedInstance();  // test-seam
    // The last window closed, not deleted yet, or nullptr.
    static dlgModalWait* closedInstance();  // test-seam

    // Whether it is the program's only window: it takes the keyboard focus,
    // and a close request from the window manager is the program's Exit.
    bool standsAlone() const { return standsAlone_; }

    void setVisible(bool visible) override;

    // Design steps, run once by the construction.
    void Layout();
    void CreateControls();
    void CreateControls0();

    // The content area that holds the controls.
    ui::DesignSurface* surface() const { return surface_; }  // test-seam

    // Control accessors: looked up by design name at every call.
    // kept-for-design: nothing in the program calls them; the tests do.
    QProgressBar* ChasingArrows1() const;
    QLabel* PleaseWaitText() const;
    QLabel* ImageWell1() const;

    ~dlgModalWait() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    explicit dlgModalWait(QWidget* parent, bool madeAhead = false);
    // A new window with its X window and its picture, ahead or for a busy
    // state now; the last window closed is deleted first.
    static dlgModalWait* makeOne(QWidget* parent, bool ahead);
    // No longer the open window: the closed one, deleted later.
    void retire();

    ui::DesignSurface* surface_ = nullptr;
    bool standsAlone_ = false;
    // Its X window shows a picture of it until its first paint.
    bool pictureBeforePaint_ = false;
};
