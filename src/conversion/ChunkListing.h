#pragma once

#include "conversion/ChunkChain.h"
#include "conversion/ResultLists.h"
#include "platform/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace conversion {

// LiesEXSEin ("read the EXS in"): checks the chunk chain and builds the chunk
// listing of an instrument file's bytes: the instrument's name and counts,
// then one line per chunk, "\n" between the lines. "" when the data is no
// EXS24 instrument.
std::string LiesEXSEin(std::string_view data);

// The same listing as lines; empty when the data is no instrument.
TextLines LiesEXSEinLines(std::string_view data);

// The listing made in parts that threads can make at once. The constructor
// checks the chain (the chunks of WalkChunks(data)) and lists the header;
// list() lists chunks [begin, end) of the chain into part `part`, each part
// in the order of its ranges and the parts in the order of the chain; text()
// or lines() puts the parts together, once. `data` and `chain` must outlive
// the listing.
class ListingInParts {
public:
    ListingInParts(std::string_view data, const ChunkChain& chain, std::size_t parts, bool withStarts);
    bool isInstrument() const { return instrument_; }  // false: the listing is empty
    void list(std::size_t part, std::size_t begin, std::size_t end);
    std::string text();
    TextLines lines();

private:
    std::string take(std::vector<std::uint32_t>* starts);

    struct ListedPart {
        std::string text;
        std::vector<std::uint32_t> starts;  // where each line after a line ending begins, from the part's start
    };
    const std::vector<std::int64_t>& chain_;
    const bool withStarts_;
    bool instrument_ = false;
    platform::ByteBuffer buffer_;
    std::int64_t zones_ = 0, groups_ = 0, samples_ = 0;
    std::string head_;
    std::vector<std::uint32_t> headStarts_;
    std::vector<ListedPart> parts_;
};

// Whether data that begins with `head` (its first 100 bytes, or all of it
// when shorter) can be an instrument at all: at least 100 bytes and a
// byte-order mark, "TBOS" or "SOBT", at offset 16. LiesEXSEin gives "" for
// any data for which this is false, whatever follows the head.
bool MayBeInstrument(std::string_view head);

}  // namespace conversion
