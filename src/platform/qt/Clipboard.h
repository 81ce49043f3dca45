#pragma once
// The system clipboard, as plain text.

#include <QString>

namespace platform::qt {

// Puts `text` on the clipboard as it is (an empty text too).
void setClipboardText(const QString& text);
QString clipboardText();

}  // namespace platform::qt
