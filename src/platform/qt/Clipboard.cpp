#include "platform/qt/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include <stdexcept>

namespace platform::qt {

namespace {
QClipboard* clipboard() {
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) throw std::runtime_error("no clipboard");
    return c;
}

// Plain text held as UTF-8 bytes. It answers every reader as the clipboard's
// own text data does (one "text/plain" format holding a QString); the
// QString is made at the first request and the bytes are then let go.
class Utf8TextData : public QMimeData {
public:
    explicit Utf8TextData(std::string_view utf8) : bytes_(utf8.data(), qsizetype(utf8.size())) {}

    QStringList formats() const override { return {plain()}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == plain(); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        if (mimeType != plain()) return {};
        if (!made_) {
            text_ = QString::fromUtf8(bytes_);
            bytes_ = QByteArray();
            made_ = true;
        }
        return text_;
    }

private:
    static QString plain() { return QStringLiteral("text/plain"); }

    mutable QByteArray bytes_;
    mutable QString text_;
    mutable bool made_ = false;
};
}  // namespace

void setClipboardText(const QString& text) { clipboard()->setText(text, QClipboard::Clipboard); }

void setClipboardUtf8Text(std::string_view utf8) {
    clipboard()->setMimeData(new Utf8TextData(utf8), QClipboard::Clipboard);
}

QString clipboardText() { return clipboard()->text(QClipboard::Clipboard); }

}  // namespace platform::qt
