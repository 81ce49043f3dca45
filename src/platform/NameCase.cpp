/*
 * Lower-cases, orders and matches file names treated as bytes. nextUnit splits a name into units:
 * decoded code points of well-formed UTF-8, or stray bytes lifted to kStrayByte and above.
 * lowerUnit maps ASCII directly, sends other characters through lowerCodePoint's run table and
 * leaves strays as they are. lowerName, compareIgnoringCase and the order-key functions all walk
 * names with this same pair, so they agree on what a character is and that strays sort after
 * characters.
 */
#include "platform/NameCase.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// Code points first..last in which every step-th one, counted from first, lower-cases by adding
// offset; the others map to themselves.
struct LowerRun {
    char32_t first, last;
    std::uint8_t step;
    std::int32_t offset;
};

constexpr LowerRun kLowerRuns[] = {
#include "platform/LowerCaseTable.inc"
};

constexpr unsigned char asciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// A unit of a name: a character (its code point) or a stray byte (above
// every code point, so that it sorts after them).
constexpr std::uint32_t kStrayByte = 0x110000;

// Decodes one well-formed UTF-8 character at `s[i]`, or takes one stray
// byte; advances `i`.
std::uint32_t nextUnit(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    const std::size_t left = s.size() - i;
    // XOR with 0x80 turns a continuation byte 10xxxxxx into a value below 0x40, and any other byte
    // into 0x40 or more.
    auto cont = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]) ^ 0x80u; };
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && cont(1) < 0x40) {
        const std::uint32_t c = ((b0 & 0x1Fu) << 6) | cont(1);
        i += 2;
        return c;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && cont(1) < 0x40 && cont(2) < 0x40) {
        const std::uint32_t c = ((b0 & 0x0Fu) << 12) | (cont(1) << 6) | cont(2);
        // Overlong forms below 0x800 and encoded surrogates fall through and are taken as a stray
        // lead byte.
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            i += 3;
            return c;
        }
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && cont(1) < 0x40 && cont(2) < 0x40 && cont(3) < 0x40) {
        const std::uint32_t c = ((b0 & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
        // Rejects overlong forms and values past U+10FFFF that lead byte 0xF4 can still produce.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            i += 4;
            return c;
        }
    }
    // Only the lead byte is taken, so each continuation byte of a broken sequence becomes a stray
    // of its own on the next calls.
    ++i;
    return kStrayByte + b0;
}

std::uint32_t lowerUnit(std::uint32_t u) {
    if (u < 0x80) return asciiLower(static_cast<unsigned char>(u));
    if (u >= kStrayByte) return u;
    return lowerCodePoint(u);
}

void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// The binary search needs kLowerRuns sorted by first; the run before the first one starting after
// c is the only one that can hold it.
char32_t lowerCodePoint(char32_t c) {
    if (c < 0x80) return asciiLower(static_cast<unsigned char>(c));
    // The last run that starts at or before c.
    const auto* end = std::end(kLowerRuns);
    const auto* run =
        std::upper_bound(std::begin(kLowerRuns), end, c, [](char32_t v, const LowerRun& r) { return v < r.first; });
    if (run == std::begin(kLowerRuns)) return c;
    --run;
    // For a run 10..20 with step 2 and offset 1, 14 maps to 15, while 15 stays because (15 - 10) %
    // 2 is 1.
    if (c > run->last || (c - run->first) % run->step != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + run->offset);
}

std::string lowerName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t start = i;
        const std::uint32_t u = lowerUnit(nextUnit(name, i));
        // A stray byte is copied back as the byte it was, so malformed bytes pass through
        // unchanged.
        if (u >= kStrayByte)
            out += name[start];
        else
            appendUtf8(out, u);
    }
    return out;
}

// Once one name runs out, the other has units left and sorts after it.
int compareIgnoringCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const std::uint32_t x = lowerUnit(nextUnit(a, i)), y = lowerUnit(nextUnit(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) { return compareIgnoringCase(a, b) == 0; }

// An ASCII byte never belongs to a multi-byte sequence, so a run of them is appended and lowered
// in place without decoding.
void appendOrderKeyIgnoringCase(std::string& key, std::string_view name) {
    for (std::size_t i = 0; i < name.size();) {
        if (static_cast<unsigned char>(name[i]) < 0x80) {
            // A run of ASCII bytes goes in at once, then is lower-cased there.
            std::size_t end = i + 1;
            while (end < name.size() && static_cast<unsigned char>(name[end]) < 0x80) ++end;
            const std::size_t at = key.size();
            key.append(name.substr(i, end - i));
            for (std::size_t k = at; k < key.size(); ++k)
                key[k] = static_cast<char>(asciiLower(static_cast<unsigned char>(key[k])));
            i = end;
            continue;
        }
        const std::uint32_t u = lowerUnit(nextUnit(name, i));
        // 0xFF sorts above every UTF-8 lead byte, as strays sort after characters in
        // compareIgnoringCase; the second byte orders strays among themselves.
        if (u >= kStrayByte) {
            key += '\xFF';
            key += static_cast<char>(u - kStrayByte);
        } else {
            appendUtf8(key, u);
        }
    }
}

std::string orderKeyIgnoringCase(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    appendOrderKeyIgnoringCase(key, name);
    return key;
}

// Only the last asciiSuffix.size() bytes are compared; a byte of 0x80 or above never equals an
// ASCII suffix byte, so it fails the match.
bool endsWithAsciiIgnoringCase(std::string_view name, std::string_view asciiSuffix) {
    if (name.size() < asciiSuffix.size()) return false;
    const std::size_t start = name.size() - asciiSuffix.size();
    for (std::size_t k = 0; k < asciiSuffix.size(); ++k)
        if (asciiLower(static_cast<unsigned char>(name[start + k])) !=
            asciiLower(static_cast<unsigned char>(asciiSuffix[k])))
            return false;
    return true;
}

}  // namespace platform
