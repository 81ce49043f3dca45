#include "ui/Modal.h"

#include "platform/qt/WindowHints.h"
#include "ui/Guard.h"

#include <QDialog>
#include <QEvent>
#include <QMessageBox>

#include <utility>

namespace ui {
namespace {
ModalAnswerer g_answerer;

// Each box (the open dialog, the about box, a message) shows its own colour
// from its mapping on: the X server fills it until its first paint, which
// on a busy machine may wait for a processor, with the box's window colour
// instead of what lies beneath it.
class FillBeforeFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || event->spontaneous()) return false;
        guarded("Box shown", [&] {
            auto* box = static_cast<QWidget*>(watched);
            platform::qt::fillBeforeItsFirstPaint(box, box->palette().color(QPalette::Window));
        });
        return false;
    }
};
}  // namespace

ModalAnswerer setModalAnswerer(ModalAnswerer answerer) { return std::exchange(g_answerer, std::move(answerer)); }

int execModal(QDialog& box) {
    // Sent before each map of the box; gone with the box.
    static const QString filterName = QStringLiteral("quorvelFillBeforeFirstPaint");
    if (!box.findChild<QObject*>(filterName, Qt::FindDirectChildrenOnly)) {
        auto* filter = new FillBeforeFirstPaint(&box);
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
