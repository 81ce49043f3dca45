#pragma once

#include "conversion/ChunkChain.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace conversion {

// The chunk listing of an instrument file's bytes, one row each: the
// instrument's name and counts, then one row per chunk. A line ending inside
// a name starts a new row, and white space at the very end of the listing is
// left out. No rows when the data is no EXS24 instrument: the chunk chain
// is checked first. `chain` must be WalkChunks(data). `pass`, when given, is
// called before each kChunksPerPass chunks; it may throw to end the listing.
std::vector<std::string> ListingLines(std::string_view data, const ChunkChain& chain,
                                      const std::function<void()>& pass = {});
std::vector<std::string> ListingLines(std::string_view data);  // test-seam: walks the chain itself

// LiesEXSEin ("read the EXS in"): the same listing as one text, "\n"
// between the rows; "" when the data is no EXS24 instrument.
// kept-for-design: the program shows ListingLines; tests and the fuzzers use this.
std::string LiesEXSEin(std::string_view data);

// Whether data that begins with `head` (its first 100 bytes, or all of it
// when shorter) can be an instrument at all: at least 100 bytes and a
// byte-order mark, "TBOS" or "SOBT", at offset 16. The listing is empty for
// any data for which this is false, whatever follows the head.
bool MayBeInstrument(std::string_view head);

}  // namespace conversion
