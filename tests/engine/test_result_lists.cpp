/*
 * Checks two result containers of the conversion code. TextLines splits one shared text into
 * lines, either at a separator or at given start offsets. It compares equal to a vector of
 * strings, and its copies share the same bytes. CopyList keeps path entries in push order, whether
 * they come from addPath handles or plain strings, and it walks them as string views.
 */
#include "conversion/ResultLists.h"

#include <gtest/gtest.h>

using conversion::CopyList;
using conversion::TextLines;

TEST(TextLines, ViewsEveryLineOfTheTextWithoutItsSeparator) {
    // "a\n\nbc\n" holds three separators, so it splits into four lines, and the trailing separator
    // leaves a final empty line.
    const TextLines lines(std::string("a\n\nbc\n"), "\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "bc", ""}));
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "bc");
    EXPECT_EQ(lines.text(), "a\n\nbc\n");

    const TextLines crlf(std::string("x\r\ny"), "\r\n");
    EXPECT_EQ(crlf, (std::vector<std::string>{"x", "y"}));
    // An empty text still yields one empty line, while a default-built TextLines holds no line at
    // all.
    EXPECT_EQ(TextLines(std::string(), "\n"), (std::vector<std::string>{""}));  // one empty line
    EXPECT_TRUE(TextLines().empty());
    EXPECT_TRUE(crlf == (TextLines{"x", "y"}));
    // Equality goes line by line, so one extra empty line is enough to make the two differ.
    EXPECT_FALSE(crlf == (TextLines{"x", "y", ""}));
    // Known starts; without a separator each line ends where the next begins.
    EXPECT_EQ(TextLines(std::string("ab\ncd"), "", {0, 2, 3}), (std::vector<std::string>{"ab", "\n", "cd"}));
    // The first line spans [0,3), "a\r\n"; its two-byte separator is dropped, leaving "a".
    EXPECT_EQ(TextLines(std::string("a\r\nb"), "\r\n", {0, 3}), (std::vector<std::string>{"a", "b"}));
}

TEST(TextLines, ACopySharesTheTextAndOutlivesTheOriginal) {
    TextLines lines(std::string("one\ntwo"), "\n");
    const TextLines copy = lines;
    EXPECT_EQ(copy.text().data(), lines.text().data());  // no bytes copied
    // Clearing empties only the original; the copy still holds the text, as the last check shows.
    lines.clear();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(lines.text(), "");
    EXPECT_EQ(copy, (std::vector<std::string>{"one", "two"}));
}

TEST(CopyList, SharedPathsGiveOneEntryEachInOrder) {
    CopyList list;
    const auto a = list.addPath("/s/a.wav");
    // Folder and name are joined as given, so this entry reads "/s/b.wav".
    const auto b = list.addPath("/s/", "b.wav");  // a folder and a name
    list.pushShared(a);
    list.pushShared(b);
    // Pushing the same shared path again adds a second entry at that place in the order.
    list.pushShared(a);
    list.push_back("/s/c.wav");
    EXPECT_EQ(list, (std::vector<std::string>{"/s/a.wav", "/s/b.wav", "/s/a.wav", "/s/c.wav"}));
    EXPECT_EQ(list, (CopyList{"/s/a.wav", "/s/b.wav", "/s/a.wav", "/s/c.wav"}));
    std::vector<std::string> walked;
    // Iteration yields each entry as a string_view, in the same order toVector returns.
    for (const std::string_view entry : list) walked.emplace_back(entry);
    EXPECT_EQ(walked, list.toVector());
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
    list.push_back("");  // an empty path is a path
    list.push_back("/x");
    EXPECT_EQ(list, (std::vector<std::string>{"", "/x"}));
}
