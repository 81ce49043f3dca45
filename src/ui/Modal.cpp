#include "ui/Modal.h"

#include "platform/qt/WindowHints.h"
#include "ui/Guard.h"
#include "ui/dialogs/dlgModalWait.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace ui {
namespace {
ModalAnswerer g_answerer;

// The open wait window while it is on screen (not minimised), else nullptr.
// It stands for the whole program, and a window manager keeps it in front
// of every window of the program that is not its own dialog (openbox
// covered a box made for the main window with it): a box shown meanwhile
// is made its dialog, and stands in front of it.
const QWidget* waitWindowOnScreen() {
    const dlgModalWait* wait = dlgModalWait::openInstance();
    return wait && wait->isVisible() && !wait->isMinimized() && wait->windowHandle() ? wait : nullptr;
}

// Before each map of a box (the open dialog, the about box, a message): the
// window it stands for, chosen anew (the wait window comes and goes), and
// its own colour from its mapping on: the X server fills it until its first
// paint, which on a busy machine may wait for a processor, with the box's
// window colour instead of what lies beneath it. After a box that stood for
// the wait window: the keys go back where they were.
class AroundEachMap : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->spontaneous()) return false;
        if (event->type() == QEvent::Show) guarded("Box shown", [&] { shown(static_cast<QWidget*>(watched)); });
        if (event->type() == QEvent::Hide) guarded("Box hidden", [&] { hidden(); });
        return false;
    }

private:
    void shown(QWidget* box) {
        // The window it stands for: Qt names it to the window manager as it
        // maps the box, right after this event.
        const QWidget* wait = waitWindowOnScreen();
        const QWidget* owner = wait ? wait : box->parentWidget() ? box->parentWidget()->window() : nullptr;
        if (QWindow* window = box->windowHandle()) window->setTransientParent(owner ? owner->windowHandle() : nullptr);
        keysBefore_ = wait ? QApplication::activeWindow() : nullptr;
        platform::qt::fillBeforeItsFirstPaint(box, box->palette().color(QPalette::Window));
    }
    // A window manager hands the keys back to the window the box stood for,
    // and the wait window takes none beside the main window (openbox and
    // metacity then left them with no window of the program, the menu's
    // shortcuts dead for the rest of the run): the window that had them
    // asks for them again, once the box is gone (Qt unmaps it after this
    // event; the window manager then reads the two in that order).
    void hidden() {
        const QPointer<QWidget> before = std::exchange(keysBefore_, nullptr);
        if (!before) return;
        QTimer::singleShot(0, before, [before] {
            guarded("Keys back after a box", [&] {
                if (before->isVisible() && !before->isMinimized()) before->activateWindow();
            });
        });
    }

    QPointer<QWidget> keysBefore_;
};
}  // namespace

ModalAnswerer setModalAnswerer(ModalAnswerer answerer) { return std::exchange(g_answerer, std::move(answerer)); }

int execModal(QDialog& box) {
    // Sent at each show and hide of the box; gone with the box.
    static const QString filterName = QStringLiteral("quorvelAroundEachMap");
    if (!box.findChild<QObject*>(filterName, Qt::FindDirectChildrenOnly)) {
        auto* filter = new AroundEachMap(&box);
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
