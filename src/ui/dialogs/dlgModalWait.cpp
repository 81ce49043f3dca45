#include "ui/dialogs/dlgModalWait.h"

#include "platform/qt/WindowHints.h"
#include "ui/AccessibleFactory.h"
#include "ui/DesignTable.h"
#include "ui/Guard.h"
#include "ui/dialogs/ResourcePictures.h"

#include <QAccessibleWidget>
#include <QBackingStore>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

#include <utility>

namespace dialogs {

namespace waitWindow {

using namespace ui;

// The controls' design names, in tab order.
QUORVEL_DESIGN_NAME(ChasingArrows1);
QUORVEL_DESIGN_NAME(PleaseWaitText);
QUORVEL_DESIGN_NAME(ImageWell1);

// clang-format off
constexpr ControlDesign kControls[] = {
    {.cls = ControlClass::ProgressWheel, .name = ChasingArrows1,
     .left = 364, .top = 26, .width = 48, .height = 16, .accessibleName = "Working"},
    {.cls = ControlClass::Label, .name = PleaseWaitText,
     .left = 106, .top = 20, .width = 246, .height = 28,
     .caption = "Please wait... Quorvel is working...",
     .font = {.name = "System", .size = 12}},
    {.cls = ControlClass::ImageWell, .name = ImageWell1,
     .left = 30, .top = 2, .width = 64, .height = 64, .picture = quorvel_64_64,
     .accessibleName = "Quorvel"},
};
// clang-format on

constexpr WindowDesign kDesign{
    .width = 446,
    .height = 68,
    .minimumWidth = 64,
    .minimumHeight = 64,
    .type = 1,
    .title = "Please wait...",
    .hasCloseButton = false,
    .hasMaximizeButton = false,
    .hasMinimizeButton = false,
    .resizeable = false,
    .defaultLocation = 1,
    .liveResize = false,
    .controls = kControls,
};

}  // namespace waitWindow

const ui::WindowDesign& dlgModalWaitDesign() { return waitWindow::kDesign; }

}  // namespace dialogs

namespace {
// Heard as a notice that takes no focus: assistive technology announces it
// when it shows, at the start of the busy state.
class WaitWindowAccessible : public QAccessibleWidget {
public:
    explicit WaitWindowAccessible(dlgModalWait* window) : QAccessibleWidget(window, QAccessible::Notification) {}
};

// The one open wait window; cleared the moment it is hidden or closed.
QPointer<dlgModalWait> registered;
// The next one, made ahead of its busy state and never shown yet.
QPointer<dlgModalWait> prepared;
// The last one closed, not yet deleted (it holds the content until then);
// and the window for which the next one is to be made ahead.
QPointer<dlgModalWait> closedOne;
QPointer<QWidget> preparingFor;

// The wait window's content: its controls with their picture, fonts and
// accessible objects, which no busy state changes. Built with the first wait
// window and moved into each new one; it stays in a closed window until that
// one is deleted, then waits, hidden and in no window, for the next. Each
// busy state pays only for its new window.
QPointer<ui::DesignSurface> keptContent;

// How long the program goes without input before it is taken as idle.
constexpr int kIdleMs = 50;

// Runs the wait window's tidying once the program is idle: no input event
// has reached it for kIdleMs. Asked for again, it waits anew; it watches the
// input only while it waits.
class WhenIdle : public QObject {
public:
    explicit WhenIdle(QObject* parent) : QObject(parent) {
        timer_.setSingleShot(true);
        timer_.setInterval(kIdleMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            QCoreApplication::instance()->removeEventFilter(this);
            ui::guarded("Wait window tidied", [] { dlgModalWait::tidyWhileIdle(); });
        });
    }
    void ask() {
        QCoreApplication::instance()->installEventFilter(this);
        timer_.start();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->isInputEvent()) timer_.start();
        return false;
    }

private:
    QTimer timer_;
};

void tidyWhenIdle() {
    static QPointer<WhenIdle> watch;
    if (!QCoreApplication::instance()) return;
    if (!watch) watch = new WhenIdle(QCoreApplication::instance());
    watch->ask();
}

// The last window closed goes now, and its content with it back to
// keptContent.
void deleteClosedOne() { delete closedOne.data(); }

}  // namespace

// A new window, its X window made and its first frame on screen a picture of
// itself, label and picture, rendered now and given to the X server as its
// background: shown from the mapping on, also where the first paint waits
// for a processor. The last window closed goes first: it holds the content.
dlgModalWait* dlgModalWait::makeOne(QWidget* parent, bool ahead) {
    deleteClosedOne();
    auto* window = new dlgModalWait(parent, ahead);
    window->winId();
    const QImage picture = window->grab().toImage();
    window->pictureBeforePaint_ = platform::qt::showBeforeItsFirstPaint(window, picture);
    // Its backing store too, which its first paint would make, with the
    // picture in it: its memory is touched now, not by that paint.
    if (QBackingStore* store = window->backingStore()) {
        store->resize(window->size());
        const QRect all(QPoint(0, 0), window->size());
        store->beginPaint(all);
        if (QPaintDevice* device = store->paintDevice()) {
            QPainter painter(device);
            painter.drawImage(all, picture);
        }
        store->endPaint();
    }
    return window;
}

dlgModalWait* dlgModalWait::instance(QWidget* parent) {
    if (registered) return registered;
    if (dlgModalWait* next = prepared) {
        prepared = nullptr;
        const bool standsAlone = !parent || !parent->isVisible();
        if (next->parentWidget() == parent && next->standsAlone_ == standsAlone) {
            registered = next;
            // Placed over its parent where that stands now.
            ui::placeAtDefaultLocation(next, dialogs::dlgModalWaitDesign());
            return next;
        }
        // Made for another window: it gives the content back as it goes.
        delete next;
    }
    return makeOne(parent, false);
}

dlgModalWait* dlgModalWait::openInstance() { return registered; }

dlgModalWait* dlgModalWait::preparedInstance() { return prepared; }

dlgModalWait* dlgModalWait::closedInstance() { return closedOne; }

void dlgModalWait::prepareNext(QWidget* parent) {
    preparingFor = parent;
    tidyWhenIdle();
}

void dlgModalWait::tidyWhileIdle() {
    // A busy state began meanwhile: its end asks again.
    if (registered) return;
    deleteClosedOne();
    QWidget* parent = std::exchange(preparingFor, nullptr);
    if (prepared || !parent || !parent->isVisible()) return;
    prepared = makeOne(parent, true);
}

dlgModalWait::dlgModalWait(QWidget* parent, bool madeAhead)
    : QDialog(parent), standsAlone_(!parent || !parent->isVisible()) {
    ui::installAccessibleFactory<dlgModalWait, WaitWindowAccessible>();
    if (!madeAhead) registered = this;
    // Closing it never ends the application, also when it closes before the
    // main window is shown (the conversion of a file opened at launch).
    setAttribute(Qt::WA_QuitOnClose, false);
    Layout();
    CreateControls();
}

dlgModalWait::~dlgModalWait() {
    if (registered == this) registered = nullptr;
    if (prepared == this) prepared = nullptr;
    // The content outlives the window, for the next one.
    if (surface_) {
        surface_->setParent(nullptr);
        keptContent = surface_;
    }
}

void dlgModalWait::Layout() {
    surface_ = ui::layOutDialog(this, dialogs::dlgModalWaitDesign(), keptContent);
    keptContent = nullptr;
    // Shown while the work runs on this same thread: show() returns at once
    // and the window keeps no input from the main window, whose busy state
    // switches its own controls off.
    setWindowModality(Qt::NonModal);
    // Beside the main window it comes up without taking the keyboard focus,
    // and the window manager is told not to give it one: the keys stay with
    // the main window, whose menu shortcuts work only while it has the focus.
    if (!standsAlone_) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    }
}

void dlgModalWait::CreateControls() { CreateControls0(); }

// No control event is bound: the window runs no code of its own. Content
// that an earlier wait window made has its controls already.
void dlgModalWait::CreateControls0() {
    if (surface_->controls().empty()) surface_->createControls();
}

QProgressBar* dlgModalWait::ChasingArrows1() const {
    return surface_->controlAs<QProgressBar>(dialogs::waitWindow::ChasingArrows1);
}

QLabel* dlgModalWait::PleaseWaitText() const {
    return surface_->controlAs<QLabel>(dialogs::waitWindow::PleaseWaitText);
}

QLabel* dlgModalWait::ImageWell1() const { return surface_->controlAs<QLabel>(dialogs::waitWindow::ImageWell1); }

void dlgModalWait::showEvent(QShowEvent* event) {
    ui::guarded("dlgModalWait show", [&] {
        QDialog::showEvent(event);
        // Sent before the window is mapped, every time it is.
        if (!event->spontaneous()) {
            platform::qt::keepOffTheTaskbar(this);
            // Until the first paint, which may wait for a processor on a
            // busy machine, the window shows its own plain background, not
            // black or what lies beneath it.
            if (!std::exchange(pictureBeforePaint_, false))
                platform::qt::fillBeforeItsFirstPaint(this, surface_->palette().color(surface_->backgroundRole()));
        }
    });
}

// It stands in front of every window of the program, not of the main window
// alone: a window manager that minimises a dialog with the window it is
// transient for (openbox) then minimises neither with the other.
void dlgModalWait::setVisible(bool visible) {
    QDialog::setVisible(visible);
    if (visible)
        ui::guarded("dlgModalWait shown", [this] { platform::qt::standForTheWholeProgram(this); });
    else
        retire();
}

void dlgModalWait::closeEvent(QCloseEvent* event) {
    // A close from the window manager (or the user's key for it) arrives as
    // a spontaneous event: the work is still running, so it is refused. The
    // program's only window passes it on as the program's Exit: the work
    // ends at its next pass and the program with it.
    if (event->spontaneous()) {
        event->ignore();
        if (standsAlone_) QCoreApplication::quit();
        return;
    }
    event->accept();
    retire();
}

// Hidden or closed, it is no longer the open one. It is deleted once the
// program is idle (or when the next wait window is made before that), never
// inside the click that hid it.
void dlgModalWait::retire() {
    if (registered != this) return;
    registered = nullptr;
    if (dlgModalWait* older = std::exchange(closedOne, this)) older->deleteLater();
    tidyWhenIdle();
}

// Escape: the wait window stays.
void dlgModalWait::reject() {}
