#pragma once
// Letter case of file names. A name is bytes: every well-formed UTF-8
// character is lower-cased by its simple Unicode mapping (É → é, Σ → σ,
// Ж → ж, and the ASCII letters); a byte that is not part of a well-formed
// character stays as it is and compares as itself. Names that are all ASCII
// take a fast path of a few operations per eight bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The simple lower-case mapping of one character (itself when it has none).
char32_t lowerCodePoint(char32_t c);

// The whole name lower-cased (the system's `Lowercase` for file names).
std::string lowerName(std::string_view name);

// lowerName(a) == lowerName(b), without making either.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// An order of names without regard to letter case: by their lower-cased
// characters, a byte outside well-formed UTF-8 after every character.
// Negative, 0 or positive like strcmp; 0 exactly when equalIgnoringCase.
int compareIgnoringCase(std::string_view a, std::string_view b);

// Length of the common beginning of `a` and `b` without regard to letter
// case, as far as both are ASCII there.
std::size_t asciiCommonPrefixIgnoringCase(std::string_view a, std::string_view b);

// Eight bytes of `name` from `offset` on (where the names to be ordered
// begin alike up to `offset`, all ASCII) as a number whose order agrees
// with compareIgnoringCase: a smaller key means an earlier name, equal keys
// leave the order open.
std::uint64_t orderKeyIgnoringCase(std::string_view name, std::size_t offset);

// The same value for names that are equalIgnoringCase.
std::uint64_t hashIgnoringCase(std::string_view name);

// Whether `name` ends in `asciiSuffix` (lower-case ASCII such as ".exs") in
// any letter case. Outside ASCII only U+0130 and U+212A lower-case to ASCII
// ("i", "k"), so for endings without those letters the last bytes decide.
bool endsWithAsciiIgnoringCase(std::string_view name, std::string_view asciiSuffix);

}  // namespace platform
