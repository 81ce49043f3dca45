/*
 * Finds where each line of a text starts and which line has the most bytes, using one of two
 * scanners. findPlain walks the text with ForEachLineFeed. findWide compares 64 bytes per step
 * with AVX2 and hands the remaining tail to ForEachLineFeed. Both pass each line feed to the same
 * bookkeeping, which measures the line that feed ends and records the start of the next line.
 */
#include "ui/LineStarts.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace ui {

namespace {

template <class Scan>
int findWith(std::string_view text, std::vector<std::size_t>& starts, Scan scan) {
    starts.assign(1, 0);
    std::size_t longest = 0;
    int longestLine = 0;
    scan(text.data(), text.size(), [&](std::size_t at) {
        const std::size_t length = at - starts.back();
        // The comparison is strict, so among lines that tie, the first one is kept.
        if (length > longest) {
            longest = length;
            longestLine = int(starts.size()) - 1;
        }
        starts.push_back(at + 1);
    });
    if (text.size() - starts.back() > longest) longestLine = int(starts.size()) - 1;
    return longestLine;
}

int findPlain(std::string_view text, std::vector<std::size_t>& starts) {
    return findWith(text, starts, [](const char* bytes, std::size_t size, auto&& lineFeedAt) {
        ForEachLineFeed(bytes, 0, size, lineFeedAt);
    });
}

#if defined(__x86_64__) && defined(__GNUC__)
// Thirty-two bytes compared at once, where the processor can.
__attribute__((target("avx2"))) int findWide(std::string_view text, std::vector<std::size_t>& starts) {
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    starts.assign(1, 0);
    std::size_t longest = 0;
    int longestLine = 0;
    const __m256i feed = _mm256_set1_epi8('\n');
    std::size_t i = 0;
    const auto lineEndsAt = [&](std::size_t at) {
        const std::size_t length = at - starts.back();
        if (length > longest) {
            longest = length;
            longestLine = int(starts.size()) - 1;
        }
        starts.push_back(at + 1);
    };
    // Two 32-byte compares make one 64-bit mask with one bit per byte. Clearing the lowest set bit
    // each turn visits the feeds in text order.
    for (; i + 64 <= size; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 32));
        std::uint64_t found = std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, feed)))) |
                              std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, feed)))) << 32;
        for (; found != 0; found &= found - 1) lineEndsAt(i + std::size_t(std::countr_zero(found)));
    }
    ForEachLineFeed(bytes, i, size, lineEndsAt);
    if (size - starts.back() > longest) longestLine = int(starts.size()) - 1;
    return longestLine;
}
#endif

}  // namespace

int FindLineStarts(std::string_view text, std::vector<std::size_t>& starts) {
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is asked once, on the first call, and the answer is kept for every later call.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return findWide(text, starts);
#endif
    return findPlain(text, starts);
}

int FindLineStartsPlain(std::string_view text, std::vector<std::size_t>& starts) { return findPlain(text, starts); }

}  // namespace ui
