#pragma once

#include "conversion/ChunkChain.h"
#include "conversion/ResultLists.h"
#include "platform/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace conversion {

// LiesEXSEin ("read the EXS in"): checks the chunk chain and builds the chunk
// listing of an instrument file's bytes: the instrument's name and counts,
// then one line per chunk, "\n" between the lines. "" when the data is no
// EXS24 instrument.
std::string LiesEXSEin(std::string_view data);

// The same listing as lines; empty when the data is no instrument.
TextLines LiesEXSEinLines(std::string_view data);

// The listing made chunk by chunk, so a caller can read each chunk's record
// in the same pass. The constructor checks the chain (the chunks of
// WalkChunks(data)) and lists the header chunk; add() lists the chunks of
// the chain after it, in order. `data` and `chain` must outlive the listing.
class ChunkListing {
public:
    ChunkListing(std::string_view data, const ChunkChain& chain);
    bool isInstrument() const { return instrument_; }  // false: the listing is empty
    // Lists chunk number `ordinal` of the chain (1 or more).
    void add(std::size_t ordinal);
    std::string text() &&;  // the whole listing, trimmed at its end
    TextLines lines() &&;

private:
    const ChunkChain& chain_;
    bool instrument_ = false;
    platform::ByteBuffer buffer_;
    std::int64_t zones_ = 0, groups_ = 0, samples_ = 0;
    std::string text_;
};

// Whether data that begins with `head` (its first 100 bytes, or all of it
// when shorter) can be an instrument at all: at least 100 bytes and a
// byte-order mark, "TBOS" or "SOBT", at offset 16. LiesEXSEin gives "" for
// any data for which this is false, whatever follows the head.
bool MayBeInstrument(std::string_view head);

}  // namespace conversion
