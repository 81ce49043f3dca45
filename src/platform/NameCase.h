#pragma once
// Letter case of file names. A name is bytes: every well-formed UTF-8
// character is lower-cased by its simple Unicode mapping (É → é, Σ → σ,
// Ж → ж, the Kelvin sign U+212A → k, and the ASCII letters); a byte that is
// not part of a well-formed character stays as it is and compares as itself.

#include <string>
#include <string_view>

namespace platform {

// The simple lower-case mapping of one character (itself when it has none).
char32_t lowerCodePoint(char32_t c);

// kept-for-design: the next three serve only the kept SFZ-file lookups
// (model::SfzNameFor, model::HasSfzFile); the folder list orders and
// compares names by their keys (orderKeyIgnoringCase), and the tests hold
// the keys to them.
// The whole name lower-cased (the system's `Lowercase` for file names).
std::string lowerName(std::string_view name);
// An order of names without regard to letter case: by their lower-cased
// characters, a byte outside well-formed UTF-8 after every character.
// Negative, 0 or positive like strcmp.
int compareIgnoringCase(std::string_view a, std::string_view b);
// lowerName(a) == lowerName(b): compareIgnoringCase(a, b) == 0.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// A key of `name` whose bytes, compared as unsigned bytes, order names as
// compareIgnoringCase does; equal keys exactly for names that are
// equalIgnoringCase. It is the lower-cased name in UTF-8 with each stray
// byte b written as 0xFF b (no character's encoding begins with 0xFF). A
// name's key is its stem's key followed by the lower-cased ASCII ending.
std::string orderKeyIgnoringCase(std::string_view name);
void appendOrderKeyIgnoringCase(std::string& key, std::string_view name);

// Whether `name` ends in `asciiSuffix` (ASCII such as ".exs") with its
// letters in any case. Outside ASCII only U+0130 and U+212A lower-case to
// ASCII ("i", "k"), so for endings without those letters the last bytes
// decide.
bool endsWithAsciiIgnoringCase(std::string_view name, std::string_view asciiSuffix);

}  // namespace platform
