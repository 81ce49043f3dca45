#pragma once
// The texts of the engine (file names, paths, captions, the reasons of
// failures) are UTF-8 bytes; the widgets show them as QStrings. Bytes that
// are not UTF-8 show as replacement characters.

#include <QString>

#include <string_view>

namespace ui {

inline QString fromBytes(std::string_view bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

}  // namespace ui
