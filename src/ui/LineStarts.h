#pragma once
// Where the lines of a text start, found with many bytes compared at once.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ui {

// Calls lineFeedAt(i) for each line feed in bytes[from, to), in order.
template <class F>
void ForEachLineFeed(const char* bytes, std::size_t from, std::size_t to, F&& lineFeedAt) {
    std::size_t i = from;
#if defined(__SSE2__)
    // Lines of an SFZ text are short: a search call per line would cost more
    // than the line's bytes.
    const __m128i feed = _mm_set1_epi8('\n');
    const auto feedsIn = [&](std::size_t at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed))));
    };
    for (; i + 64 <= to; i += 64) {
        std::uint64_t found = feedsIn(i) | feedsIn(i + 16) << 16 | feedsIn(i + 32) << 32 | feedsIn(i + 48) << 48;
        for (; found != 0; found &= found - 1) lineFeedAt(i + std::size_t(std::countr_zero(found)));
    }
#endif
    while (i < to) {
        const void* found = std::memchr(bytes + i, '\n', to - i);
        if (!found) break;
        const std::size_t at = std::size_t(static_cast<const char*>(found) - bytes);
        lineFeedAt(at);
        i = at + 1;
    }
}

// Puts into `starts` where each line of `text` begins (0, then the byte
// after each line feed) and gives the index of the line with most bytes, its
// line feed not counted (the first of those that tie).
int FindLineStarts(std::string_view text, std::vector<std::size_t>& starts);
// The same with sixteen bytes compared at once on every processor.
int FindLineStartsPlain(std::string_view text, std::vector<std::size_t>& starts);

}  // namespace ui
