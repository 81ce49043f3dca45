#pragma once
// Where the lines of a text begin: found by whoever has the text's bytes at
// hand (the conversion while it writes them, a view that is given a text),
// and used by whoever shows the text. A line ends at a line feed ("\r\n"
// ends a line too: its "\r" is the line's last byte).

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform {

struct LineIndex {
    std::vector<std::size_t> starts{0};  // byte index of each line's first byte
    int longest = 0;                     // the first of the lines with most bytes, line feed not counted
};

// Finds the lines of text[from, end): `starts` and `longest` hold those of
// text[0, from), the last of which goes on at `from` (a text grows at its
// end: found piece by piece, its lines are those found in it at once).
void FindLines(std::string_view text, std::size_t from, std::vector<std::size_t>& starts, int& longest);
inline void FindLines(std::string_view text, std::size_t from, LineIndex& index) {
    FindLines(text, from, index.starts, index.longest);
}

LineIndex IndexLines(std::string_view text);

// `index` holds the lines of a text of `at` bytes; a piece of `pieceBytes`
// bytes follows it, whose own lines (as if it were a text of its own) are
// `piece`: afterwards `index` holds the lines of both.
void AppendLines(LineIndex& index, std::size_t at, const LineIndex& piece, std::size_t pieceBytes);

}  // namespace platform
