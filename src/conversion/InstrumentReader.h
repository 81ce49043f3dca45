#pragma once

#include "conversion/ChunkChain.h"
#include "conversion/ExsLayout.h"
#include "model/EXS24Records.h"
#include "platform/ByteBuffer.h"
#include "platform/Memory.h"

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
// and records.zones stays empty. Throws where ReadInstrument throws.
struct IndexedInstrument {
    model::Instrument records;
    std::vector<ZoneChunk> zones;
    // Instead of `zones`, where they were left in the parts that read them:
    // the same entries, part after part.
    std::vector<std::vector<ZoneChunk>> zoneParts;
    // With zoneParts, where the header's group and sample counts are small
    // enough (else empty): per part, how many of its zones name a group in
    // [-1, groups) and a sample in [0, samples) of those counts, per group
    // slot (group + 1: slot 0 for no group, then groups + 1 slots)...
    std::vector<std::vector<std::uint32_t>> slotCounts;
    // ...and per sample.
    std::vector<std::vector<std::uint32_t>> sampleCounts;
    // With the counts, where every part was ordered (IndexInParts::orderPart;
    // else empty): per part, its counted zones by group slot, in file order
    // within a slot; slot after slot as slotCounts counts them.
    using SlotOrderedZones = std::vector<ZoneChunk, platform::Unfilled<ZoneChunk>>;
    std::vector<SlotOrderedZones> slotOrdered;
    std::int64_t countedGroups = 0, countedSamples = 0;  // the header's counts that the counts go by
    bool littleEndian = true;
};
IndexedInstrument IndexInstrument(std::string_view bytes);

// IndexInstrument in parts that threads can read at once. The constructor
// reads the header (and throws where IndexInstrument throws there); read()
// reads chunks [begin, end) of the chain (the chunks of WalkChunks(bytes))
// into part `part`, each part in the order of its ranges and the parts in
// the order of the chain; finish() reads the chunks that may fail, in the
// chain's order, and gives what IndexInstrument gives, once (unless
// `joinZones` is false: then the zones are left in `zoneParts`). `bytes` and
// `chain` must outlive it.
class IndexInParts {
public:
    IndexInParts(std::string_view bytes, const ChunkChain& chain, std::size_t parts);
    void read(std::size_t part, std::size_t begin, std::size_t end);
    // Once every range of part `part` is read, orders its counted zones by
    // group slot while they are at hand (see slotOrdered); does nothing
    // where the zones are not counted.
    void orderPart(std::size_t part);
    IndexedInstrument finish(bool joinZones = true);

private:
    exs::ChunkKind kindOf(std::size_t ordinal) const;

    struct Part {
        std::vector<ZoneChunk> zones;                   // zones whose fields lie inside the data
        std::vector<std::size_t> later;                 // chain numbers of the chunks finish() reads
        std::vector<std::uint32_t> perSlot, perSample;  // with counted_: the zones counted, see slotCounts
        IndexedInstrument::SlotOrderedZones slotOrdered;
        bool ordered = false;
        bool loopTune = false;
    };
    const ChunkChain& chain_;
    platform::ByteBuffer buffer_;
    bool typed_ = false;
    bool counted_ = false;  // whether the parts count their zones per group slot and sample
    std::int64_t zones_ = 0, groups_ = 0, samples_ = 0;
    IndexedInstrument indexed_;
    std::vector<Part> parts_;
};

// The zone record of the chunk at `start`, one of IndexInstrument's.
model::EXS24Zone ReadZone(std::string_view bytes, bool littleEndian, std::int64_t start);
// The same without the zone's name (left empty), which the SFZ text does not
// show.
model::EXS24Zone ReadZoneWithoutName(std::string_view bytes, bool littleEndian, std::int64_t start);

}  // namespace conversion
