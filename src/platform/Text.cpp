/*
 * Byte-string helpers on std::string_view. replaceAll, removeAllIgnoreCase and split share
 * forEachPart, which cuts the text at each non-overlapping hit of a pattern, searching again from
 * just past the previous hit.
 */
#include "platform/Text.h"

namespace platform {

namespace {
char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Hands the parts of `text` between the hits of a non-empty `what` to
// `part`, in order. The hits are looked for in `seen`, a text of the same
// length as `text` (the text itself, or its lower-case form).
template <class Part>
void forEachPart(std::string_view text, std::string_view seen, std::string_view what, Part part) {
    std::size_t pos = 0;
    for (;;) {
        const auto hit = seen.find(what, pos);
        if (hit == std::string_view::npos) break;
        // For "a,,b" and ",": parts "a" and "" come with true, then "b" with false.
        part(text.substr(pos, hit - pos), true);
        pos = hit + what.size();
    }
    part(text.substr(pos), false);
}
}  // namespace

std::string trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string replaceAll(std::string_view text, std::string_view what, std::string_view with) {
    // An empty pattern would be found at pos every time without pos advancing, so it is handled
    // before forEachPart.
    if (what.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    forEachPart(text, text, what, [&](std::string_view part, bool beforeHit) {
        out.append(part);
        if (beforeHit) out.append(with);
    });
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = lowerChar(c);
    return out;
}

std::size_t characterCount(std::string_view text) {
    std::size_t n = 0;
    for (const unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool hasMoreCharactersThan(std::string_view text, std::size_t n) {
    std::size_t count = 0;
    for (const unsigned char c : text)
        if ((c & 0xC0) != 0x80 && ++count > n) return true;
    return false;
}

std::string removeAllIgnoreCase(std::string_view text, std::string_view what) {
    if (what.empty()) return std::string(text);
    // lower changes only ASCII letters, byte for byte, so lowText has the same length and offsets
    // as text and the parts can be cut from the original.
    const std::string lowText = lower(text), lowWhat = lower(what);
    std::string out;
    out.reserve(text.size());
    forEachPart(text, lowText, lowWhat, [&](std::string_view part, bool) { out.append(part); });
    return out;
}

std::string concat(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    std::string text;
    text.reserve(size);
    for (const std::string_view part : parts) text += part;
    return text;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        // An empty text gives one empty piece, as forEachPart also gives for a text with no
        // separator.
        pieces.emplace_back(text);
        return pieces;
    }
    forEachPart(text, text, separator, [&](std::string_view part, bool) { pieces.emplace_back(part); });
    return pieces;
}

}  // namespace platform
