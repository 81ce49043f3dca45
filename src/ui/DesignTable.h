#pragma once
// The one construction procedure that turns a window design (ui/Design.h)
// into live widgets. Every window of the program is described this way: the
// window's own values, then one row per control in tab order with its class,
// design name, rectangle at the design size, lock flags, caption, font and
// initial state.
//
// The events a window handles are bound by a constant table of its own, one
// row per event in binding order, each made from the handler member function
// alone (ui::on): the handler `LoadButton_Action` binds the event `Action` of
// the control `LoadButton`, so a row cannot bind one control's handler to
// another. A handler that is renamed or removed, or whose parameters no
// longer fit its event, fails the build; so does a table that does not fit
// its design (ui::checkBindings): a handler whose name is no control of the
// design, that takes another class of control than its design row makes,
// rows out of tab order, or an event bound twice. The handler takes the
// control (typed as the Qt class makeControl makes for its row) first, then
// the event's own arguments:
//   Action       void (button*)                 a click; for a radio button
//                                               a click that selects it
//   Open         void (control*)                once every control exists
//   Change       void (ListBox*)                the selection changed
//   DoubleClick  void (ListBox*)
//   CellAction   void (ListBox*, int row, int column)
//   KeyDown      bool (control*, const QString& key)  true consumes the key
//   DropObject   void (control*, QDropEvent*, int action)
//   MouseDown    bool (control*, qint64 x, qint64 y)  true consumes the press
// Menu actions are bound the same way, by ui::menuAction from the action
// `<menu item>_Action` alone. Every bound call runs through ui::guarded: a
// failure inside a handler is logged and never crosses the event loop.

#include "ui/Design.h"
#include "ui/ListBox.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QCheckBox;
class QDialog;
class QDropEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace ui {

class ControlGroup;
class PlainTextView;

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
    const std::vector<QWidget*>& controls() const { return controls_; }  // test-seam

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

// The control classes whose control (as makeControl makes it) is of the
// class C; classBit each.
template <class C>
consteval unsigned designClassesOf() {
    using CC = ControlClass;
    unsigned classes = 0;
    const auto add = [&classes](CC cls, bool made) { classes |= made ? classBit(cls) : 0u; };
    add(CC::TextField, std::is_same_v<C, QLineEdit>);
    add(CC::TextArea, std::is_same_v<C, PlainTextView>);
    add(CC::Listbox, std::is_same_v<C, ListBox>);
    add(CC::Label, std::is_same_v<C, QLabel>);
    add(CC::CheckBox, std::is_same_v<C, QCheckBox>);
    add(CC::PushButton, std::is_same_v<C, QPushButton>);
    add(CC::RadioButton, std::is_same_v<C, QRadioButton>);
    add(CC::Separator, std::is_same_v<C, QFrame>);
    add(CC::ProgressWheel, std::is_same_v<C, QProgressBar>);
    add(CC::ImageWell, std::is_same_v<C, QLabel>);
    add(CC::Canvas, std::is_same_v<C, QLabel>);
    return classes;
}

// ---- A handler's name ----
// The compiler names a member function given as a template argument in the
// text of __PRETTY_FUNCTION__: "[with auto F = &ui::Window1::LoadButton_Action; ...]"
// (gcc) or "[F = &ui::Window1::LoadButton_Action]" (clang). A binding row is
// made from the handler alone, and that name says what it binds.

template <auto F>
consteval std::string_view signatureOf() {
    return __PRETTY_FUNCTION__;
}

// "LoadButton_Action" out of such a text; "" when it holds none.
consteval std::string_view memberName(std::string_view signature) {
    const std::size_t at = signature.find("F = &");
    if (at == std::string_view::npos) return {};
    std::string_view member = signature.substr(at + 5);
    member = member.substr(0, member.find_first_of(";]"));
    const std::size_t scope = member.rfind("::");
    return scope == std::string_view::npos ? std::string_view() : member.substr(scope + 2);
}

// The name of the handler F, `<control>_<event>`, taken apart: `control`
// is a text of its own, for the binding rows.
template <auto F>
struct HandlerName {
    static constexpr std::string_view name = memberName(signatureOf<F>());
    // A compiler that gives the name another way than gcc's and clang's
    // texts above stops here, not at the handler's name.
    static constexpr bool read = !name.empty();
    static_assert(read,
                  "this compiler's __PRETTY_FUNCTION__ text does not name the handler as ui::memberName reads it "
                  "(\"[with auto F = &Class::handler; ...]\" or \"[F = &Class::handler]\")");
    static constexpr std::size_t split = read ? name.rfind('_') : 0;
    static_assert(!read || (split != std::string_view::npos && split > 0), "a handler is named <control>_<event>");
    static constexpr std::string_view event = read ? name.substr(split + 1) : std::string_view();
    static constexpr auto control = [] {
        std::array<char, split + 1> text{};
        for (std::size_t i = 0; i < split; ++i) text[i] = name[i];
        return text;
    }();
};

// The event of that name (eventName); Event::Open with `known` false when
// there is none.
struct NamedEvent {
    Event event = Event::Open;
    bool known = false;
};
consteval NamedEvent eventNamed(std::string_view name) {
    for (Event e : {Event::Open, Event::DropObject, Event::KeyDown, Event::Change, Event::DoubleClick,
                    Event::CellAction, Event::Action, Event::MouseDown})
        if (name == eventName(e)) return {e, true};
    return {};
}

// How the handler F is connected to the event E of its control.
using Binder = void (*)(DesignSurface& surface, QObject* handlers, QWidget* control, const std::string& where);
template <Event E, auto F>
consteval Binder binderOf() {
    using Owner = HandlerOwner<F>;
    using C = HandlerControl<F>;
    if constexpr (E == Event::Action) {
        static_assert(handlerIs<F, void>, "an Action handler takes its control only and answers nothing");
        static_assert(std::is_base_of_v<QAbstractButton, C>, "Action is an event of buttons");
        return [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
            auto* self = static_cast<Owner*>(handlers);
            auto* c = boundControl<C>(w, where);
            s.bindAction(c, self, where, [self, c] { (self->*F)(c); });
        };
    } else if constexpr (E == Event::Open) {
        static_assert(handlerIs<F, void>, "an Open handler takes its control only and answers nothing");
        return [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
            auto* self = static_cast<Owner*>(handlers);
            auto* c = boundControl<C>(w, where);
            s.bindOpen(where, [self, c] { (self->*F)(c); });
        };
    } else if constexpr (E == Event::Change) {
        static_assert(handlerIs<F, void> && std::is_same_v<C, ListBox>,
                      "a Change handler takes its list only and answers nothing");
        return [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
            auto* self = static_cast<Owner*>(handlers);
            auto* c = boundControl<ListBox>(w, where);
            s.bindChange(c, self, where, [self, c] { (self->*F)(c); });
        };
    } else if constexpr (E == Event::DoubleClick) {
        static_assert(handlerIs<F, void> && std::is_same_v<C, ListBox>,
                      "a DoubleClick handler takes its list only and answers nothing");
        return [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
            auto* self = static_cast<Owner*>(handlers);
            auto* c = boundControl<ListBox>(w, where);
            s.bindDoubleClick(c, self, where, [self, c] { (self->*F)(c); });
        };
    } else if constexpr (E == Event::CellAction) {
        static_assert(handlerIs<F, void, int, int> && std::is_same_v<C, ListBox>,
                      "a CellAction handler takes its list, the row and the column and answers nothing");
        return [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
            auto* self = static_cast<Owner*>(handlers);
            auto* c = boundControl<ListBox>(w, where);
            s.bindCellAction(c, self, where, [self, c](int row, int column) { (self->*F)(c, row, column); });
        };
    } else if constexpr (E == Event::KeyDown) {
        static_assert(handlerIs<F, bool, const QString&>,
                      "a KeyDown handler takes its control and the key, and answers");
        return [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
            auto* self = static_cast<Owner*>(handlers);
            auto* c = boundControl<C>(w, where);
            s.bindKeyDown(c, where, [self, c](const QString& key) { return (self->*F)(c, key); });
        };
    } else if constexpr (E == Event::DropObject) {
        static_assert(handlerIs<F, void, QDropEvent*, int>,
                      "a DropObject handler takes its control, the drop and the action and answers nothing");
        return [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
            auto* self = static_cast<Owner*>(handlers);
            auto* c = boundControl<C>(w, where);
            s.bindDropObject(c, where, [self, c](QDropEvent* drop, int action) { (self->*F)(c, drop, action); });
        };
    } else {
        static_assert(E == Event::MouseDown);
        static_assert(handlerIs<F, bool, qint64, qint64>,
                      "a MouseDown handler takes its control and x and y, and answers");
        return [](DesignSurface& s, QObject* handlers, QWidget* w, const std::string& where) {
            auto* self = static_cast<Owner*>(handlers);
            auto* c = boundControl<C>(w, where);
            s.bindMouseDown(c, where, [self, c](qint64 x, qint64 y) { return (self->*F)(c, x, y); });
        };
    }
}

// The binder of the handler F to the event E, as a function of a class of
// its own: the checks of checkBindings name a row by it, and the compilers
// print the class's arguments with it, the handler among them.
template <Event E, auto F>
struct HandlerBinder {
    static void bind(DesignSurface& surface, QObject* handlers, QWidget* control, const std::string& where) {
        constexpr Binder binder = binderOf<E, F>();
        binder(surface, handlers, control, where);
    }
};

// The binding row of the handler F, named `<control>_<event>`:
// `on<&Window1::LoadButton_Action>()` binds the Action event of the control
// LoadButton to that handler, called on the handlers object that
// createControls is given. The row names its control only through its
// handler, so a handler is always bound to its own control; the class of
// control the handler takes is checked against the design row by
// checkBindings.
template <auto F>
consteval EventBinding on() {
    static_assert(
        requires { typename HandlerOf<decltype(F)>::Control; },
        "a handler is a member function that takes its control first");
    using Name = HandlerName<F>;
    constexpr NamedEvent named = eventNamed(Name::event);
    static_assert(named.known || !Name::read,
                  "a handler's name ends with its event: Open, DropObject, KeyDown, Change, DoubleClick, "
                  "CellAction, Action or MouseDown");
    if constexpr (!Name::read) {
        return {.control = "", .event = Event::Open};
    } else {
        // The handler's parameters fit its event.
        static_assert(binderOf<named.event, F>() != nullptr);
        return {.control = Name::control.data(),
                .event = named.event,
                .classes = designClassesOf<HandlerControl<F>>(),
                .bind = &HandlerBinder<named.event, F>::bind};
    }
}

// One menu item bound to a window's menu action: `call` runs the action on
// the handlers object.
struct MenuBinding {
    const char* item;  // design name of the menu item
    bool (*call)(QObject* handlers);
};

// The class a menu action belongs to.
template <class F>
struct MenuActionOf;
template <class H>
struct MenuActionOf<bool (H::*)()> {
    using Owner = H;
};

// The menu binding of the menu action F, a member function that takes
// nothing and answers, named `<menu item>_Action`:
// `menuAction<&Window1::FileOpenEXS24file_Action>()` binds the item
// FileOpenEXS24file.
template <auto F>
consteval MenuBinding menuAction() {
    static_assert(
        requires { typename MenuActionOf<decltype(F)>::Owner; }, "a menu action takes nothing and answers");
    using Name = HandlerName<F>;
    static_assert(Name::event == "Action" || !Name::read, "a menu action is named <menu item>_Action");
    return {.item = Name::control.data(), .call = [](QObject* handlers) {
                using Owner = typename MenuActionOf<decltype(F)>::Owner;
                return (static_cast<Owner*>(handlers)->*F)();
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
// is not valid). A window larger than `over` keeps its top left, where its
// title bar and menu bar are, within it.
void centreOver(QWidget* window, const QRect& over);

// Moves a window to its design's default location (centred over its parent
// window or, without one, the screen; staggered from its parent window; or
// left to the desktop).
void placeAtDefaultLocation(QWidget* window, const WindowDesign& design);

// The design steps of a dialog's `Layout`: puts a new surface for `design`
// (or `content`, a surface of that design made before, controls and all) at
// the dialog's top left as its content area, applies the window's own values
// and moves the dialog to its default location. The dialog owns the surface;
// the controls of a new one are then made by the surface's createControls.
DesignSurface* layOutDialog(QDialog* dialog, const WindowDesign& design, DesignSurface* content = nullptr);

}  // namespace ui
