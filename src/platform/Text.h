#pragma once
// Text helpers of the system: texts are byte strings (UTF-8 where they come
// from the user, byte for byte where they come from an instrument).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// Removes blanks, tabs and line-end characters at both ends.
std::string trim(std::string_view text);
std::string replaceAll(std::string_view text, std::string_view what, std::string_view with);
// ASCII letters only; other bytes stay as they are.
std::string lower(std::string_view text);
// Length of a text in characters: every byte that does not continue a UTF-8
// sequence counts once.
std::size_t characterCount(std::string_view text);
// Whether the text has more than `n` characters, counted as characterCount
// does; reads no further than the character after the n-th.
bool hasMoreCharactersThan(std::string_view text, std::size_t n);
// Removes every occurrence of `what`, matching ASCII letters in any case.
std::string removeAllIgnoreCase(std::string_view text, std::string_view what);
std::vector<std::string> split(std::string_view text, std::string_view separator);
// The parts one after the other, in a text made once at their size.
std::string concat(std::initializer_list<std::string_view> parts);

// The line ending of every text the system makes.
inline constexpr std::string_view kLineEnding = "\n";

}  // namespace platform
