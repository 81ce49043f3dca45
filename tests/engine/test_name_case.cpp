#include "platform/NameCase.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(hashIgnoringCase(c.name), hashIgnoringCase(c.lower)) << c.name;
    }
}

// Equality and order agree with lower-casing both sides, on the ASCII fast
// path (whole eight-byte words) and off it.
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
            if (same) {
                EXPECT_EQ(hashIgnoringCase(a), hashIgnoringCase(b)) << a << " / " << b;
            }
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

// Keys after a shared beginning order names as compareIgnoringCase does
// wherever they differ.
TEST(NameCase, OrderKeys) {
    const std::string names[] = {"Piano 01.exs", "PIANO 01.exs", "Piano 1.exs",       "Piano 10.exs",
                                 "piano 01",     "Piano ",       "Piano \xc3\x89",    "Piano \xc3\xa9tude",
                                 "Piano \xff",   "Piano ~",      "Piano zzzzzzzzzz1", "Piano ZZZZZZZZZZ2"};
    for (const auto& a : names) {
        for (const auto& b : names) {
            const std::size_t shared = asciiCommonPrefixIgnoringCase(a, b);
            ASSERT_GE(shared, 6u);
            const auto ka = orderKeyIgnoringCase(a, 6), kb = orderKeyIgnoringCase(b, 6);
            if (ka < kb) {
                EXPECT_LT(compareIgnoringCase(a, b), 0) << a << " / " << b;
            }
            if (compareIgnoringCase(a, b) == 0) {
                EXPECT_EQ(ka, kb) << a << " / " << b;
            }
        }
    }
}
