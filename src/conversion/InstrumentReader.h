#pragma once

#include "conversion/ChunkChain.h"
#include "conversion/ExsLayout.h"
#include "model/EXS24Records.h"
#include "platform/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace conversion {

// Walks the chunk chain of an instrument file and reads its zones, groups
// and samples. Throws platform::ReadOutsideData when a read does not lie
// inside the data; stops quietly at a negative chunk size or at fewer than
// 16 bytes left. The zones' names are views into `bytes`, which must
// outlive the records.
model::Instrument ReadInstrument(std::string_view bytes);

// A zone chunk that is not deleted: where it starts, its group and sample.
struct ZoneChunk {
    std::int64_t start;
    std::int32_t group;
    std::int32_t sample;
};

// What ReadInstrument gives, with the zones left in the bytes: `zones` has
// one entry per zone record ReadInstrument would make, in the same order,
// and records.zones stays empty.
struct IndexedInstrument {
    model::Instrument records;
    std::vector<ZoneChunk> zones;
    bool littleEndian = true;
};

// Reads the records of a chain chunk by chunk, so a caller can do more with
// each chunk in the same pass. The constructor reads the byte order, the
// way chunks are told apart and the header's counts; read() reads chunk
// number `ordinal` of the chain (the chunks of WalkChunks(bytes)), the
// chunks in chain order. Both throw platform::ReadOutsideData where a read
// does not lie inside the data. `bytes` and `chain` must outlive the reader.
class RecordReader {
public:
    RecordReader(std::string_view bytes, const ChunkChain& chain);
    void read(std::size_t ordinal);
    IndexedInstrument finish() && { return std::move(indexed_); }

private:
    const ChunkChain& chain_;
    platform::ByteBuffer buffer_;
    bool typed_ = false;  // chunks are told apart by their kind words, else by their place and the counts
    std::int64_t zones_ = 0, groups_ = 0, samples_ = 0;
    IndexedInstrument indexed_;
};

// The records of the whole chain, the zones left in the bytes. Throws where
// ReadInstrument throws.
IndexedInstrument IndexInstrument(std::string_view bytes);

// The zone record of the chunk at `start`, one of IndexInstrument's.
model::EXS24Zone ReadZone(std::string_view bytes, bool littleEndian, std::int64_t start);
// The same without the zone's name (left empty), which the SFZ text does not
// show.
model::EXS24Zone ReadZoneWithoutName(std::string_view bytes, bool littleEndian, std::int64_t start);

}  // namespace conversion
