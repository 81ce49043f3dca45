#pragma once
// The system clipboard, as plain text.

#include <QString>

#include <string_view>

namespace platform::qt {

// Puts `text` on the clipboard as it is (an empty text too).
void setClipboardText(const QString& text);
// Puts the text of the UTF-8 bytes `utf8` on the clipboard, as
// setClipboardText(QString::fromUtf8(utf8)) does (bytes that are not UTF-8
// read as replacement characters). The bytes are kept and become text only
// when a reader asks for it, so a long text costs a copy of its bytes here.
void setClipboardUtf8Text(std::string_view utf8);
QString clipboardText();

}  // namespace platform::qt
