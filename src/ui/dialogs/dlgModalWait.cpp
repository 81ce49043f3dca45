#include "ui/dialogs/dlgModalWait.h"

#include "ui/dialogs/DialogDesign.h"
#include "ui/dialogs/ResourcePictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace dialogs {

const WindowDesign& dlgModalWaitDesign() {
    static const WindowDesign design{
        .width = 446,
        .height = 68,
        .type = 1,
        .title = "Please wait...",
        .hasCloseButton = false,
        .hasMaximizeButton = false,
        .hasMinimizeButton = false,
        .resizeable = false,
        .defaultLocation = 1,
        .controls =
            {
                {.cls = ControlClass::ProgressWheel, .name = "ChasingArrows1",
                 .left = 364, .top = 26, .width = 48, .height = 16},
                {.cls = ControlClass::Label, .name = "PleaseWaitText",
                 .left = 106, .top = 20, .width = 246, .height = 28,
                 .caption = "Please wait... Quorvel is working...",
                 .font = {.name = "System", .size = 12}},
                {.cls = ControlClass::ImageWell, .name = "ImageWell1",
                 .left = 30, .top = 2, .width = 64, .height = 64},
            },
    };
    return design;
}

}  // namespace dialogs

namespace {
// The one open wait window; cleared the moment it closes.
QPointer<dlgModalWait> registered;
}  // namespace

dlgModalWait* dlgModalWait::instance() {
    if (registered) return registered;
    return new dlgModalWait(QApplication::activeWindow());
}

dlgModalWait* dlgModalWait::openInstance() { return registered; }

dlgModalWait::dlgModalWait(QWidget* parent) : QDialog(parent) {
    registered = this;
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
}

dlgModalWait::~dlgModalWait() {
    if (registered == this) registered = nullptr;
}

void dlgModalWait::Layout() { dialogs::applyWindowValues(this, dialogs::dlgModalWaitDesign()); }

void dlgModalWait::CreateControls() { CreateControls0(); }

void dlgModalWait::CreateControls0() {
    for (const auto& design : dialogs::dlgModalWaitDesign().controls) {
        QWidget* control = dialogs::addControl(this, design);
        if (design.cls == dialogs::ControlClass::ImageWell) dialogs::setPicture(control, dialogs::quorvel_64_64());
        dialogs::applyControlValues(control, design);
    }
}

QProgressBar* dlgModalWait::ChasingArrows1() const {
    return dialogs::controlByName<QProgressBar>(this, "ChasingArrows1");
}

QLabel* dlgModalWait::PleaseWaitText() const { return dialogs::controlByName<QLabel>(this, "PleaseWaitText"); }

QLabel* dlgModalWait::ImageWell1() const { return dialogs::controlByName<QLabel>(this, "ImageWell1"); }

void dlgModalWait::closeEvent(QCloseEvent* event) {
    // A close from the window manager (or the user's key for it) arrives as
    // a spontaneous event: the work is still running, so it is refused.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    if (registered == this) registered = nullptr;
    event->accept();
}

// Escape: the wait window stays.
void dlgModalWait::reject() {}
