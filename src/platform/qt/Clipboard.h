#pragma once
// The system clipboard, as plain text.

#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace platform::qt {

// Puts `text` on the clipboard as it is (an empty text too).
void setClipboardText(const QString& text);  // test-seam
// Puts the text of the UTF-8 bytes `utf8` on the clipboard, as
// setClipboardText(QString::fromUtf8(utf8)) does (bytes that are not UTF-8
// read as replacement characters). The bytes are kept and become text only
// when a reader asks for it: shared bytes are held as they are (the caller
// changes them no more), others are copied.
void setClipboardUtf8Text(std::shared_ptr<const std::string> utf8);
void setClipboardUtf8Text(std::string_view utf8);  // test-seam
QString clipboardText();                           // test-seam

}  // namespace platform::qt
