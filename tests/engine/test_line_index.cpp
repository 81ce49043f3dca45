#include "platform/LineIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines of `text` one by one: where each starts, and the first of the
// longest (line feed not counted, a "\r" before it counted).
platform::LineIndex linesOneByOne(const std::string& text) {
    platform::LineIndex index;
    std::vector<std::size_t> lengths;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        lengths.push_back(i - start);
        start = i + 1;
        index.starts.push_back(start);
    }
    lengths.push_back(text.size() - start);
    for (std::size_t l = 0; l < lengths.size(); ++l)
        if (lengths[l] > lengths[std::size_t(index.longest)]) index.longest = int(l);
    return index;
}

}  // namespace

// Every line start and the first of the longest lines: with line feeds at
// either end or none, "\r\n" endings, ties, and the longest line first, in
// the middle or last and unended.
TEST(LineIndex, FindsEveryLineAndTheFirstOfTheLongest) {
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
        const platform::LineIndex found = platform::IndexLines(text), expected = linesOneByOne(text);
        EXPECT_EQ(found.starts, expected.starts);
        EXPECT_EQ(found.longest, expected.longest);
    }
    const platform::LineIndex abc = platform::IndexLines("a\r\nbb\nc");
    EXPECT_EQ(abc.starts, (std::vector<std::size_t>{0, 3, 6}));
    EXPECT_EQ(abc.longest, 0);  // "a\r" and "bb" tie: the first counts
}
