#include "platform/LineIndex.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// Bytes of the longest line that has ended; 0 while the longest is the last
// line, which has not (it is measured once it ends, or at the end).
std::size_t endedLongest(const std::vector<std::size_t>& starts, int longest) {
    const auto line = static_cast<std::size_t>(longest);
    return line + 1 < starts.size() ? starts[line + 1] - 1 - starts[line] : 0;
}

}  // namespace

void FindLines(std::string_view text, std::size_t from, std::vector<std::size_t>& starts, int& longest) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    // A whole text's lines are seldom shorter than this: room for them at
    // once spares growing the list again and again.
    constexpr std::size_t kShortLine = 64;
    if (from == 0) starts.reserve(starts.size() + size / kShortLine);
    std::size_t most = endedLongest(starts, longest);
    // A line ends at the line feed at `at`: the one with most bytes decides
    // the width to scroll.
    const auto lineEndsAt = [&](std::size_t at) {
        const std::size_t length = at - starts.back();
        if (length > most) {
            most = length;
            longest = static_cast<int>(starts.size() - 1);
        }
        starts.push_back(at + 1);
    };
    std::size_t i = from;
#if defined(__SSE2__)
    // Sixty-four bytes compared at once: lines of an SFZ text are short, and
    // a search call per line would cost more than the line's bytes.
    const __m128i feed = _mm_set1_epi8('\n');
    const auto feedsIn = [&](std::size_t at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed))));
    };
    for (; i + 64 <= size; i += 64) {
        std::uint64_t found = feedsIn(i) | feedsIn(i + 16) << 16 | feedsIn(i + 32) << 32 | feedsIn(i + 48) << 48;
        for (; found != 0; found &= found - 1) lineEndsAt(i + std::size_t(std::countr_zero(found)));
    }
#endif
    while (i < size) {
        const void* found = std::memchr(bytes + i, '\n', size - i);
        if (!found) break;
        const std::size_t at = std::size_t(static_cast<const char*>(found) - bytes);
        lineEndsAt(at);
        i = at + 1;
    }
    if (size - starts.back() > most) longest = static_cast<int>(starts.size() - 1);
}

LineIndex IndexLines(std::string_view text) {
    LineIndex index;
    FindLines(text, 0, index);
    return index;
}

void AppendLines(LineIndex& index, std::size_t at, const LineIndex& piece, std::size_t pieceBytes) {
    std::vector<std::size_t>& starts = index.starts;
    std::size_t most = endedLongest(starts, index.longest);
    // The piece's first line goes on from the text's last one.
    for (std::size_t i = 1; i < piece.starts.size(); ++i) {
        const std::size_t start = at + piece.starts[i];
        const std::size_t length = start - 1 - starts.back();
        if (length > most) {
            most = length;
            index.longest = static_cast<int>(starts.size() - 1);
        }
        starts.push_back(start);
    }
    if (at + pieceBytes - starts.back() > most) index.longest = static_cast<int>(starts.size() - 1);
}

}  // namespace platform
