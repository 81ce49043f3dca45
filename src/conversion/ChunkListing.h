#pragma once

#include "conversion/ChunkChain.h"

#include <string>
#include <string_view>
#include <vector>

namespace conversion {

// LiesEXSEin ("read the EXS in"): checks the chunk chain and builds the chunk
// listing of an instrument file's bytes: the instrument's name and counts,
// then one line per chunk, "\n" between the lines. "" when the data is no
// EXS24 instrument. `chain` must be WalkChunks(data).
std::string LiesEXSEin(std::string_view data, const ChunkChain& chain);
std::string LiesEXSEin(std::string_view data);

// The rows of a listing: its text split at each line ending; none for "".
std::vector<std::string> ListingLines(std::string_view listing);

// Whether data that begins with `head` (its first 100 bytes, or all of it
// when shorter) can be an instrument at all: at least 100 bytes and a
// byte-order mark, "TBOS" or "SOBT", at offset 16. LiesEXSEin gives "" for
// any data for which this is false, whatever follows the head.
bool MayBeInstrument(std::string_view head);

}  // namespace conversion
