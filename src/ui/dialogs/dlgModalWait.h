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
    // Building does not show it: callers use show() and close().
    // A new window belongs to `parent` (the main window) and is centred over
    // it; without a parent it is centred on the screen. One built while
    // `parent` is not on screen, or without one, stands alone.
    static dlgModalWait* instance(QWidget* parent = nullptr);
    // The open wait window, or nullptr; builds nothing.
    static dlgModalWait* openInstance();
    // Builds the next wait window for `parent` ahead of its busy state,
    // while the program is idle: a new window, never shown, with its X
    // window made, which the next `instance(parent)` gives (placed anew over
    // `parent`), so a click only maps it. Nothing when a wait window is open
    // or one is prepared already; one that would stand alone (its `parent`
    // not on screen) is not prepared. While the last window still holds the
    // content (it is deleted on close, later), the preparing waits for it.
    static void prepareNext(QWidget* parent);
    // The prepared window, or nullptr.
    static dlgModalWait* preparedInstance();  // test-seam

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

    ui::DesignSurface* surface_ = nullptr;
    bool standsAlone_ = false;
    // Made ahead: its X window shows a picture of it until its first paint.
    bool pictureBeforePaint_ = false;
};
