#include "ui/Modal.h"

#include <QDialog>
#include <QMessageBox>

#include <utility>

namespace ui {
namespace {
ModalAnswerer g_answerer;
}  // namespace

ModalAnswerer setModalAnswerer(ModalAnswerer answerer) { return std::exchange(g_answerer, std::move(answerer)); }

int execModal(QDialog& box) {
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
