// Where the lines of a text start and which line is the longest, as a scan
// byte by byte finds them, with the wide compare and the plain one.
#include "ui/LineStarts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Scan {
    std::vector<std::size_t> starts;
    int longest = 0;
    friend bool operator==(const Scan&, const Scan&) = default;
};

// Byte by byte: a line starts at 0 and after each line feed; the first line
// with most bytes (its line feed not counted) is the longest.
Scan byteByByte(const std::string& text) {
    Scan s{{0}, 0};
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        lengths.push_back(i - s.starts.back());
        s.starts.push_back(i + 1);
    }
    lengths.push_back(text.size() - s.starts.back());
    s.longest = int(std::max_element(lengths.begin(), lengths.end()) - lengths.begin());
    return s;
}

// Lines of the given lengths, each ended by `end`; the last one ended or not.
std::string linesOf(const std::vector<std::size_t>& lengths, const std::string& end, bool finalEnd) {
    std::string text;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        text.append(lengths[i], char('a' + i % 26));
        if (i + 1 < lengths.size() || finalEnd) text += end;
    }
    return text;
}

}  // namespace

TEST(LineStarts, StartsAndTheFirstLongestLineAsByteByByte) {
    std::vector<std::size_t> many;  // ties everywhere, lines shorter and longer than a block of 64 bytes
    for (std::size_t i = 0; i < 3000; ++i) many.push_back(i * 37 % 151);
    const std::vector<std::size_t> oneLongInTheMiddle = {3, 5, 4000, 2, 4000, 7};
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"one line feed", "\n"},
        {"line feeds only", std::string(300, '\n')},
        {"no line feed", std::string(1000, 'x')},
        {"tie: the first wins", "abc\ndef\nghi"},
        {"the last line is longest", "ab\ncd\nefg"},
        {"the last line ties", "abc\nd\nefg"},
        {"many lines, final line feed", linesOf(many, "\n", true)},
        {"many lines, no final line feed", linesOf(many, "\n", false)},
        {"CRLF", linesOf(many, "\r\n", true)},
        {"long lines", linesOf(oneLongInTheMiddle, "\n", false)},
        {"empty last line after a long one", linesOf({5, 900, 0}, "\n", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Scan expected = byteByByte(c.text);
        Scan got;
        got.starts = {7, 7, 7};  // replaced, whatever it held
        got.longest = ui::FindLineStarts(c.text, got.starts);
        EXPECT_EQ(got, expected);
        got.longest = ui::FindLineStartsPlain(c.text, got.starts);
        EXPECT_EQ(got, expected) << "plain";
    }
}
