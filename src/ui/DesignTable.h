#pragma once
// Window design tables and the one construction procedure that turns a table
// into live widgets. Every window of the program is described this way: the
// window's own values, then one row per control in tab order with its class,
// design name, rectangle at the design size, lock flags, caption, font and
// initial state.
//
// The events a window handles are bound by a table of its own, one row per
// event in binding order, each made from a pointer to the handler member
// function: a handler that is renamed or removed, or whose parameters no
// longer fit its event, fails the build. The handler `LoadButton_Action` of
// the event `Action` of control `LoadButton` takes the control (typed as its
// Qt class) first, then the event's own arguments:
//   onAction       void (button*)                 a click; for a radio button
//                                                 a click that selects it
//   onOpen         void (control*)                once every control exists
//   onChange       void (ListBox*)                the selection changed
//   onDoubleClick  void (ListBox*)
//   onCellAction   void (ListBox*, int row, int column)
//   onKeyDown      bool (control*, const QString& key)  true consumes the key
//   onDropObject   void (control*, QDropEvent*, int action)
//   onMouseDown    bool (control*, qint64 x, qint64 y)  true consumes the press
// Every bound call runs through ui::guarded: a failure inside a handler is
// logged and never crosses the event loop.

#include "ui/ListBox.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QDialog;
class QDropEvent;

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
    bool isCancel = false;   // push button: pressed by Escape
    bool readOnly = false;
    bool hasBorder = true;
    bool multiline = false;               // label
    bool hasHorizontalScrollbar = false;  // text area: long lines are not wrapped
    Align alignment = Align::Default;
    bool tabStop = true;
    bool allowFocus = false;  // canvas: takes the keyboard focus
    const char* tooltip = "";
    QPixmap (*picture)() = nullptr;  // image well picture / canvas backdrop
};

class DesignSurface;

// One event of one control bound to a handler; made by onAction, onOpen, ...
// below. `bind` connects the event of the control once it is made.
struct EventBinding {
    const char* control;  // design name
    const char* event;    // "Action", "KeyDown", ...
    std::function<void(DesignSurface& surface, QWidget* control, const std::string& where)> bind;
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
    bool hasFullScreenButton = false;  // no such button on Linux desktops
    bool resizeable = true;
    bool composite = false;  // no meaning here
    int macProcID = 0;       // no meaning here
    bool fullScreen = false;
    int defaultLocation = 0;  // 0 desktop's choice, 1 centred over the parent, 4 staggered
    bool visible = true;      // callers show the window themselves
    bool hasBackgroundColor = false;
    QRgb backgroundColor = 0xFFFFFFFFu;
    bool menuBarVisible = true;
    bool liveResize = true;  // Qt always lays out while resizing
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
    // its events bound in the order of `bindings`) before the next; then
    // runs the Open events. Stops at the first failure with a DesignError;
    // controls made before it stay. `bindings` must name controls of the
    // design, in tab order (else nothing is made).
    void createControls(const std::vector<EventBinding>& bindings = {});

    // What the rows of EventBinding connect; each call runs guarded and is
    // labelled `where` ("LoadButton_Action") in the log. `context` ends the
    // connection when it goes.
    void bindAction(QAbstractButton* button, QObject* context, const std::string& where, std::function<void()> call);
    void bindChange(ListBox* list, QObject* context, const std::string& where, std::function<void()> call);
    void bindDoubleClick(ListBox* list, QObject* context, const std::string& where, std::function<void()> call);
    void bindCellAction(ListBox* list, QObject* context, const std::string& where,
                        std::function<void(int row, int column)> call);
    void bindOpen(const std::string& where, std::function<void()> call);
    void bindKeyDown(QWidget* control, const std::string& where, std::function<bool(const QString& key)> call);
    void bindDropObject(QWidget* control, const std::string& where,
                        std::function<void(QDropEvent* drop, int action)> call);
    void bindMouseDown(QWidget* control, const std::string& where, std::function<bool(qint64 x, qint64 y)> call);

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
    void placeAll();

    // The events that reach a control through the surface's event filter.
    struct Filtered {
        QWidget* control;
        std::string keyDownWhere, dropObjectWhere, mouseDownWhere;
        std::function<bool(const QString&)> keyDown;
        std::function<void(QDropEvent*, int)> dropObject;
        std::function<bool(qint64, qint64)> mouseDown;
    };
    Filtered& filtered(QWidget* control);

    struct Open {
        std::string where;
        std::function<void()> call;
    };

    const WindowDesign& design_;
    std::vector<QWidget*> controls_;
    std::vector<const ControlDesign*> designs_;
    std::vector<Filtered> filtered_;
    std::vector<Open> opens_;
};

// The control of a binding as the class its handler takes.
template <class C>
C* boundControl(QWidget* control, const std::string& where) {
    C* typed = qobject_cast<C*>(control);
    if (!typed) throw DesignError(where + ": the handler takes another class of control");
    return typed;
}

template <class H, class C>
EventBinding onAction(const char* control, H* handlers, void (H::*handler)(C*)) {
    static_assert(std::is_base_of_v<QAbstractButton, C>, "Action is an event of buttons");
    return {control, "Action", [handlers, handler](DesignSurface& s, QWidget* w, const std::string& where) {
                C* c = boundControl<C>(w, where);
                s.bindAction(c, handlers, where, [handlers, handler, c] { (handlers->*handler)(c); });
            }};
}

template <class H, class C>
EventBinding onOpen(const char* control, H* handlers, void (H::*handler)(C*)) {
    return {control, "Open", [handlers, handler](DesignSurface& s, QWidget* w, const std::string& where) {
                C* c = boundControl<C>(w, where);
                s.bindOpen(where, [handlers, handler, c] { (handlers->*handler)(c); });
            }};
}

template <class H>
EventBinding onChange(const char* control, H* handlers, void (H::*handler)(ListBox*)) {
    return {control, "Change", [handlers, handler](DesignSurface& s, QWidget* w, const std::string& where) {
                ListBox* c = boundControl<ListBox>(w, where);
                s.bindChange(c, handlers, where, [handlers, handler, c] { (handlers->*handler)(c); });
            }};
}

template <class H>
EventBinding onDoubleClick(const char* control, H* handlers, void (H::*handler)(ListBox*)) {
    return {control, "DoubleClick", [handlers, handler](DesignSurface& s, QWidget* w, const std::string& where) {
                ListBox* c = boundControl<ListBox>(w, where);
                s.bindDoubleClick(c, handlers, where, [handlers, handler, c] { (handlers->*handler)(c); });
            }};
}

template <class H>
EventBinding onCellAction(const char* control, H* handlers, void (H::*handler)(ListBox*, int, int)) {
    return {control, "CellAction", [handlers, handler](DesignSurface& s, QWidget* w, const std::string& where) {
                ListBox* c = boundControl<ListBox>(w, where);
                s.bindCellAction(c, handlers, where,
                                 [handlers, handler, c](int row, int column) { (handlers->*handler)(c, row, column); });
            }};
}

template <class H, class C>
EventBinding onKeyDown(const char* control, H* handlers, bool (H::*handler)(C*, const QString&)) {
    return {control, "KeyDown", [handlers, handler](DesignSurface& s, QWidget* w, const std::string& where) {
                C* c = boundControl<C>(w, where);
                s.bindKeyDown(c, where,
                              [handlers, handler, c](const QString& key) { return (handlers->*handler)(c, key); });
            }};
}

template <class H, class C>
EventBinding onDropObject(const char* control, H* handlers, void (H::*handler)(C*, QDropEvent*, int)) {
    return {control, "DropObject", [handlers, handler](DesignSurface& s, QWidget* w, const std::string& where) {
                C* c = boundControl<C>(w, where);
                s.bindDropObject(c, where, [handlers, handler, c](QDropEvent* drop, int action) {
                    (handlers->*handler)(c, drop, action);
                });
            }};
}

template <class H, class C>
EventBinding onMouseDown(const char* control, H* handlers, bool (H::*handler)(C*, qint64, qint64)) {
    return {control, "MouseDown", [handlers, handler](DesignSurface& s, QWidget* w, const std::string& where) {
                C* c = boundControl<C>(w, where);
                s.bindMouseDown(c, where,
                                [handlers, handler, c](qint64 x, qint64 y) { return (handlers->*handler)(c, x, y); });
            }};
}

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
