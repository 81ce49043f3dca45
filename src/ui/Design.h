#pragma once
// The data of a window design, fixed when the program is built: the window's
// own values, one row per control in tab order, and the window's table of
// bound events. Everything here is a constant expression, so the tables are
// checked while the program compiles (`checkBindings`); ui/DesignTable.h
// turns them into live widgets. This header needs no Qt.

#include "appshared/DesignName.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

class QObject;
class QPixmap;
class QWidget;

namespace ui {

class DesignSurface;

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
    QPixmap (*picture)() = nullptr;  // image well picture / canvas backdrop
    // Label: the design name of the control it stands for; that control is
    // named by the label's text for assistive technology.
    const char* labelFor = nullptr;
    // The name assistive technology reads for a control that shows no text of
    // its own and that no label stands for ("" none).
    const char* accessibleName = "";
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
    unsigned backgroundColor = 0xFFFFFFFFu;  // ARGB
    bool menuBarVisible = true;
    bool liveResize = true;
    std::span<const ControlDesign> controls{};  // in tab order
    // The name assistive technology reads for the group that the window's
    // radio buttons form ("" none: each stands on its own).
    const char* radioGroupName = "";
};

// The events a control can have bound.
enum class Event { Open, DropObject, KeyDown, Change, DoubleClick, CellAction, Action, MouseDown };

constexpr const char* eventName(Event e) {
    switch (e) {
    case Event::Open: return "Open";
    case Event::DropObject: return "DropObject";
    case Event::KeyDown: return "KeyDown";
    case Event::Change: return "Change";
    case Event::DoubleClick: return "DoubleClick";
    case Event::CellAction: return "CellAction";
    case Event::Action: return "Action";
    case Event::MouseDown: return "MouseDown";
    }
    return "";
}

// The bit of a control class in a set of them.
constexpr unsigned classBit(ControlClass cls) { return 1u << static_cast<unsigned>(cls); }
inline constexpr unsigned kAnyClass = ~0u;

// One event of one control bound to a handler; made by ui::on of
// ui/DesignTable.h from the handler alone. `bind` connects the event of the
// control, once it is made, to the handler on the object `handlers`.
struct EventBinding {
    const char* control;  // design name
    Event event;
    // The control classes whose control the handler takes (classBit each).
    unsigned classes = kAnyClass;
    void (*bind)(DesignSurface& surface, QObject* handlers, QWidget* control, const std::string& where) = nullptr;
};

// An event a window must bind: a control of its design and one of its events.
struct BoundEvent {
    const char* control;
    Event event;
};

// ---- The checks of a window's tables, made while the program compiles ----

inline constexpr std::size_t kNoRow = std::size_t(-1);

// The row of the control named `name` in `controls`; kNoRow when none.
constexpr std::size_t designRow(std::span<const ControlDesign> controls, std::string_view name) {
    for (std::size_t row = 0; row < controls.size(); ++row)
        if (std::string_view(controls[row].name) == name) return row;
    return kNoRow;
}

// The first binding row that names no control of the design; kNoRow when
// every row names one.
constexpr std::size_t firstUnknownControl(const WindowDesign& design, std::span<const EventBinding> bindings) {
    for (std::size_t i = 0; i < bindings.size(); ++i)
        if (designRow(design.controls, bindings[i].control) == kNoRow) return i;
    return kNoRow;
}

// The first binding row whose control comes before the previous row's in
// the design's tab order; kNoRow when the rows keep it.
constexpr std::size_t firstOutOfTabOrder(const WindowDesign& design, std::span<const EventBinding> bindings) {
    std::size_t previous = 0;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const std::size_t row = designRow(design.controls, bindings[i].control);
        if (row != kNoRow && row < previous) return i;
        if (row != kNoRow) previous = row;
    }
    return kNoRow;
}

// The first binding row whose handler takes another class of control than
// its design row makes; kNoRow when every handler takes its control's.
constexpr std::size_t firstWrongClass(const WindowDesign& design, std::span<const EventBinding> bindings) {
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const std::size_t row = designRow(design.controls, bindings[i].control);
        if (row != kNoRow && !(bindings[i].classes & classBit(design.controls[row].cls))) return i;
    }
    return kNoRow;
}

// The first binding row that binds an event a row before it bound already;
// kNoRow when there is none.
constexpr std::size_t firstRepeatedBinding(std::span<const EventBinding> bindings) {
    for (std::size_t i = 0; i < bindings.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (bindings[j].event == bindings[i].event && std::string_view(bindings[j].control) == bindings[i].control)
                return i;
    return kNoRow;
}

// The first label that stands for a control its design does not have;
// kNoRow when there is none.
constexpr std::size_t firstLabelForNothing(const WindowDesign& design) {
    for (std::size_t row = 0; row < design.controls.size(); ++row) {
        const char* target = design.controls[row].labelFor;
        if (target && designRow(design.controls, target) == kNoRow) return row;
    }
    return kNoRow;
}

// The first event of `expected` that no binding row binds; kNoRow when all are.
constexpr std::size_t firstUnboundEvent(std::span<const EventBinding> bindings, std::span<const BoundEvent> expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        bool bound = false;
        for (const EventBinding& b : bindings)
            bound = bound || (b.event == expected[i].event && std::string_view(b.control) == expected[i].control);
        if (!bound) return i;
    }
    return kNoRow;
}

// The first binding row whose event is not in `expected`, or that binds an
// event a row before it bound already; kNoRow when there is none.
constexpr std::size_t firstUnexpectedEvent(std::span<const EventBinding> bindings,
                                           std::span<const BoundEvent> expected) {
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        bool listed = false;
        for (const BoundEvent& e : expected)
            listed = listed || (e.event == bindings[i].event && std::string_view(e.control) == bindings[i].control);
        for (std::size_t j = 0; j < i; ++j)
            listed = listed && !(bindings[j].event == bindings[i].event &&
                                 std::string_view(bindings[j].control) == bindings[i].control);
        if (!listed) return i;
    }
    return kNoRow;
}

// What a check of checkBindings finds wrong with a row.
enum class BindingFault {
    None,
    UnknownControl,
    WrongClass,
    OutOfTabOrder,
    RepeatedBinding,
    LabelForNothing,
    UnboundEvent,
    UnexpectedEvent,
};

// Where a check of checkBindings stops the compiler when it fails: the
// compiler gives the message with this function's arguments, and these say
// which row: `Row` is its place in its table, `Which` the row's handler (a
// binding row, by its binder "ui::HandlerBinder<ui::Event::Action,
// &Window1::btn_Next_Action>::bind") or the design name of its control (a design
// row, an event of the window), `What` the label's control or the event.
// Design names are arrays of their own (QUORVEL_DESIGN_NAME), which the
// compiler can name.
template <BindingFault Fault, std::size_t Row, auto Which, auto What = nullptr>
consteval bool bindingRowFits() {
    using F = BindingFault;
    static_assert(Fault != F::UnknownControl, "a binding row names a control that its design does not have");
    static_assert(Fault != F::WrongClass,
                  "a binding row's handler takes another class of control than its design row makes");
    static_assert(Fault != F::OutOfTabOrder, "binding rows out of their design's tab order");
    static_assert(Fault != F::RepeatedBinding, "two binding rows bind the same event of a control");
    static_assert(Fault != F::LabelForNothing, "a label stands for a control that its design does not have");
    static_assert(Fault != F::UnboundEvent, "an event of the window is not bound");
    static_assert(Fault != F::UnexpectedEvent,
                  "a binding row binds an event that is not one of the window's, or binds it twice");
    return true;
}

// The fault `fault` when `row` is one, None otherwise.
constexpr BindingFault faultAt(std::size_t row, BindingFault fault) {
    return row == kNoRow ? BindingFault::None : fault;
}

// The binder of a binding row (nullptr for kNoRow): the compiler names the
// row's handler in it.
constexpr auto binderAt(std::span<const EventBinding> bindings, std::size_t row) {
    return row == kNoRow ? nullptr : bindings[row].bind;
}

// Whether a window's binding table fits its design: every row names a
// control of the design whose class its handler takes, the rows follow the
// tab order, no event is bound twice, and every label stands for a control
// of the design. Use as static_assert(checkBindings<design, bindings>()).
// A check that fails names the first row it fails on (bindingRowFits).
template <const WindowDesign& Design, const auto& Bindings>
consteval bool checkBindings() {
    using F = BindingFault;
    constexpr std::size_t unknown = firstUnknownControl(Design, Bindings);
    static_assert(bindingRowFits<faultAt(unknown, F::UnknownControl), unknown, binderAt(Bindings, unknown)>());
    constexpr std::size_t wrong = firstWrongClass(Design, Bindings);
    static_assert(bindingRowFits<faultAt(wrong, F::WrongClass), wrong, binderAt(Bindings, wrong)>());
    constexpr std::size_t order = firstOutOfTabOrder(Design, Bindings);
    static_assert(bindingRowFits<faultAt(order, F::OutOfTabOrder), order, binderAt(Bindings, order)>());
    constexpr std::size_t twice = firstRepeatedBinding(Bindings);
    static_assert(bindingRowFits<faultAt(twice, F::RepeatedBinding), twice, binderAt(Bindings, twice)>());
    constexpr std::size_t label = firstLabelForNothing(Design);
    // Named first: a conditional among the template arguments reads to the
    // format tool as a comparison (bindingRowFits < ... > ()).
    constexpr auto labelName = label == kNoRow ? nullptr : Design.controls[label].name;
    constexpr auto labelFor = label == kNoRow ? nullptr : Design.controls[label].labelFor;
    static_assert(bindingRowFits<faultAt(label, F::LabelForNothing), label, labelName, labelFor>());
    return true;
}

// The same, and the table binds exactly the events of `Events` (a list of
// BoundEvent kept apart from the binding table), each once.
template <const WindowDesign& Design, const auto& Bindings, const auto& Events>
consteval bool checkBindings() {
    using F = BindingFault;
    static_assert(checkBindings<Design, Bindings>());
    constexpr std::size_t unbound = firstUnboundEvent(Bindings, Events);
    constexpr auto unboundControl = unbound == kNoRow ? nullptr : Events[unbound].control;
    constexpr Event unboundEvent = unbound == kNoRow ? Event::Open : Events[unbound].event;
    static_assert(bindingRowFits<faultAt(unbound, F::UnboundEvent), unbound, unboundControl, unboundEvent>());
    constexpr std::size_t unexpected = firstUnexpectedEvent(Bindings, Events);
    static_assert(
        bindingRowFits<faultAt(unexpected, F::UnexpectedEvent), unexpected, binderAt(Bindings, unexpected)>());
    return true;
}

}  // namespace ui
