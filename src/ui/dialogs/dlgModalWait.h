#pragma once
// The wait window: shown without blocking while long work runs, closed by
// the program when the work ends. The user cannot close it: it has no close
// button, and Escape and the window manager's close request are refused. It
// never takes the keyboard focus, so the main window keeps its keys, and it
// stays off the taskbar: it is a part of the main window's work, not a window
// of its own.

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
    // The shared wait window: the open one, or when none is open the window
    // put away last for the same `parent`, or else a newly built one (a
    // window closed with close() is never returned again). Building does not show it: callers use show()
    // and close() or putAway(). A new window belongs to `parent` (the main
    // window) and is centred over it; without a parent it is centred on the
    // screen.
    static dlgModalWait* instance(QWidget* parent = nullptr);
    // The open wait window, or nullptr; builds nothing.
    static dlgModalWait* openInstance();

    // Closes the window as close() does, but keeps it for the next
    // instance() with the same parent, which shows it at its default place
    // as a new one. Building and showing a window anew costs more than the
    // busy state's other work. A window that was minimised is not kept.
    void putAway();

    // Whether the window was minimised since it was last shown (the window
    // manager may minimise the window it stands in front of with it).
    bool wasMinimised() const { return wasMinimised_; }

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
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    explicit dlgModalWait(QWidget* parent);

    ui::DesignSurface* surface_ = nullptr;
    bool wasMinimised_ = false;
};
