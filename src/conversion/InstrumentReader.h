#pragma once

#include "conversion/ChunkChain.h"
#include "model/EXS24Records.h"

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
// and records.zones stays empty. Throws where ReadInstrument throws.
struct IndexedInstrument {
    model::Instrument records;
    std::vector<ZoneChunk> zones;
    bool littleEndian = true;
};
IndexedInstrument IndexInstrument(std::string_view bytes);
// The same, with the chunks of WalkChunks(bytes).
IndexedInstrument IndexInstrument(std::string_view bytes, const ChunkChain& chain);

// The zone record of the chunk at `start`, one of IndexInstrument's.
model::EXS24Zone ReadZone(std::string_view bytes, bool littleEndian, std::int64_t start);
// The same without the zone's name (left empty), which the SFZ text does not
// show.
model::EXS24Zone ReadZoneWithoutName(std::string_view bytes, bool littleEndian, std::int64_t start);

}  // namespace conversion
