#include "platform/LineIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::LineIndex;

namespace {

void expectSame(const LineIndex& found, const LineIndex& whole) {
    EXPECT_EQ(found.starts, whole.starts);
    EXPECT_EQ(found.longest, whole.longest);
}

}  // namespace

// A text's lines found as it grows (from where the last search ended), or
// in pieces found on their own and put together, are those found in the
// whole text at once: wherever a piece ends (in a line, on a line feed,
// between "\r" and "\n", in the 64 bytes looked at together), also where
// the longest line runs over several pieces or ties with another.
TEST(LineIndex, FoundPieceByPieceAsInOnePiece) {
    std::vector<std::string> texts = {
        "", "\n", "\n\n\n", "no line feed at all", "a\nbb\nccc\nbb\na", "tie\ntie\ntie\n", "\r\n\r\nab\r\n"};
    std::string mixed;
    for (int i = 0; i < 120; ++i)
        mixed += std::string(std::size_t(i * 37 % 91), char('a' + i % 26)) + (i % 5 == 0 ? "\r\n" : "\n");
    texts.push_back(mixed);
    texts.push_back(mixed + std::string(300, 'z'));                        // the longest is the last, unended
    texts.push_back(std::string(200, 'y') + "\n" + mixed.substr(0, 900));  // the longest is the first
    texts.push_back(std::string(70, 'x') + "\n" + std::string(70, 'x'));   // a tie with the last line
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const LineIndex whole = platform::IndexLines(text);
        for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{63}, std::size_t{64},
                                 std::size_t{65}, std::size_t{200}}) {
            SCOPED_TRACE(step);
            LineIndex grown, joined;
            for (std::size_t at = 0; at < text.size(); at += step) {
                const std::size_t end = std::min(text.size(), at + step);
                platform::FindLines(std::string_view(text).substr(0, end), at, grown);
                const std::string_view piece = std::string_view(text).substr(at, end - at);
                platform::AppendLines(joined, at, platform::IndexLines(piece), piece.size());
            }
            expectSame(grown, whole);
            expectSame(joined, whole);
        }
    }
}
