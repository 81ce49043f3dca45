#include "platform/NameCase.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace platform;

TEST(NameCase, EveryLetterLowerCased) {
    struct Case {
        char32_t upper, lower;
    };
    const Case cases[] = {
        {U'A', U'a'},
        {U'Z', U'z'},
        {U'a', U'a'},
        {U'@', U'@'},
        {U'[', U'['},
        {U'\u00C9', U'\u00E9'} /* É */,
        {U'\u00DE', U'\u00FE'} /* Þ */,
        {U'\u00D7', U'\u00D7'} /* × */,
        {U'\u0100', U'\u0101'} /* Ā */,
        {U'\u0101', U'\u0101'},
        {U'\u0130', U'i'} /* İ */,
        {U'\u0178', U'\u00FF'} /* Ÿ */,
        {U'\u03A3', U'\u03C3'} /* Σ */,
        {U'\u0386', U'\u03AC'} /* Ά */,
        {U'\u0416', U'\u0436'} /* Ж */,
        {U'\u0400', U'\u0450'} /* Ѐ */,
        {U'\u0460', U'\u0461'} /* Ѡ */,
        {U'\u1E9E', U'\u00DF'} /* ẞ */,
        {U'\u2126', U'\u03C9'} /* Ω sign */,
        {U'\u212A', U'k'} /* Kelvin */,
        {U'\uFF21', U'\uFF41'} /* Ａ */,
        {U'\U00010400', U'\U00010428'} /* Deseret */,
        {U'\u4E2D', U'\u4E2D'},
    };
    for (const Case& c : cases) EXPECT_EQ(lowerCodePoint(c.upper), c.lower) << std::hex << std::uint32_t(c.upper);
}

TEST(NameCase, NamesAreBytesAndOnlyCharactersFold) {
    struct Case {
        std::string name, lower;
    };
    const Case cases[] = {
        {"Piano.EXS", "piano.exs"},
        {"ÉTUDE Ω.exs", "étude ω.exs"},
        {"ΣΟΦΊΑ", "σοφία"},
        {"İ", "i"},                          // two bytes become one
        {"\xff\xfe BAD", "\xff\xfe bad"},    // stray bytes stay
        {"\xc3\x89\xc3", "\xc3\xa9\xc3"},    // a cut character stays as its byte
        {"\xc0\x81X", "\xc0\x81x"},          // an overlong form is no character
        {"\xed\xa0\x80X", "\xed\xa0\x80x"},  // nor is a surrogate
        {"A LONG NAME OF MORE THAN EIGHT BYTES.EXS", "a long name of more than eight bytes.exs"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lowerName(c.name), c.lower) << c.name;
        EXPECT_TRUE(equalIgnoringCase(c.name, c.lower)) << c.name;
        EXPECT_EQ(compareIgnoringCase(c.name, c.lower), 0) << c.name;
        EXPECT_EQ(orderKeyIgnoringCase(c.name), orderKeyIgnoringCase(c.lower)) << c.name;
    }
}

// Equality and order agree with lower-casing both sides.
TEST(NameCase, CompareAgreesWithLowerCasedBytes) {
    const std::string names[] = {
        "",
        "a",
        "A",
        "Instrument 10.exs",
        "INSTRUMENT 10.EXS",
        "instrument 1.exs",
        "Instrument 100.exs",
        "étude",
        "ÉTUDE",
        "Étude2",
        "ÉTUDF",
        "\xff",
        "\xfe",
        "z",
        "Z\xff",
        "zz",
        "[bracket",
        "_under",
        "`tick",
        "Ab\xc3\x89",
        "AB\xc3\xa9x",
        "abcdefghABCDEFGH1",
        "ABCDEFGHabcdefgh2",
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& a : names) {
        for (const auto& b : names) {
            const bool same = lowerName(a) == lowerName(b);
            EXPECT_EQ(equalIgnoringCase(a, b), same) << a << " / " << b;
            EXPECT_EQ(compareIgnoringCase(a, b) == 0, same) << a << " / " << b;
            EXPECT_EQ(sign(compareIgnoringCase(a, b)), -sign(compareIgnoringCase(b, a))) << a << " / " << b;
            EXPECT_EQ(orderKeyIgnoringCase(a) == orderKeyIgnoringCase(b), same) << a << " / " << b;
            // Within valid UTF-8 the order is that of the lower-cased bytes.
            const bool valid =
                a.find_first_of("\xff\xfe") == std::string::npos && b.find_first_of("\xff\xfe") == std::string::npos;
            if (valid) {
                EXPECT_EQ(sign(compareIgnoringCase(a, b)), sign(lowerName(a).compare(lowerName(b)))) << a << " / " << b;
            }
        }
    }
}

TEST(NameCase, AsciiEnding) {
    EXPECT_TRUE(endsWithAsciiIgnoringCase("Piano.EXS", ".exs"));
    EXPECT_TRUE(endsWithAsciiIgnoringCase(".ExS", ".exs"));
    EXPECT_FALSE(endsWithAsciiIgnoringCase("exs", ".exs"));
    EXPECT_FALSE(endsWithAsciiIgnoringCase("Piano.ex\xc5\xbf", ".exs"));  // long s is no "s"
}

// The order key sorts as compareIgnoringCase does, on every pair of
// generated names that mix ASCII, the two letters whose lower case is ASCII
// (Kelvin sign, dotted capital I), other letters, and bytes that are not
// UTF-8 (stray lead and continuation bytes, cut characters).
TEST(NameCase, OrderKeyAgreesWithCompare) {
    const std::string pieces[] = {"a",    "K",        "k",      "i",          "I",          "L",      " ",
                                  "1",    "_",        "~",      "\u212A",     "\u0130",     "\u00E9", "\u00C9",
                                  "Σ",    "ж",        "\u4E2D", "\U00010400", "\U00010428", "\xff",   "\x80",
                                  "\xc3", "\xe2\x84", ".exs",   ".EXS"};
    std::mt19937 random(23);
    std::vector<std::string> names;
    for (int n = 0; n < 300; ++n) {
        std::string name;
        for (auto k = random() % 7; k > 0; --k) name += pieces[random() % std::size(pieces)];
        names.push_back(name);
    }
    std::vector<std::string> keys;
    for (const auto& name : names) keys.push_back(orderKeyIgnoringCase(name));
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (std::size_t a = 0; a < names.size(); ++a) {
        for (std::size_t b = 0; b < names.size(); ++b) {
            ASSERT_EQ(sign(keys[a].compare(keys[b])), sign(compareIgnoringCase(names[a], names[b])))
                << testing::PrintToString(names[a]) << " / " << testing::PrintToString(names[b]);
        }
    }
}

// The rule itself for the letters whose lower case is ASCII, and for stray
// bytes: a smaller result means an earlier name.
TEST(NameCase, CompareByLowerCasedCharactersStrayBytesLast) {
    struct Case {
        std::string earlier, later;
    };
    const Case cases[] = {
        {"\u212Aelvin", "Lied"},    // Kelvin sign is k
        {"j", "\u212A"},            // and after j
        {"\u0130stanbul", "Jazz"},  // dotted capital I is i
        {"Jazz", "\u00C4rger"},     // Ä is ä, after every ASCII letter
        {"\U00010400", "\xc3"},     // a stray byte after every character
        {"\xc3\x89", "\xc3"},       // É before the cut character's byte
        {"\x80", "\xff"},           // stray bytes by their value
        {"ab", "ab\xff"},           // a name before its longer ones
    };
    for (const Case& c : cases) {
        EXPECT_LT(compareIgnoringCase(c.earlier, c.later), 0) << c.earlier << " / " << c.later;
        EXPECT_GT(compareIgnoringCase(c.later, c.earlier), 0) << c.earlier << " / " << c.later;
    }
}
