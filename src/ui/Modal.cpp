#include "ui/Modal.h"

#include "platform/qt/WindowHints.h"
#include "ui/Guard.h"
#include "ui/dialogs/dlgModalWait.h"

#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QWindow>

#include <utility>

namespace ui {
namespace {
ModalAnswerer g_answerer;

// The window a box stands for while it is mapped: the open wait window
// while one is on screen (not minimised), else the window of its parent.
// The wait window stands for the whole program, and a window manager keeps
// it in front of every window of the program that is not its own dialog
// (openbox covered a box made for the main window with it): a box made for
// the wait window stands in front of it, and takes the keys.
QWindow* ownerFor(const QWidget& box) {
    if (const dlgModalWait* wait = dlgModalWait::openInstance();
        wait && wait->isVisible() && !wait->isMinimized() && wait->windowHandle())
        return wait->windowHandle();
    const QWidget* parent = box.parentWidget();
    return parent ? parent->window()->windowHandle() : nullptr;
}

// Before each map of a box (the open dialog, the about box, a message): the
// window it stands for, chosen anew (the wait window comes and goes), and
// its own colour from its mapping on: the X server fills it until its first
// paint, which on a busy machine may wait for a processor, with the box's
// window colour instead of what lies beneath it.
class BeforeEachMap : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || event->spontaneous()) return false;
        guarded("Box shown", [&] {
            auto* box = static_cast<QWidget*>(watched);
            // Qt names the transient parent to the window manager as it maps
            // the window, right after this event.
            if (QWindow* window = box->windowHandle()) window->setTransientParent(ownerFor(*box));
            platform::qt::fillBeforeItsFirstPaint(box, box->palette().color(QPalette::Window));
        });
        return false;
    }
};
}  // namespace

ModalAnswerer setModalAnswerer(ModalAnswerer answerer) { return std::exchange(g_answerer, std::move(answerer)); }

int execModal(QDialog& box) {
    // Sent before each map of the box; gone with the box.
    static const QString filterName = QStringLiteral("quorvelBeforeEachMap");
    if (!box.findChild<QObject*>(filterName, Qt::FindDirectChildrenOnly)) {
        auto* filter = new BeforeEachMap(&box);
        filter->setObjectName(filterName);
        box.installEventFilter(filter);
    }
    if (g_answerer) {
        // The answerer may put a new one in place while it runs.
        const ModalAnswerer answerer = g_answerer;
        return answerer(box);
    }
    return box.exec();
}

void showMessage(QWidget* parent, const QString& title, const QString& text, bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    execModal(box);
}

}  // namespace ui
