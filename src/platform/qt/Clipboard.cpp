#include "platform/qt/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <stdexcept>

namespace platform::qt {

namespace {
QClipboard* clipboard() {
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) throw std::runtime_error("no clipboard");
    return c;
}
}  // namespace

void setClipboardText(const QString& text) { clipboard()->setText(text, QClipboard::Clipboard); }

QString clipboardText() { return clipboard()->text(QClipboard::Clipboard); }

}  // namespace platform::qt
