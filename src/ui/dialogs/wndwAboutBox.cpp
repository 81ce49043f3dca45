/*
 * Builds the about box from a constant design table of seven controls, one box at a time: a
 * file-level guarded pointer holds the open box, so `instance` returns it or builds a new one,
 * whose constructor registers it, lays out the design, binds the control events and fills the
 * title line. The constructor then routes key presses seen by the Close button through
 * `eventFilter`, so `handleKey` sees keys from the box and from its focused button alike. Closing
 * clears the registration in `done` before the deferred deletion that `Qt::WA_DeleteOnClose` asks
 * for, and the destructor clears it again only if it still names this box.
 */
#include "ui/dialogs/wndwAboutBox.h"

#include "appshared/Maker.h"
#include "ui/DesignTable.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/dialogs/ResourcePictures.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <string>
#include <string_view>

namespace dialogs {

namespace aboutBox {

using namespace ui;

// The controls' design names, in tab order.
QUORVEL_DESIGN_NAME(Canvas1);
QUORVEL_DESIGN_NAME(StaticText1);
QUORVEL_DESIGN_NAME(StaticText2);
QUORVEL_DESIGN_NAME(PushButton1);
QUORVEL_DESIGN_NAME(Separator1);
QUORVEL_DESIGN_NAME(StaticText3);
QUORVEL_DESIGN_NAME(Canvas2);

// The credits: edition and authors, then the maker's web address.
constexpr std::string_view kCreditsHead = "Linux Edition\rWritten by the Quorvel authors, 2026\r\r";
// Joins the credits head and the maker's web address at compile time into one zero-initialised
// array, one element longer than the two parts together, so the last element stays '\0' and
// `data()` can serve as a C string caption.
constexpr auto kCredits = [] {
    std::array<char, kCreditsHead.size() + app::kMakerWebAddress.size() + 1> text{};
    std::size_t i = 0;
    for (std::string_view part : {kCreditsHead, app::kMakerWebAddress})
        for (char c : part) text[i++] = c;
    return text;
}();

// clang-format off
constexpr ControlDesign kControls[] = {
    {.cls = ControlClass::Canvas, .name = Canvas1,
     .left = 77, .top = 233, .width = 200, .height = 151,
     .locks = LockLeft | LockBottom, .allowFocus = false, .picture = imagevx,
     .accessibleName = "Sound waves over a keyboard"},
    {.cls = ControlClass::Label, .name = StaticText1,
     .left = 15, .top = 7, .width = 248, .height = 44,
     .locks = LockLeft | LockTop | LockRight, .caption = "Quorvel",
     .font = {.name = "Arial", .size = 14, .bold = true}},
    {.cls = ControlClass::Label, .name = StaticText2,
     .left = 77, .top = 396, .width = 200, .height = 59,
     .locks = LockLeft | LockRight | LockBottom,
     .caption = kCredits.data(),
     .font = {.name = "System", .size = 10},
     .multiline = true, .alignment = Align::Center},
    {.cls = ControlClass::PushButton, .name = PushButton1,
     .left = 117, .top = 467, .width = 120, .height = 22,
     .locks = LockLeft | LockRight | LockBottom, .caption = "Close",
     .font = {.name = "System", .size = 12}, .isDefault = true},
    {.cls = ControlClass::Separator, .name = Separator1,
     .left = 15, .top = 47, .width = 243, .height = 4,
     .locks = LockLeft | LockTop | LockRight},
    {.cls = ControlClass::Label, .name = StaticText3,
     .left = 15, .top = 63, .width = 324, .height = 158,
     .locks = LockLeft | LockTop | LockRight | LockBottom,
     .caption = "sample mapping converter\r\r...works with most EXS24 mkI and mkII file "
                "formats up to Logic 7.0. Newer formats are not supported!\r\rLogic and "
                "EXS24 are trademarks of Apple Inc., registered in the U.S. and other "
                "countries. This software Quorvel is in no way associated or affiliated "
                "with Apple Inc.\r\rAll trademarks belong to their respective owners and "
                "are used for information only.",
     .font = {.name = "System", .size = 10}, .multiline = true},
    {.cls = ControlClass::Canvas, .name = Canvas2,
     .left = 275, .top = 20, .width = 64, .height = 64,
     .locks = LockTop | LockRight, .allowFocus = false, .picture = quorvel_64_64,
     .accessibleName = "Quorvel"},
};
// clang-format on

constexpr WindowDesign kDesign{
    .width = 354,
    .height = 498,
    .minimumWidth = 64,
    .minimumHeight = 64,
    .type = 1,
    .title = "About",
    .hasCloseButton = true,
    .hasMaximizeButton = false,
    .hasMinimizeButton = false,
    .resizeable = false,
    .defaultLocation = 4,
    .liveResize = false,
    .controls = kControls,
};

}  // namespace aboutBox

const ui::WindowDesign& wndwAboutBoxDesign() { return aboutBox::kDesign; }

}  // namespace dialogs

namespace {

// Being a QPointer, it also empties itself when the box is deleted, but that deletion comes later
// than the close.
QPointer<wndwAboutBox> registered;  // the open box; cleared the moment it closes
// Empty until set; `Event_Open` then keeps the title line's design caption.
std::function<QString()> nameAndVersionSource;
std::function<void(const QUrl&)> urlOpener;

// Keys that only change others: pressing one alone must not close the box.
bool isModifierOnly(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
    }
}

}  // namespace

wndwAboutBox* wndwAboutBox::instance(QWidget* parent) {
    if (registered) return registered;
    return new wndwAboutBox(parent);
}

wndwAboutBox* wndwAboutBox::openInstance() { return registered; }

void wndwAboutBox::setNameAndVersionSource(std::function<QString()> source) {
    nameAndVersionSource = std::move(source);
}

void wndwAboutBox::setUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener = std::move(opener); }

wndwAboutBox::wndwAboutBox(QWidget* parent) : QDialog(parent) {
    registered = this;
    // With this attribute a close schedules the box's deletion, so every close ends that box for
    // good and the next `instance` builds a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    Layout();
    CreateControls();  // runs the controls' Open events once they all exist
    // The box's KeyDown: keys reach the box through its focused button too.
    PushButton1()->installEventFilter(this);
    // Runs after `CreateControls`, because it sets the title line's text and focuses the Close
    // button, both of which must exist by then.
    Event_Open();
}

wndwAboutBox::~wndwAboutBox() {
    // A newer box may already be registered after this one's `done`; only this box's own entry is
    // cleared.
    if (registered == this) registered = nullptr;
}

void wndwAboutBox::ShowModal() { ui::execModal(*this); }

void wndwAboutBox::Layout() { surface_ = ui::layOutDialog(this, dialogs::wndwAboutBoxDesign()); }

void wndwAboutBox::CreateControls() { CreateControls0(); }

// The control events the box handles, in binding order.
void wndwAboutBox::CreateControls0() {
    namespace names = dialogs::aboutBox;
    static constexpr ui::EventBinding kBindings[] = {
        ui::on<&wndwAboutBox::StaticText2_MouseDown>(),
        ui::on<&wndwAboutBox::PushButton1_Action>(),
        ui::on<&wndwAboutBox::StaticText3_Open>(),
    };
    // Fails the build when a handler in the table has no matching control and event in the about
    // box design.
    static_assert(ui::checkBindings<names::kDesign, kBindings>());
    surface_->createControls(kBindings, this);
}

QLabel* wndwAboutBox::Canvas1() const { return surface_->controlAs<QLabel>(dialogs::aboutBox::Canvas1); }
QLabel* wndwAboutBox::StaticText1() const { return surface_->controlAs<QLabel>(dialogs::aboutBox::StaticText1); }
QLabel* wndwAboutBox::StaticText2() const { return surface_->controlAs<QLabel>(dialogs::aboutBox::StaticText2); }
QPushButton* wndwAboutBox::PushButton1() const {
    return surface_->controlAs<QPushButton>(dialogs::aboutBox::PushButton1);
}
QFrame* wndwAboutBox::Separator1() const { return surface_->controlAs<QFrame>(dialogs::aboutBox::Separator1); }
QLabel* wndwAboutBox::StaticText3() const { return surface_->controlAs<QLabel>(dialogs::aboutBox::StaticText3); }
QLabel* wndwAboutBox::Canvas2() const { return surface_->controlAs<QLabel>(dialogs::aboutBox::Canvas2); }

void wndwAboutBox::Event_Open() {
    if (nameAndVersionSource) StaticText1()->setText(nameAndVersionSource());
    // Focusing the button makes it the widget that receives keys, which the event filter installed
    // in the constructor then passes to `handleKey`.
    PushButton1()->setFocus();
}

bool wndwAboutBox::Event_KeyDown(const QString& /*key*/) {
    // The handler ignores the key and closes the open box; its false answer is not read by
    // `handleKey`, which takes the key in every case.
    if (wndwAboutBox* box = instance()) box->close();
    return false;
}

void wndwAboutBox::PushButton1_Action(QPushButton* /*button*/) {
    if (wndwAboutBox* box = instance()) box->close();
}

bool wndwAboutBox::StaticText2_MouseDown(QLabel* /*label*/, qint64 /*x*/, qint64 /*y*/) {
    // The address comes from the application's maker data, not from the credits caption shown on
    // screen.
    const QUrl address(QString::fromStdString(app::makerWebAddress()));
    // A set opener replaces the desktop's default handling entirely, so tests can record the
    // address without starting a browser.
    if (urlOpener)
        urlOpener(address);
    else
        QDesktopServices::openUrl(address);
    return false;
}

void wndwAboutBox::StaticText3_Open(QLabel* /*label*/) {}

bool wndwAboutBox::handleKey(QKeyEvent* event) {
    // Returning false lets Shift, Ctrl and the like reach `QDialog::keyPressEvent` unchanged, so
    // pressing only Shift, for example, leaves the box open.
    if (isModifierOnly(event->key())) return false;
    // Every other key closes the box, whatever it is; the key is taken.
    ui::guarded("Event_KeyDown", [&] { Event_KeyDown(event->text()); });
    return true;
}

void wndwAboutBox::keyPressEvent(QKeyEvent* event) {
    // Keys not taken by `handleKey` get the dialog's usual handling.
    if (!handleKey(event)) QDialog::keyPressEvent(event);
}

bool wndwAboutBox::eventFilter(QObject* watched, QEvent* event) {
    // If looking up the button fails, the guard answers false and the event goes on to the
    // dialog's usual filtering instead of being taken.
    if (event->type() == QEvent::KeyPress &&
        ui::guardedOr("About box KeyDown", false, [&] { return watched == PushButton1(); }))
        return handleKey(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void wndwAboutBox::done(int result) {
    // The registration is cleared before the base class hides the box, so a call to `instance`
    // made while the box is closing, or before its deferred deletion, builds a new box instead of
    // returning this one.
    if (registered == this) registered = nullptr;
    QDialog::done(result);
}
