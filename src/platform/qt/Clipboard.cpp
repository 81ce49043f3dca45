#include "platform/qt/Clipboard.h"

#include "platform/Failure.h"
#include "platform/qt/LogFailure.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include <stdexcept>
#include <utility>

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
    explicit Utf8TextData(std::shared_ptr<const std::string> utf8) : bytes_(std::move(utf8)) {}

    QStringList formats() const override { return {plain()}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == plain(); }

protected:
    // Asked from the event loop (another program pastes): no failure may
    // leave it; a text that cannot be made answers nothing.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        try {
            if (mimeType != plain()) return {};
            if (!made_) {
                text_ = QString::fromUtf8(bytes_->data(), qsizetype(bytes_->size()));
                bytes_.reset();
                made_ = true;
            }
            return text_;
        } catch (...) {
            logFailure("Giving the clipboard text", platform::currentFailure());
            return {};
        }
    }

private:
    static QString plain() { return QStringLiteral("text/plain"); }

    mutable std::shared_ptr<const std::string> bytes_;
    mutable QString text_;
    mutable bool made_ = false;
};
}  // namespace

void setClipboardText(const QString& text) { clipboard()->setText(text, QClipboard::Clipboard); }

void setClipboardUtf8Text(std::shared_ptr<const std::string> utf8) {
    if (!utf8) utf8 = std::make_shared<const std::string>();
    clipboard()->setMimeData(new Utf8TextData(std::move(utf8)), QClipboard::Clipboard);
}

void setClipboardUtf8Text(std::string_view utf8) { setClipboardUtf8Text(std::make_shared<const std::string>(utf8)); }

QString clipboardText() { return clipboard()->text(QClipboard::Clipboard); }

}  // namespace platform::qt
