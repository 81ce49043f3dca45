#pragma once
// Window design tables and the one construction procedure that turns a table
// into live widgets. Every window of the program is described this way: the
// window's own values, then one row per control in tab order with its class,
// design name, rectangle at the design size, lock flags, caption, font,
// initial state and the events bound to the window's handlers.
//
// Handlers are found by name on the handler object's meta-object: the event
// `Action` of control `LoadButton` is bound to the invokable method
// `LoadButton_Action`. The handler takes the control (typed as its Qt class)
// first, then the event's own arguments:
//   Action                       (QAbstractButton subclass*)            -> void
//                                (a radio button's: when a click selects it)
//   Open                         (control*)                             -> void
//   Change, DoubleClick          (ui::ListBox*)                         -> void
//   CellAction                   (ui::ListBox*, int row, int column)    -> void
//   KeyDown                      (control*, QString key)                -> bool (true consumes the key)
//   DropObject                   (control*, QDropEvent*, int action)    -> void
//   MouseDown                    (control*, qint64 x, qint64 y)         -> bool (true consumes the press)
// Every bound call runs guarded: a failure inside a handler is logged and
// never crosses the event loop.

#include <QPixmap>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QDialog;

namespace ui {

class DesignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ControlClass {
    TextField,      // QLineEdit
    TextArea,       // ui::PlainTextView (read-only)
    Listbox,        // ui::ListBox: one column of read-only text rows
    Label,          // QLabel
    CheckBox,       // QCheckBox
    PushButton,     // QPushButton
    RadioButton,    // QRadioButton
    Separator,      // QFrame line, horizontal when wider than high
    ProgressWheel,  // QProgressBar in its busy form
    ImageWell,      // QLabel showing a picture centred, in a sunken frame
    Canvas,         // QLabel showing a backdrop picture from its top left
};

// Sides on which a control keeps its distance to the window's edge.
enum Lock : unsigned { LockNone = 0, LockLeft = 1, LockTop = 2, LockRight = 4, LockBottom = 8 };

struct FontDesign {
    // "System" is the desktop's sans font; "Arial" is served by Liberation
    // Sans, which has its metrics; any other name is asked for as it is.
    const char* name = "System";
    int size = 12;  // pixels, so the fixed geometry holds at any dpi
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum class Align { Default, Left, Center, Right };

struct ControlDesign {
    ControlClass cls;
    const char* name;
    int left, top, width, height;
    unsigned locks = LockNone;
    // Caption of a button, check box or radio button; text of a label or
    // field. A CR in a label's text is a line break.
    const char* caption = "";
    FontDesign font{};
    bool enabled = true;
    bool visible = true;
    bool value = false;      // tick of a check box, selection of a radio button
    bool isDefault = false;  // push button: the window's default button
    bool readOnly = false;
    bool hasBorder = true;
    bool multiline = false;  // label
    // Text area: a horizontal scroll bar when a line is wider than the view
    // (which never wraps lines); none without.
    bool hasHorizontalScrollbar = false;
    Align alignment = Align::Default;
    bool tabStop = true;
    bool allowFocus = false;  // canvas: takes the keyboard focus
    const char* tooltip = "";
    QPixmap (*picture)() = nullptr;     // image well picture / canvas backdrop
    std::vector<const char*> events{};  // bound in this order
};

struct WindowDesign {
    int width = 0, height = 0;  // of the content area
    int minimumWidth = 0, minimumHeight = 0;
    int maximumWidth = 32000, maximumHeight = 32000;
    int type = 0;  // 0 document window, 1 movable modal dialog
    const char* title = "";
    bool hasCloseButton = true;
    bool hasMaximizeButton = true;
    bool hasMinimizeButton = true;
    // kept-for-design: hasFullScreenButton, composite, macProcID, visible and
    // liveResize are design values that nothing acts on: Linux desktops
    // have no full-screen button, composite and macProcID mean nothing
    // here, callers show the windows themselves, and Qt always lays out
    // while resizing.
    bool hasFullScreenButton = false;
    bool resizeable = true;
    bool composite = false;
    int macProcID = 0;
    bool fullScreen = false;
    int defaultLocation = 0;  // 0 desktop's choice, 1 centred over the parent, 4 staggered
    bool visible = true;
    bool hasBackgroundColor = false;
    QRgb backgroundColor = 0xFFFFFFFFu;
    bool menuBarVisible = true;
    bool liveResize = true;
    std::vector<ControlDesign> controls{};
};

// The content area of a window: holds the controls at their design places
// and moves or stretches them by their lock flags whenever it is resized.
class DesignSurface : public QWidget {
    Q_OBJECT
public:
    // `design` must outlive the surface (design tables are static data).
    explicit DesignSurface(const WindowDesign& design, QWidget* parent = nullptr);

    // Creates the controls in tab order, each complete (values applied,
    // events bound to `handlers`) before the next. Stops at the first
    // failure with a DesignError; controls made before it stay.
    void createControls(QObject* handlers);

    // The control of a design name; throws DesignError when there is none.
    QWidget* control(std::string_view name) const;
    // The control cast to its class; throws DesignError when the class differs.
    template <class T>
    T* controlAs(std::string_view name) const {
        T* typed = qobject_cast<T*>(control(name));
        if (!typed) throw DesignError("control " + std::string(name) + " is of another class");
        return typed;
    }

    // The controls in tab order.
    const std::vector<QWidget*>& controls() const { return controls_; }
    const WindowDesign& design() const { return design_; }

    // Clicks the enabled, visible default push button; false when there is none.
    bool pressDefaultButton();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeControl(const ControlDesign& d);
    void applyValues(QWidget* w, const ControlDesign& d);
    void bindEvent(QWidget* w, const ControlDesign& d, const char* event, QObject* handlers);
    void placeAll();

    struct Filtered {
        QWidget* control;
        const ControlDesign* design;
        QObject* handlers;
        int keyDown = -1, dropObject = -1, mouseDown = -1;  // method indexes
    };

    const WindowDesign& design_;
    std::vector<QWidget*> controls_;
    std::vector<const ControlDesign*> designs_;
    std::vector<Filtered> filtered_;
    struct Open {
        QWidget* control;
        const ControlDesign* design;
        QObject* handlers;
        int index;
    };
    std::vector<Open> opens_;
};

// The QFont for a design font.
QFont designFont(const FontDesign& font);

// Applies the window's own values: title, kind, buttons, size limits and
// background. `frame` is the room the window takes around its surface (for
// a main window: the menu bar's height), so that the surface gets the design
// size. Call after the surface is in place.
void applyWindowDesign(QWidget* window, DesignSurface* surface, const WindowDesign& design, QSize frame = QSize(0, 0));

// Moves a window to its design's default location (centred over its parent
// window or, without one, the screen; staggered from its parent window; or
// left to the desktop).
void placeAtDefaultLocation(QWidget* window, const WindowDesign& design);

// The design steps of a dialog's `Layout`: puts a new surface for `design`
// at the dialog's top left as its content area, applies the window's own
// values and moves the dialog to its default location. The dialog owns the
// surface; its controls are then made by the surface's createControls.
DesignSurface* layOutDialog(QDialog* dialog, const WindowDesign& design);

}  // namespace ui
