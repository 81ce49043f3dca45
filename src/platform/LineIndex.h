#pragma once
// Where the lines of a text begin, for a view that shows the text line by
// line. A line ends at a line feed ("\r\n" ends a line too: its "\r" is the
// line's last byte).

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform {

struct LineIndex {
    std::vector<std::size_t> starts{0};  // byte index of each line's first byte
    int longest = 0;                     // the first of the lines with most bytes, line feed not counted
};

LineIndex IndexLines(std::string_view text);

}  // namespace platform
