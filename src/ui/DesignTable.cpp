/*
 * Turns a static WindowDesign into live Qt widgets and connects each bound event to its handler.
 * createControls builds the controls one design row at a time, in tab order: makeControl creates
 * the widget, applyValues sets its shared values, and the binding rows for that control are
 * applied before the next row is made. Open calls are only queued while binding and run once every
 * control exists. After construction, resizes flow through placeAll, which moves or stretches
 * controls by their lock flags relative to the design size, and key, drop and mouse events reach
 * handlers through the surface's event filter. The free functions set the window's own flags, size
 * and position around the surface.
 */
#include "ui/DesignTable.h"

#include "ui/AccessibleControls.h"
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

// Only the horizontal part of the alignment; any value other than Center or Right gives left, and
// callers OR in the vertical part.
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
    // Pairs must go first: "a\r\nb" becomes "a\nb", whereas turning lone CRs into LFs first would
    // leave "a\n\nb".
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// A radio button's Action: the user's click (mouse, Space, or an arrow key
// within the group) that selects it. A click on the button already selected
// changes nothing and raises none, and neither does a selection made by code:
// a click starts with `pressed`, selects the button (`toggled`) and ends
// with `clicked`, in that order.
void bindSelection(QRadioButton* radio, QObject* context, std::function<void()> call) {
    // Shared by the three connections, which outlive this call. For a click on an unselected
    // button, pressed sets false, toggled(true) sets true, and clicked finds true and calls. A
    // click on the selected button emits no toggled, so clicked finds false. A selection made by
    // code sets true, but the next click's pressed clears it first.
    auto selectedByClick = std::make_shared<bool>(false);
    QObject::connect(radio, &QAbstractButton::pressed, context, [selectedByClick] { *selectedByClick = false; });
    QObject::connect(radio, &QAbstractButton::toggled, context, [selectedByClick](bool on) { *selectedByClick = on; });
    QObject::connect(radio, &QAbstractButton::clicked, context, [selectedByClick, call = std::move(call)] {
        // Resetting here keeps one selection from raising two calls.
        if (!std::exchange(*selectedByClick, false)) return;
        call();
    });
}

// How the log names a bound event: "LoadButton_Action".
std::string whereOf(const EventBinding& b) { return std::string(b.control) + "_" + eventName(b.event); }

}  // namespace

// "System" or an empty name gives the platform's general font, and "Arial" is replaced by
// Liberation Sans. The size is set in pixels, not points.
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

// The surface starts at the design size, so the first placeAll finds zero width and height deltas
// and keeps every design rectangle.
DesignSurface::DesignSurface(const WindowDesign& design, QWidget* parent) : QWidget(parent), design_(design) {
    installControlAccessibility();
    resize(design.width, design.height);
}

QSize DesignSurface::sizeHint() const { return {design_.width, design_.height}; }

// Sets only what is specific to each class. Geometry, font, focus, tooltip, enabled and visible
// state follow in applyValues. Every widget is a child of the surface except radio buttons, which
// go under radioParent.
QWidget* DesignSurface::makeControl(const ControlDesign& d) {
    QWidget* w = nullptr;
    switch (d.cls) {
    case ControlClass::TextField: {
        // A field that its design disables only shows a value.
        QLineEdit* e = d.enabled ? new QLineEdit(this) : new DisplayField(this);
        e->setFrame(d.hasBorder);
        // A disabled field stays read-only even if it is enabled later, since setEnabled does not
        // clear this.
        e->setReadOnly(d.readOnly || !d.enabled);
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
        // Wrapped text starts at the top; a single line is centred vertically.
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
        // Without this, a button would become the default just by taking focus. Only the design's
        // isDefault button is default, and that is the one pressDefaultButton looks for.
        b->setAutoDefault(false);
        b->setDefault(d.isDefault);
        w = b;
        break;
    }
    case ControlClass::RadioButton: {
        // Radio buttons of one parent form one group: the window's all stand
        // in its named group, when it names one.
        auto* r = new QRadioButton(QString::fromUtf8(d.caption), radioParent());
        r->setChecked(d.value);
        w = r;
        break;
    }
    case ControlClass::Separator: {
        auto* f = new QFrame(this);
        // The shape picks the orientation: 200x2 draws a horizontal line, 2x200 a vertical one,
        // and a square draws horizontal.
        f->setFrameShape(d.width >= d.height ? QFrame::HLine : QFrame::VLine);
        f->setFrameShadow(QFrame::Sunken);
        w = f;
        break;
    }
    case ControlClass::ProgressWheel: {
        auto* p = new QProgressBar(this);
        // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a fraction.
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
    // control() finds widgets by this name, so it must be set before createControls looks the
    // widget up.
    w->setObjectName(QString::fromUtf8(d.name));
    // Files are dropped on the window, never into a control.
    w->setAcceptDrops(false);
    return w;
}

void DesignSurface::applyValues(QWidget* w, const ControlDesign& d) {
    w->setGeometry(d.left, d.top, d.width, d.height);
    if (d.cls != ControlClass::Separator && d.cls != ControlClass::ProgressWheel) w->setFont(designFont(d.font));
    // Runs after makeControl, so a row without tabStop drops focus even for a Canvas whose
    // allowFocus asked for it.
    if (!d.tabStop) w->setFocusPolicy(Qt::NoFocus);
    w->setToolTip(QString::fromUtf8(d.tooltip));
    w->setEnabled(d.enabled);
    w->setVisible(d.visible);
}

// The label is copied into the lambda, so it outlives the caller's string. Radio buttons fire only
// on a user click that selects them; other buttons fire on every click.
void DesignSurface::bindAction(QAbstractButton* button, QObject* context, const std::string& where,
                               std::function<void()> call) {
    auto guardedCall = [where, call = std::move(call)] { guarded(where.c_str(), call); };
    if (auto* radio = qobject_cast<QRadioButton*>(button))
        bindSelection(radio, context, std::move(guardedCall));
    else
        connect(button, &QAbstractButton::clicked, context, std::move(guardedCall));
}

// Fires on any change to the selection model's selection, including one made by code.
void DesignSurface::bindChange(ListBox* list, QObject* context, const std::string& where, std::function<void()> call) {
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, context,
            [where, call = std::move(call)] { guarded(where.c_str(), call); });
}

void DesignSurface::bindDoubleClick(ListBox* list, QObject* context, const std::string& where,
                                    std::function<void()> call) {
    connect(list, &QAbstractItemView::doubleClicked, context,
            [where, call = std::move(call)] { guarded(where.c_str(), call); });
}

// A cell whose value changes; the rows' texts are shown read-only.
void DesignSurface::bindCellAction(ListBox* list, QObject* context, const std::string& where,
                                   std::function<void(int, int)> call) {
    // The lambda takes only the first argument of dataChanged, so a change across a range reports
    // just its top-left cell.
    connect(list->model(), &QAbstractItemModel::dataChanged, context,
            [where, call = std::move(call)](const QModelIndex& cell) {
                guarded(where.c_str(), [&] { call(cell.row(), cell.column()); });
            });
}

// Raised once the window's controls all exist (end of createControls).
void DesignSurface::bindOpen(const std::string& where, std::function<void()> call) {
    // Stored only; createControls runs these in the order they were bound, which is tab order.
    opens_.push_back({where, std::move(call)});
}

// Keeps one entry per control, found by linear search. The first request installs the surface as
// event filter on the control and, for a scroll area, on its viewport, where mouse and drop events
// arrive. The returned reference stays valid only until another entry is added.
DesignSurface::Filtered& DesignSurface::filtered(QWidget* control) {
    for (Filtered& f : filtered_)
        if (f.control == control) return f;
    Filtered& f = filtered_.emplace_back();
    f.control = control;
    control->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) area->viewport()->installEventFilter(this);
    return f;
}

void DesignSurface::bindKeyDown(QWidget* control, const std::string& where, std::function<bool(const QString&)> call) {
    // A second binding of the same kind for a control replaces the first.
    Filtered& f = filtered(control);
    f.keyDownWhere = where;
    f.keyDown = std::move(call);
}

void DesignSurface::bindDropObject(QWidget* control, const std::string& where,
                                   std::function<void(QDropEvent*, int)> call) {
    Filtered& f = filtered(control);
    f.dropObjectWhere = where;
    f.dropObject = std::move(call);
}

void DesignSurface::bindMouseDown(QWidget* control, const std::string& where,
                                  std::function<bool(qint64, qint64)> call) {
    Filtered& f = filtered(control);
    f.mouseDownWhere = where;
    f.mouseDown = std::move(call);
}

// Both checks run before any widget exists, so a rejected table makes nothing.
void DesignSurface::createControls(std::span<const EventBinding> bindings, QObject* handlers) {
    // Every binding names a control of the design, in tab order.
    if (const std::size_t i = firstUnknownControl(design_, bindings); i != kNoRow)
        throw DesignError(whereOf(bindings[i]) + ": no control " + bindings[i].control);
    if (const std::size_t i = firstOutOfTabOrder(design_, bindings); i != kNoRow)
        throw DesignError(whereOf(bindings[i]) + ": bound out of tab order");
    QWidget* previous = nullptr;
    auto next = bindings.begin();
    for (const ControlDesign& d : design_.controls) {
        QWidget* w = makeControl(d);  // created and added under its name
        // controls_ and designs_ are filled together and stay index-aligned; placeAll and
        // nameForAssistiveTechnology pair them by index.
        controls_.push_back(w);
        designs_.push_back(&d);
        if (d.picture) {
            // A picture is shown only by controls made as QLabel (Label, ImageWell and Canvas); on
            // any other class it is ignored.
            if (auto* l = qobject_cast<QLabel*>(control(d.name))) l->setPixmap(d.picture());
        }
        applyValues(control(d.name), d);
        // Rows are in tab order, so a single cursor keeps pace with the design rows. If
        // LoadButton_Action and LoadButton_KeyDown are followed by List_Change, both LoadButton
        // rows are bound here and the cursor stops at List_Change.
        for (; next != bindings.end() && std::string_view(next->control) == d.name; ++next)
            next->bind(*this, handlers, control(d.name), whereOf(*next));
        // Chains focus order to match design order.
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
    // Called once every radio button exists, and again after each relayout in placeAll.
    if (radioGroup_) radioGroup_->fit();
    // Runs after all controls exist, because a label may stand for a control later in tab order.
    nameForAssistiveTechnology();
    // Open events, in tab order, once every control exists.
    for (const Open& o : opens_) guarded(o.where.c_str(), o.call);
}

// A label that stands for a control names it; a control that no label
// stands for takes the name of its design, if it has one.
void DesignSurface::nameForAssistiveTechnology() {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const ControlDesign& d = *designs_[i];
        // A design row with no accessible name holds an empty string here, not null, since it is
        // dereferenced.
        if (*d.accessibleName) controls_[i]->setAccessibleName(QString::fromUtf8(d.accessibleName));
        if (!d.labelFor) continue;
        auto* label = qobject_cast<QLabel*>(controls_[i]);
        // Throws after controls earlier in tab order have already been named.
        if (!label) throw DesignError(std::string(d.name) + " stands for a control but is no label");
        QWidget* target = control(d.labelFor);
        label->setBuddy(target);
        // Uses the label's text after CR normalisation by labelText.
        target->setAccessibleName(label->text());
    }
}

// A design without a group name parents radio buttons to the surface. Otherwise one ControlGroup
// is created on first use and shared by every radio button, so they form one exclusive set.
QWidget* DesignSurface::radioParent() {
    if (!*design_.radioGroupName) return this;
    if (!radioGroup_) {
        radioGroup_ = new ControlGroup(this);
        radioGroup_->setAccessibleName(QString::fromUtf8(design_.radioGroupName));
    }
    return radioGroup_;
}

QWidget* DesignSurface::control(std::string_view name) const {
    // The explicit length handles a view that is not null-terminated.
    const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size()));
    for (QWidget* w : controls_)
        if (w->objectName() == wanted) return w;
    throw DesignError("no control " + std::string(name));
}

// Checks buttons in tab order. isHidden, rather than isVisible, lets this work before the window
// is shown, while the parent is still invisible.
bool DesignSurface::pressDefaultButton() {
    for (QWidget* w : controls_) {
        auto* b = qobject_cast<QPushButton*>(w);
        if (b && b->isDefault() && b->isEnabled() && !b->isHidden()) {
            // click() emits pressed and clicked, so the bound Action runs just as for a user
            // click.
            b->click();
            return true;
        }
    }
    return false;
}

void DesignSurface::placeAll() {
    // The deltas are measured from the design size. For a 400x300 design in a 500x340 surface, dw
    // is 100 and dh is 40. A control at left 10, width 80 locked left and right becomes 180 wide.
    // Locked right only, it moves to x 110. Otherwise it stays put.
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
        // A surface smaller than the design can shrink a stretched control below zero, so the size
        // is clamped to 0.
        controls_[i]->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
    }
    if (radioGroup_) radioGroup_->fit();
}

void DesignSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    guarded("DesignSurface resize", [this] { placeAll(); });
}

bool DesignSurface::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    // Every other event type passes through untouched.
    if (t != QEvent::KeyPress && t != QEvent::Drop && t != QEvent::MouseButtonPress) return false;
    for (const Filtered& f : filtered_) {
        const bool onViewport = qobject_cast<QAbstractScrollArea*>(f.control) &&
                                static_cast<QAbstractScrollArea*>(f.control)->viewport() == watched;
        if (f.control != watched && !onViewport) continue;
        bool consumed = false;
        // Keys are taken only from the control itself, not from its viewport. If the handler
        // throws, consumed stays false and the key is passed on.
        if (t == QEvent::KeyPress && f.keyDown && f.control == watched) {
            const auto* key = static_cast<QKeyEvent*>(event);
            guarded(f.keyDownWhere.c_str(), [&] { consumed = f.keyDown(key->text()); });
        } else if (t == QEvent::Drop && f.dropObject) {
            auto* drop = static_cast<QDropEvent*>(event);
            // A drop is never consumed, so it still reaches the control after the handler runs.
            guarded(f.dropObjectWhere.c_str(), [&] { f.dropObject(drop, int(drop->dropAction())); });
        } else if (t == QEvent::MouseButtonPress && f.mouseDown) {
            const auto* press = static_cast<QMouseEvent*>(event);
            guarded(f.mouseDownWhere.c_str(), [&] {
                // Mapping the global position gives coordinates relative to the control, even for
                // a press that arrived at its viewport.
                const QPoint p = f.control->mapFromGlobal(press->globalPosition().toPoint());
                consumed = f.mouseDown(p.x(), p.y());
            });
        }
        return consumed;
    }
    return false;
}

void applyWindowDesign(QWidget* window, DesignSurface* surface, const WindowDesign& d, QSize frame) {
    // A type of 0 makes a plain window; any other type makes a dialog, and type 1 also makes it
    // application-modal.
    Qt::WindowFlags flags = d.type == 0 ? Qt::Window : Qt::Dialog;
    // With all three buttons, the platform's default title bar is kept. Otherwise
    // CustomizeWindowHint removes the default buttons and only the wanted ones are added back.
    if (!(d.hasCloseButton && d.hasMinimizeButton && d.hasMaximizeButton)) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (d.hasCloseButton) flags |= Qt::WindowCloseButtonHint;
        if (d.hasMinimizeButton) flags |= Qt::WindowMinimizeButtonHint;
        if (d.hasMaximizeButton) flags |= Qt::WindowMaximizeButtonHint;
    }
    // Qt hides a window whose flags are set, so this must run before it is shown.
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
    // The window gets the design size plus `frame`; the surface gets exactly the design size. A
    // fixed window is then locked at that total.
    window->resize(QSize(d.width, d.height) + frame);
    surface->resize(d.width, d.height);
    if (!d.resizeable) window->setFixedSize(window->size());
    if (d.fullScreen) window->setWindowState(Qt::WindowFullScreen);
}

// For a 1920x1080 `over` at 0,0 (centre 959,539), an 800x600 window moves to 559,239. A window
// 2000 wide would get a negative x, which is clamped to 0.
void centreOver(QWidget* window, const QRect& over) {
    if (!over.isValid()) return;
    const QPoint centred = over.center() - QPoint(window->width() / 2, window->height() / 2);
    window->move(std::max(centred.x(), over.left()), std::max(centred.y(), over.top()));
}

void placeAtDefaultLocation(QWidget* window, const WindowDesign& d) {
    // Takes the parent's top-level window; a window that is its own top level has none.
    QWidget* other = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (other == window) other = nullptr;
    // Only defaultLocation 1 and 4 move the window; for any other value, or 4 without another
    // window, the position is left as is. With no screen, the rect is invalid and centreOver does
    // nothing.
    if (d.defaultLocation == 1) {
        centreOver(window, other ? other->frameGeometry()
                                 : (window->screen() ? window->screen()->availableGeometry() : QRect()));
    } else if (d.defaultLocation == 4 && other) {
        window->move(other->pos() + QPoint(24, 24));
    }
}

DesignSurface* layOutDialog(QDialog* dialog, const WindowDesign& design, DesignSurface* content) {
    DesignSurface* surface = content;
    if (surface) {
        surface->setParent(dialog);
        // Moved to the top left and sized before placement, because centreOver reads the dialog's
        // width and height. No frame is passed, so the dialog takes the design size exactly.
        surface->show();  // a widget given a new parent is hidden
    } else {
        surface = new DesignSurface(design, dialog);
    }
    surface->move(0, 0);
    applyWindowDesign(dialog, surface, design);
    placeAtDefaultLocation(dialog, design);
    return surface;
}

}  // namespace ui
