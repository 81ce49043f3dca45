#pragma once
// The one construction procedure that turns a window design (ui/Design.h)
// into live widgets. Every window of the program is described this way: the
// window's own values, then one row per control in tab order with its class,
// design name, rectangle at the design size, lock flags, caption, font and
// initial state.
//
// The events a window handles are bound by a constant table of its own, one
// row per event in binding order, each made from a pointer to the handler
// member function: a handler that is renamed or removed, or whose parameters
// no longer fit its event, fails the build, and so does a table that does not
// fit its design (ui::checkBindings). The handler `LoadButton_Action` of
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

#include "ui/Design.h"
#include "ui/ListBox.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QDialog;
class QDropEvent;

namespace ui {

class ControlGroup;

class DesignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
    // design, in tab order (else nothing is made); their handlers are called
    // on `handlers`. A label that stands for a control names it for
    // assistive technology; the radio buttons stand in the group that the
    // design names (an invisible ControlGroup).
    void createControls(std::span<const EventBinding> bindings = {}, QObject* handlers = nullptr);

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
    void nameForAssistiveTechnology();
    // Where a radio button is made: the window's named group (made with the
    // first of them), or the surface itself.
    QWidget* radioParent();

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
    ControlGroup* radioGroup_ = nullptr;
};

// The control of a binding as the class its handler takes.
template <class C>
C* boundControl(QWidget* control, const std::string& where) {
    C* typed = qobject_cast<C*>(control);
    if (!typed) throw DesignError(where + ": the handler takes another class of control");
    return typed;
}

// What a handler member function is: the class it belongs to and the class
// of control it takes first.
template <class F>
struct HandlerOf;
template <class H, class R, class C, class... Args>
struct HandlerOf<R (H::*)(C*, Args...)> {
    using Owner = H;
    using Control = C;
};
template <auto F>
using HandlerOwner = typename HandlerOf<decltype(F)>::Owner;
template <auto F>
using HandlerControl = typename HandlerOf<decltype(F)>::Control;

// Whether the handler F is a member function of this signature (after the
// control it takes first).
template <auto F, class R, class... Args>
inline constexpr bool handlerIs = std::is_same_v<decltype(F), R (HandlerOwner<F>::*)(HandlerControl<F>*, Args...)>;

// The binding rows: `onAction<&Window1::LoadButton_Action>(LoadButton)` binds
// the Action event of the control LoadButton to that handler, called on the
// handlers object that createControls is given.
template <auto F>
constexpr EventBinding onAction(const char* control) {
    static_assert(handlerIs<F, void>, "an Action handler takes its control only and answers nothing");
    static_assert(std::is_base_of_v<QAbstractButton, HandlerControl<F>>, "Action is an event of buttons");
    return {control, Event::Action, [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
                auto* self = static_cast<HandlerOwner<F>*>(handlers);
                auto* c = boundControl<HandlerControl<F>>(w, where);
                s.bindAction(c, self, where, [self, c] { (self->*F)(c); });
            }};
}

template <auto F>
constexpr EventBinding onOpen(const char* control) {
    static_assert(handlerIs<F, void>, "an Open handler takes its control only and answers nothing");
    return {control, Event::Open, [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
                auto* self = static_cast<HandlerOwner<F>*>(handlers);
                auto* c = boundControl<HandlerControl<F>>(w, where);
                s.bindOpen(where, [self, c] { (self->*F)(c); });
            }};
}

template <auto F>
constexpr EventBinding onChange(const char* control) {
    static_assert(handlerIs<F, void> && std::is_same_v<HandlerControl<F>, ListBox>,
                  "a Change handler takes its list only and answers nothing");
    return {control, Event::Change, [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
                auto* self = static_cast<HandlerOwner<F>*>(handlers);
                auto* c = boundControl<ListBox>(w, where);
                s.bindChange(c, self, where, [self, c] { (self->*F)(c); });
            }};
}

template <auto F>
constexpr EventBinding onDoubleClick(const char* control) {
    static_assert(handlerIs<F, void> && std::is_same_v<HandlerControl<F>, ListBox>,
                  "a DoubleClick handler takes its list only and answers nothing");
    return {control, Event::DoubleClick, [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
                auto* self = static_cast<HandlerOwner<F>*>(handlers);
                auto* c = boundControl<ListBox>(w, where);
                s.bindDoubleClick(c, self, where, [self, c] { (self->*F)(c); });
            }};
}

template <auto F>
constexpr EventBinding onCellAction(const char* control) {
    static_assert(handlerIs<F, void, int, int> && std::is_same_v<HandlerControl<F>, ListBox>,
                  "a CellAction handler takes its list, the row and the column and answers nothing");
    return {control, Event::CellAction, [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
                auto* self = static_cast<HandlerOwner<F>*>(handlers);
                auto* c = boundControl<ListBox>(w, where);
                s.bindCellAction(c, self, where, [self, c](int row, int column) { (self->*F)(c, row, column); });
            }};
}

template <auto F>
constexpr EventBinding onKeyDown(const char* control) {
    static_assert(handlerIs<F, bool, const QString&>, "a KeyDown handler takes its control and the key, and answers");
    return {control, Event::KeyDown, [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
                auto* self = static_cast<HandlerOwner<F>*>(handlers);
                auto* c = boundControl<HandlerControl<F>>(w, where);
                s.bindKeyDown(c, where, [self, c](const QString& key) { return (self->*F)(c, key); });
            }};
}

template <auto F>
constexpr EventBinding onDropObject(const char* control) {
    static_assert(handlerIs<F, void, QDropEvent*, int>,
                  "a DropObject handler takes its control, the drop and the action and answers nothing");
    return {control, Event::DropObject, [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
                auto* self = static_cast<HandlerOwner<F>*>(handlers);
                auto* c = boundControl<HandlerControl<F>>(w, where);
                s.bindDropObject(c, where, [self, c](QDropEvent* drop, int action) { (self->*F)(c, drop, action); });
            }};
}

template <auto F>
constexpr EventBinding onMouseDown(const char* control) {
    static_assert(handlerIs<F, bool, qint64, qint64>, "a MouseDown handler takes its control and x and y, and answers");
    return {control, Event::MouseDown, [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
                auto* self = static_cast<HandlerOwner<F>*>(handlers);
                auto* c = boundControl<HandlerControl<F>>(w, where);
                s.bindMouseDown(c, where, [self, c](qint64 x, qint64 y) { return (self->*F)(c, x, y); });
            }};
}

// The QFont for a design font.
QFont designFont(const FontDesign& font);

// Applies the window's own values: title, kind, buttons, size limits and
// background. `frame` is the room the window takes around its surface (for
// a main window: the menu bar's height), so that the surface gets the design
// size. Call after the surface is in place.
void applyWindowDesign(QWidget* window, DesignSurface* surface, const WindowDesign& design, QSize frame = QSize(0, 0));

// Moves a window so that its centre is that of `over` (nothing when `over`
// is not valid).
void centreOver(QWidget* window, const QRect& over);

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
