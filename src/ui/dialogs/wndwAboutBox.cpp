#include "ui/dialogs/wndwAboutBox.h"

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

namespace dialogs {

const ui::WindowDesign& wndwAboutBoxDesign() {
    using ui::Align;
    using ui::ControlClass;
    using ui::LockBottom, ui::LockLeft, ui::LockRight, ui::LockTop;
    static const ui::WindowDesign design{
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
        // clang-format off
        .controls =
            {
                {.cls = ControlClass::Canvas, .name = "Canvas1",
                 .left = 77, .top = 233, .width = 200, .height = 151,
                 .locks = LockLeft | LockBottom, .allowFocus = false, .picture = imagevx},
                {.cls = ControlClass::Label, .name = "StaticText1",
                 .left = 15, .top = 7, .width = 248, .height = 44,
                 .locks = LockLeft | LockTop | LockRight, .caption = "Quorvel",
                 .font = {.name = "Arial", .size = 14, .bold = true}},
                {.cls = ControlClass::Label, .name = "StaticText2",
                 .left = 77, .top = 396, .width = 200, .height = 59,
                 .locks = LockLeft | LockRight | LockBottom,
                 .caption = "Linux Edition\rWritten by the Quorvel authors, 2026\r\r"
                            "https://quorvel.example.org/",
                 .font = {.name = "System", .size = 10},
                 .multiline = true, .alignment = Align::Center},
                {.cls = ControlClass::PushButton, .name = "PushButton1",
                 .left = 117, .top = 467, .width = 120, .height = 22,
                 .locks = LockLeft | LockRight | LockBottom, .caption = "Close",
                 .font = {.name = "System", .size = 12}, .isDefault = true},
                {.cls = ControlClass::Separator, .name = "Separator1",
                 .left = 15, .top = 47, .width = 243, .height = 4,
                 .locks = LockLeft | LockTop | LockRight},
                {.cls = ControlClass::Label, .name = "StaticText3",
                 .left = 15, .top = 63, .width = 324, .height = 158,
                 .locks = LockLeft | LockTop | LockRight | LockBottom,
                 .caption = "sample mapping converter\r\r...works with most EXS24 mkI and mkII file "
                            "formats up to Logic 7.0. Newer formats are not supported!\r\rLogic and "
                            "EXS24 are trademarks of Apple Inc., registered in the U.S. and other "
                            "countries. This software Quorvel is in no way associated or affiliated "
                            "with Apple Inc.\r\rAll trademarks belong to their respective owners and "
                            "are used for information only.",
                 .font = {.name = "System", .size = 10}, .multiline = true},
                {.cls = ControlClass::Canvas, .name = "Canvas2",
                 .left = 275, .top = 20, .width = 64, .height = 64,
                 .locks = LockTop | LockRight, .allowFocus = false, .picture = quorvel_64_64},
            },
        // clang-format on
    };
    return design;
}

}  // namespace dialogs

namespace {

QPointer<wndwAboutBox> registered;  // the open box; cleared the moment it closes
std::function<QString()> nameAndVersionSource;
std::function<void(const QUrl&)> urlOpener;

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
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    Layout();
    CreateControls();  // runs the controls' Open events once they all exist
    // The box's KeyDown: keys reach the box through its focused button too.
    PushButton1()->installEventFilter(this);
    Event_Open();
}

wndwAboutBox::~wndwAboutBox() {
    if (registered == this) registered = nullptr;
}

void wndwAboutBox::ShowModal() { ui::execModal(*this); }

void wndwAboutBox::Layout() { surface_ = ui::layOutDialog(this, dialogs::wndwAboutBoxDesign()); }

void wndwAboutBox::CreateControls() { CreateControls0(); }

// The control events the box handles, in binding order.
void wndwAboutBox::CreateControls0() {
    surface_->createControls({
        ui::onMouseDown("StaticText2", this, &wndwAboutBox::StaticText2_MouseDown),
        ui::onAction("PushButton1", this, &wndwAboutBox::PushButton1_Action),
        ui::onOpen("StaticText3", this, &wndwAboutBox::StaticText3_Open),
    });
}

QLabel* wndwAboutBox::Canvas1() const { return surface_->controlAs<QLabel>("Canvas1"); }
QLabel* wndwAboutBox::StaticText1() const { return surface_->controlAs<QLabel>("StaticText1"); }
QLabel* wndwAboutBox::StaticText2() const { return surface_->controlAs<QLabel>("StaticText2"); }
QPushButton* wndwAboutBox::PushButton1() const { return surface_->controlAs<QPushButton>("PushButton1"); }
QFrame* wndwAboutBox::Separator1() const { return surface_->controlAs<QFrame>("Separator1"); }
QLabel* wndwAboutBox::StaticText3() const { return surface_->controlAs<QLabel>("StaticText3"); }
QLabel* wndwAboutBox::Canvas2() const { return surface_->controlAs<QLabel>("Canvas2"); }

void wndwAboutBox::Event_Open() {
    if (nameAndVersionSource) StaticText1()->setText(nameAndVersionSource());
    PushButton1()->setFocus();
}

bool wndwAboutBox::Event_KeyDown(const QString& /*key*/) {
    if (wndwAboutBox* box = instance()) box->close();
    return false;
}

void wndwAboutBox::PushButton1_Action(QPushButton* /*button*/) {
    if (wndwAboutBox* box = instance()) box->close();
}

bool wndwAboutBox::StaticText2_MouseDown(QLabel* /*label*/, qint64 /*x*/, qint64 /*y*/) {
    const QUrl address(QString::fromLatin1(dialogs::kMakerWebAddress));
    if (urlOpener)
        urlOpener(address);
    else
        QDesktopServices::openUrl(address);
    return false;
}

void wndwAboutBox::StaticText3_Open(QLabel* /*label*/) {}

bool wndwAboutBox::handleKey(QKeyEvent* event) {
    if (isModifierOnly(event->key())) return false;
    // Every other key closes the box, whatever it is; the key is taken.
    ui::guarded("Event_KeyDown", [&] { Event_KeyDown(event->text()); });
    return true;
}

void wndwAboutBox::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event)) QDialog::keyPressEvent(event);
}

bool wndwAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        ui::guardedOr("About box KeyDown", false, [&] { return watched == PushButton1(); }))
        return handleKey(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void wndwAboutBox::done(int result) {
    if (registered == this) registered = nullptr;
    QDialog::done(result);
}
