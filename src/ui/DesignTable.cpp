#include "ui/DesignTable.h"

#include "ui/ListBox.h"
#include "ui/PlainTextView.h"

#include "ui/Guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>

#include <memory>
#include <utility>

namespace ui {
namespace {

Qt::Alignment horizontal(Align a) {
    switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

QString labelText(const char* text) {
    // Design texts break lines with CR; a label shows CR as nothing.
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QByteArray pointerTypeOf(const QWidget* w) { return QByteArray(w->metaObject()->className()) + '*'; }

// The handler `<control>_<event>` of the handler object, checked against the
// arguments and result the event delivers.
int findHandler(QObject* handlers, const QWidget* control, const ControlDesign& d, const char* event,
                std::initializer_list<const char*> extraArgs, const char* result) {
    const std::string name = std::string(d.name) + "_" + event;
    const QMetaObject* mo = handlers->metaObject();
    int found = -1;
    for (int i = 0; i < mo->methodCount(); ++i) {
        if (mo->method(i).name() == QByteArrayView(name.data(), qsizetype(name.size()))) {
            found = i;
            break;
        }
    }
    if (found < 0) throw DesignError("no handler " + name + " on " + mo->className());
    const QMetaMethod m = mo->method(found);
    bool fits = m.parameterCount() == int(1 + extraArgs.size()) && m.parameterTypeName(0) == pointerTypeOf(control) &&
                QByteArrayView(m.typeName()) == QByteArrayView(result);
    int i = 1;
    for (const char* arg : extraArgs) fits = fits && m.parameterTypeName(i++) == QByteArrayView(arg);
    if (!fits) throw DesignError("handler " + name + " does not fit its event");
    return found;
}

// Calls a handler with the control first. `ret` is null for a handler
// without a result.
void callHandler(QObject* handlers, int index, QWidget* control, bool* ret = nullptr,
                 QGenericArgument a1 = QGenericArgument(), QGenericArgument a2 = QGenericArgument()) {
    const QMetaMethod m = handlers->metaObject()->method(index);
    const QByteArray type = m.parameterTypeName(0);
    // The handler's first parameter is the control's own class; the pointer
    // value is the same for these single-inheritance widget classes.
    const QGenericArgument first(type.constData(), &control);
    const bool called = ret ? m.invoke(handlers, Qt::DirectConnection, Q_RETURN_ARG(bool, *ret), first, a1, a2)
                            : m.invoke(handlers, Qt::DirectConnection, first, a1, a2);
    if (!called) throw DesignError("cannot call " + m.name().toStdString());
}

std::string where(const ControlDesign& d, const char* event) { return std::string(d.name) + "_" + event; }

// A radio button's Action: the user's click (mouse, Space, or an arrow key
// within the group) that selects it. A click on the button already selected
// changes nothing and raises none, and neither does a selection made by code:
// a click starts with `pressed`, selects the button (`toggled`) and ends
// with `clicked`, in that order.
template <class Call>
void bindSelection(QRadioButton* radio, QObject* handlers, Call call) {
    auto selectedByClick = std::make_shared<bool>(false);
    QObject::connect(radio, &QAbstractButton::pressed, handlers, [selectedByClick] { *selectedByClick = false; });
    QObject::connect(radio, &QAbstractButton::toggled, handlers, [selectedByClick](bool on) { *selectedByClick = on; });
    QObject::connect(radio, &QAbstractButton::clicked, handlers, [selectedByClick, call] {
        if (!std::exchange(*selectedByClick, false)) return;
        call();
    });
}

}  // namespace

QFont designFont(const FontDesign& f) {
    QFont font;
    const QByteArrayView name(f.name);
    if (name == "System" || name.isEmpty()) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    } else if (name == "Arial") {
        font = QFont(QStringLiteral("Liberation Sans"));
    } else {
        font = QFont(QString::fromUtf8(f.name));
    }
    font.setPixelSize(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

DesignSurface::DesignSurface(const WindowDesign& design, QWidget* parent) : QWidget(parent), design_(design) {
    resize(design.width, design.height);
}

QSize DesignSurface::sizeHint() const { return {design_.width, design_.height}; }

QWidget* DesignSurface::makeControl(const ControlDesign& d) {
    QWidget* w = nullptr;
    switch (d.cls) {
    case ControlClass::TextField: {
        auto* e = new QLineEdit(this);
        e->setFrame(d.hasBorder);
        e->setReadOnly(d.readOnly);
        e->setText(QString::fromUtf8(d.caption));
        e->setAlignment(horizontal(d.alignment) | Qt::AlignVCenter);
        w = e;
        break;
    }
    case ControlClass::TextArea: {
        // The system's text areas show text only: a read-only view that lays
        // out just the lines it paints, so long SFZ texts show at once.
        auto* t = new PlainTextView(this);
        t->setPlainText(QString::fromUtf8(d.caption));
        t->setFrameShape(d.hasBorder ? QFrame::StyledPanel : QFrame::NoFrame);
        t->setHorizontalScrollBarPolicy(d.hasHorizontalScrollbar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        w = t;
        break;
    }
    case ControlClass::Listbox: {
        // One row selected at a time, no editing, no horizontal scroll bar.
        auto* l = new ListBox(this);
        l->setFrameShape(d.hasBorder ? QFrame::StyledPanel : QFrame::NoFrame);
        w = l;
        break;
    }
    case ControlClass::Label: {
        auto* l = new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        l->setText(labelText(d.caption));
        l->setWordWrap(d.multiline);
        l->setAlignment(horizontal(d.alignment) | (d.multiline ? Qt::AlignTop : Qt::AlignVCenter));
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        w = l;
        break;
    }
    case ControlClass::CheckBox: {
        auto* c = new QCheckBox(QString::fromUtf8(d.caption), this);
        c->setChecked(d.value);
        w = c;
        break;
    }
    case ControlClass::PushButton: {
        auto* b = new QPushButton(QString::fromUtf8(d.caption), this);
        b->setAutoDefault(false);
        b->setDefault(d.isDefault);
        w = b;
        break;
    }
    case ControlClass::RadioButton: {
        // Radio buttons of one parent form one group.
        auto* r = new QRadioButton(QString::fromUtf8(d.caption), this);
        r->setChecked(d.value);
        w = r;
        break;
    }
    case ControlClass::Separator: {
        auto* f = new QFrame(this);
        f->setFrameShape(d.width >= d.height ? QFrame::HLine : QFrame::VLine);
        f->setFrameShadow(QFrame::Sunken);
        w = f;
        break;
    }
    case ControlClass::ProgressWheel: {
        auto* p = new QProgressBar(this);
        p->setRange(0, 0);
        p->setTextVisible(false);
        w = p;
        break;
    }
    case ControlClass::ImageWell: {
        auto* l = new QLabel(this);
        l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        w = l;
        break;
    }
    case ControlClass::Canvas: {
        auto* l = new QLabel(this);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setFocusPolicy(d.allowFocus ? Qt::StrongFocus : Qt::NoFocus);
        w = l;
        break;
    }
    }
    w->setObjectName(QString::fromUtf8(d.name));
    // Files are dropped on the window, never into a control.
    w->setAcceptDrops(false);
    return w;
}

void DesignSurface::applyValues(QWidget* w, const ControlDesign& d) {
    w->setGeometry(d.left, d.top, d.width, d.height);
    if (d.cls != ControlClass::Separator && d.cls != ControlClass::ProgressWheel) w->setFont(designFont(d.font));
    if (!d.tabStop) w->setFocusPolicy(Qt::NoFocus);
    w->setToolTip(QString::fromUtf8(d.tooltip));
    w->setEnabled(d.enabled);
    w->setVisible(d.visible);
}

void DesignSurface::bindEvent(QWidget* w, const ControlDesign& d, const char* event, QObject* handlers) {
    const QByteArrayView ev(event);
    const std::string label = where(d, event);
    if (ev == "Action") {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button) throw DesignError(label + ": Action needs a button");
        const int index = findHandler(handlers, w, d, event, {}, "void");
        auto call = [handlers, index, w, label] { guarded(label.c_str(), [&] { callHandler(handlers, index, w); }); };
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            bindSelection(radio, handlers, std::move(call));
        } else {
            connect(button, &QAbstractButton::clicked, handlers, call);
        }
    } else if (ev == "Change" || ev == "DoubleClick" || ev == "CellAction") {
        auto* list = qobject_cast<ListBox*>(w);
        if (!list) throw DesignError(label + ": needs a list");
        if (ev == "CellAction") {
            // A cell whose value changes; the rows' texts are shown read-only.
            const int index = findHandler(handlers, w, d, event, {"int", "int"}, "void");
            connect(list->model(), &QAbstractItemModel::dataChanged, handlers,
                    [handlers, index, w, label](const QModelIndex& cell) {
                        guarded(label.c_str(), [&] {
                            int row = cell.row(), column = cell.column();
                            callHandler(handlers, index, w, nullptr, Q_ARG(int, row), Q_ARG(int, column));
                        });
                    });
        } else {
            const int index = findHandler(handlers, w, d, event, {}, "void");
            auto call = [handlers, index, w, label] {
                guarded(label.c_str(), [&] { callHandler(handlers, index, w); });
            };
            if (ev == "Change")
                connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, handlers, call);
            else
                connect(list, &QAbstractItemView::doubleClicked, handlers, call);
        }
    } else if (ev == "Open") {
        // Raised once the window's controls all exist (end of createControls).
        opens_.push_back({w, &d, handlers, findHandler(handlers, w, d, event, {}, "void")});
    } else if (ev == "KeyDown" || ev == "DropObject" || ev == "MouseDown") {
        Filtered* entry = nullptr;
        for (auto& f : filtered_)
            if (f.control == w) entry = &f;
        if (!entry) {
            filtered_.push_back({w, &d, handlers});
            entry = &filtered_.back();
            w->installEventFilter(this);
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->installEventFilter(this);
        }
        if (ev == "KeyDown")
            entry->keyDown = findHandler(handlers, w, d, event, {"QString"}, "bool");
        else if (ev == "DropObject")
            entry->dropObject = findHandler(handlers, w, d, event, {"QDropEvent*", "int"}, "void");
        else
            entry->mouseDown = findHandler(handlers, w, d, event, {"qlonglong", "qlonglong"}, "bool");
    } else {
        throw DesignError(label + ": unknown event");
    }
}

void DesignSurface::createControls(QObject* handlers) {
    QWidget* previous = nullptr;
    for (const ControlDesign& d : design_.controls) {
        QWidget* w = makeControl(d);  // created and added under its name
        controls_.push_back(w);
        designs_.push_back(&d);
        if (d.picture) {
            if (auto* l = qobject_cast<QLabel*>(control(d.name))) l->setPixmap(d.picture());
        }
        applyValues(control(d.name), d);
        for (const char* event : d.events) bindEvent(control(d.name), d, event, handlers);
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
    // Open events, in tab order, once every control exists.
    for (const Open& o : opens_)
        guarded(where(*o.design, "Open").c_str(), [&] { callHandler(o.handlers, o.index, o.control); });
}

QWidget* DesignSurface::control(std::string_view name) const {
    const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size()));
    for (QWidget* w : controls_)
        if (w->objectName() == wanted) return w;
    throw DesignError("no control " + std::string(name));
}

bool DesignSurface::pressDefaultButton() {
    for (QWidget* w : controls_) {
        auto* b = qobject_cast<QPushButton*>(w);
        if (b && b->isDefault() && b->isEnabled() && !b->isHidden()) {
            b->click();
            return true;
        }
    }
    return false;
}

void DesignSurface::placeAll() {
    const int dw = width() - design_.width;
    const int dh = height() - design_.height;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const ControlDesign& d = *designs_[i];
        int x = d.left, y = d.top, w = d.width, h = d.height;
        if ((d.locks & LockLeft) && (d.locks & LockRight))
            w += dw;
        else if (d.locks & LockRight)
            x += dw;
        if ((d.locks & LockTop) && (d.locks & LockBottom))
            h += dh;
        else if (d.locks & LockBottom)
            y += dh;
        controls_[i]->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
    }
}

void DesignSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeAll();
}

bool DesignSurface::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::Drop && t != QEvent::MouseButtonPress) return false;
    for (const Filtered& f : filtered_) {
        const bool onViewport = qobject_cast<QAbstractScrollArea*>(f.control) &&
                                static_cast<QAbstractScrollArea*>(f.control)->viewport() == watched;
        if (f.control != watched && !onViewport) continue;
        QWidget* w = f.control;
        QObject* h = f.handlers;
        bool consumed = false;
        if (t == QEvent::KeyPress && f.keyDown >= 0 && f.control == watched) {
            const QString key = static_cast<QKeyEvent*>(event)->text();
            guarded(where(*f.design, "KeyDown").c_str(),
                    [&] { callHandler(h, f.keyDown, w, &consumed, Q_ARG(QString, key)); });
        } else if (t == QEvent::Drop && f.dropObject >= 0) {
            auto* drop = static_cast<QDropEvent*>(event);
            const int action = int(drop->dropAction());
            guarded(where(*f.design, "DropObject").c_str(),
                    [&] { callHandler(h, f.dropObject, w, nullptr, Q_ARG(QDropEvent*, drop), Q_ARG(int, action)); });
        } else if (t == QEvent::MouseButtonPress && f.mouseDown >= 0) {
            const QPoint p = w->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            const qlonglong x = p.x(), y = p.y();
            guarded(where(*f.design, "MouseDown").c_str(),
                    [&] { callHandler(h, f.mouseDown, w, &consumed, Q_ARG(qlonglong, x), Q_ARG(qlonglong, y)); });
        }
        return consumed;
    }
    return false;
}

void applyWindowDesign(QWidget* window, DesignSurface* surface, const WindowDesign& d, QSize frame) {
    Qt::WindowFlags flags = d.type == 0 ? Qt::Window : Qt::Dialog;
    if (!(d.hasCloseButton && d.hasMinimizeButton && d.hasMaximizeButton)) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (d.hasCloseButton) flags |= Qt::WindowCloseButtonHint;
        if (d.hasMinimizeButton) flags |= Qt::WindowMinimizeButtonHint;
        if (d.hasMaximizeButton) flags |= Qt::WindowMaximizeButtonHint;
    }
    window->setWindowFlags(flags);
    if (d.type == 1) window->setWindowModality(Qt::ApplicationModal);
    window->setWindowTitle(QString::fromUtf8(d.title));

    if (d.resizeable) {
        surface->setMinimumSize(d.minimumWidth, d.minimumHeight);
        surface->setMaximumSize(d.maximumWidth, d.maximumHeight);
    } else {
        surface->setFixedSize(d.width, d.height);
    }
    if (d.hasBackgroundColor) {
        QPalette p = surface->palette();
        p.setColor(QPalette::Window, QColor::fromRgba(d.backgroundColor));
        surface->setPalette(p);
    }
    // The surface paints the window's background itself: the window then
    // paints none under it when a control changes.
    surface->setAutoFillBackground(true);
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuWidget())
        main->menuWidget()->setVisible(d.menuBarVisible);
    window->resize(QSize(d.width, d.height) + frame);
    surface->resize(d.width, d.height);
    if (!d.resizeable) window->setFixedSize(window->size());
    if (d.fullScreen) window->setWindowState(Qt::WindowFullScreen);
}

void placeAtDefaultLocation(QWidget* window, const WindowDesign& d) {
    QWidget* other = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (other == window) other = nullptr;
    if (d.defaultLocation == 1) {
        const QRect over =
            other ? other->frameGeometry() : (window->screen() ? window->screen()->availableGeometry() : QRect());
        if (over.isValid()) window->move(over.center() - QPoint(window->width() / 2, window->height() / 2));
    } else if (d.defaultLocation == 4 && other) {
        window->move(other->pos() + QPoint(24, 24));
    }
}

DesignSurface* layOutDialog(QDialog* dialog, const WindowDesign& design) {
    auto* surface = new DesignSurface(design, dialog);
    surface->move(0, 0);
    applyWindowDesign(dialog, surface, design);
    placeAtDefaultLocation(dialog, design);
    return surface;
}

}  // namespace ui
