#pragma once
// Text files in the Windows-1252 code page, written so that a reader never
// sees a half-written file.

#include <string>
#include <string_view>

namespace platform {

// Converts UTF-8 text to Windows-1252 (through iconv). A character that has
// no Windows-1252 form becomes one "?", and so does every byte that does not
// belong to a well-formed UTF-8 sequence. Nothing is added or dropped
// otherwise: line endings stay as they are.
std::string toWindows1252(std::string_view utf8Text);

// Puts `bytes` into the file at `path`: written to a new temporary file in
// the same folder, flushed to the disk, then renamed over `path`. When `path`
// is a link to a file, the file it leads to is replaced. An existing file
// keeps its permission bits. On any failure the previous file stays as it
// was, no temporary file is left, and the result is false.
bool writeFileAtomically(const std::string& path, std::string_view bytes);

// The SFZ file: `text` in Windows-1252, exactly as given (no line ending is
// added), written atomically. True when the file is complete.
bool writeWindows1252File(const std::string& path, std::string_view text);

}  // namespace platform
