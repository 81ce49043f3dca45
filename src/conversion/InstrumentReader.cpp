#include "conversion/InstrumentReader.h"

#include "conversion/ChunkChain.h"
#include "conversion/ExsLayout.h"
#include "platform/ByteBuffer.h"
#include "platform/Memory.h"
#include "platform/Parts.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace conversion {

using platform::ByteBuffer;

namespace {

// The kSpan bytes of a zone chunk's fields, known to lie inside the data
// (zoneFields checks that once): each field is read without a check of its
// own.
class ZoneFields {
public:
    ZoneFields(const unsigned char* fields, bool littleEndian) : p_(fields), little_(littleEndian) {}
    std::uint8_t uint8(std::int64_t offset) const { return p_[offset]; }
    std::int8_t int8(std::int64_t offset) const { return static_cast<std::int8_t>(p_[offset]); }
    std::int32_t int32(std::int64_t offset) const {
        const unsigned char* q = p_ + offset;
        const std::uint32_t v = little_ ? std::uint32_t(q[0]) | (std::uint32_t(q[1]) << 8) |
                                              (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[3]) << 24)
                                        : std::uint32_t(q[3]) | (std::uint32_t(q[2]) << 8) |
                                              (std::uint32_t(q[1]) << 16) | (std::uint32_t(q[0]) << 24);
        return static_cast<std::int32_t>(v);
    }
    std::string_view cStringView(std::int64_t offset, std::int64_t maxLength) const {
        const auto* text = reinterpret_cast<const char*>(p_ + offset);
        return {text, ::strnlen(text, static_cast<std::size_t>(maxLength))};
    }

private:
    const unsigned char* p_;
    bool little_;
};

static_assert(exs::kName + exs::kNameLength <= exs::zone::kSpan, "the zone's name lies among its fields");

// The fields of a zone chunk that starts at `p` of `b` (a ByteBuffer, whose
// reads are checked, or ZoneFields).
template <class Bytes>
inline void readZoneFields(const Bytes& b, std::int64_t p, model::EXS24Zone& z, bool& loopTuneSeen,
                           bool withName = true) {
    using namespace exs::zone;
    if (withName) z.Name = b.cStringView(p + exs::kName, exs::kNameLength);
    z.RootKey = b.uint8(p + kRootKey);
    z.DeactivateWithB0 = false;
    z.KeyZoneLow = b.uint8(p + kKeyLow);
    z.KeyZoneHi = b.uint8(p + kKeyHigh);
    z.VeloZoneLow = b.uint8(p + kVelocityLow);
    z.VeloZoneHi = b.uint8(p + kVelocityHigh);
    z.SampleNumber = b.int32(p + kSample);
    z.Panning = b.int8(p + kPan);
    z.TuneSemitone = b.int8(p + kCoarseTune);
    z.TuneCent = b.int8(p + kFineTune);
    z.Looptune = b.int8(p + kLoopTune);
    z.VolumeOffset = b.int8(p + kVolume);
    if (z.Looptune != 0) loopTuneSeen = true;
    z.LoopIsActive = b.uint8(p + kLoopOn) != 0;
    z.StartFrame = b.int32(p + kStartFrame);
    z.EndFrame = b.int32(p + kEndFrame);
    z.LoopStart = b.int32(p + kLoopStart);
    z.LoopEnd = b.int32(p + kLoopEnd);
    z.GroupNumber = b.int32(p + kGroup);
    const std::uint8_t flags = b.uint8(p + kFlags);
    z.VeloZoneEnabled = (flags & kVelocityRangeBit) != 0;
    z.OneShot = (flags & kOneShotBit) != 0;
    z.DisablePitch = (flags & kPitchOffBit) != 0;
}

// Whether all the fields of a zone chunk that starts at `p` lie inside the
// data.
bool zoneInside(const ByteBuffer& b, std::int64_t p) { return p >= 0 && p <= b.size() - exs::zone::kSpan; }

// The bytes of a zone chunk's fields; throws where they do not all lie
// inside the data.
ZoneFields zoneFields(const ByteBuffer& b, std::int64_t p) {
    return {reinterpret_cast<const unsigned char*>(b.range(p, exs::zone::kSpan).data()), b.littleEndian()};
}

// A zone chunk whose fields do not all lie inside the data is read field by
// field, so the read fails at the same field as a read of the whole record.
void readZoneOutside(const ByteBuffer& b, std::int64_t p, IndexedInstrument& indexed) {
    model::EXS24Zone z;
    readZoneFields(b, p, z, indexed.records.loopTuneSeen);
}

void readGroup(const ByteBuffer& b, std::int64_t p, std::int64_t len, bool deleted, model::Instrument& inst) {
    using namespace exs::group;
    model::EXS24Group& g = inst.groups.emplace_back();
    g.TriggerByAttack = true;
    g.KeySwitch = false;
    g.ControllerSwitch = false;
    g.KeySwitchNoteNr = 0;
    g.ControllerSwitchCtrlNr = 0;
    g.ControllerSwitchStartNr = 0;
    g.ControllerSwitchEndNr = 0;
    g.KeyLow = 0;
    g.KeyHigh = 127;
    g.VeloLow = 0;
    g.VeloHigh = 127;
    g.Polyphony = 0;
    if (deleted) {
        g.Name = "(deleted)";
        return;
    }
    g.Name = b.cString(p + exs::kName, exs::kNameLength);
    g.Volume = b.int8(p + kVolume);
    g.Panning = b.int8(p + kPan);
    g.Polyphony = b.uint8(p + kPolyphony);
    g.VeloLow = b.uint8(p + kVelocityLow);
    g.VeloHigh = b.uint8(p + kVelocityHigh);
    if (len < kLengthWithSelector) return;
    g.TriggerByAttack = b.uint8(p + kReleaseTrigger) == 0;
    switch (b.uint8(p + kSelector)) {
    case kSelectorKeySwitch:
        g.KeySwitch = true;
        // Short chunks keep the key-switch note where the controller number
        // of the selector lies.
        g.KeySwitchNoteNr =
            len >= kLengthWithKeySwitchNote ? b.uint8(p + kKeySwitchNote) : b.uint8(p + kSelectorNumber);
        break;
    case kSelectorController:
        g.ControllerSwitch = true;
        g.ControllerSwitchCtrlNr = b.uint8(p + kSelectorNumber);
        g.ControllerSwitchStartNr = b.uint8(p + kSelectorStart);
        g.ControllerSwitchEndNr = b.uint8(p + kSelectorEnd);
        break;
    default: break;
    }
    if (len >= kLengthWithKeyRange) {
        g.KeyLow = b.uint8(p + kKeyLow);
        g.KeyHigh = b.uint8(p + kKeyHigh);
    }
}

void readSample(const ByteBuffer& b, std::int64_t p, std::int64_t len, bool deleted, model::Instrument& inst) {
    using namespace exs::sample;
    model::EXS24Sample& s = inst.samples.emplace_back();
    s.Deleted = deleted;
    s.SampleName = b.cString(p + exs::kName, exs::kNameLength);
    if (len >= kLengthWithAlternativeName) {
        const std::string_view alternative = b.cStringView(p + kAlternativeName);
        if (!alternative.empty()) s.SampleName = alternative;
    }
    // The folder's parts are separated by colons.
    s.SamplePath = b.cString(p + kPath, kPathLength);
    std::replace(s.SamplePath.begin(), s.SamplePath.end(), ':', '/');
    s.SampleLength = b.int32(p + kLength);
    s.SampleRate = b.int32(p + kRate);
    s.SampleFileSizeInbytes = b.int32(p + kFileSize);
    s.WAVEorAIFF = {static_cast<char>(b.uint8(p + kFormat + 3)), static_cast<char>(b.uint8(p + kFormat + 2)),
                    static_cast<char>(b.uint8(p + kFormat + 1)), static_cast<char>(b.uint8(p + kFormat))};
    s.OffsetWoDieSampleDatenLosgehen = b.int32(p + kDataOffset);
}

// Room for the groups and samples that the counts announce, as far as the
// data can hold that many chunks. (The zones are made at their count when
// joined.)
void reserveRecords(IndexedInstrument& indexed, std::int64_t size, std::int64_t groups, std::int64_t samples) {
    const std::int64_t most = size / exs::kChunkHeaderSize;
    const auto room = [most](std::int64_t n) { return static_cast<std::size_t>(n < 0 ? 0 : n > most ? most : n); };
    indexed.records.groups.reserve(room(groups));
    indexed.records.samples.reserve(room(samples));
}

// Zones are counted per group and sample as they are read where the header
// announces at most this many of each.
constexpr std::int64_t kMostCounted = 65536;

// Whether a zone names a group and a sample of the counts: a group slot
// (group + 1) below `slots` and a sample below `samples`. Unsigned, a group
// below -1 is a slot past the last one, and a sample below 0 a number past
// the last one.
bool isCounted(const ZoneChunk& z, std::uint64_t slots, std::uint64_t samples) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(z.group) + 1) < slots &&
           static_cast<std::uint64_t>(static_cast<std::int64_t>(z.sample)) < samples;
}

}  // namespace

IndexInParts::IndexInParts(std::string_view bytes, const ChunkChain& chain, std::size_t parts)
    : chain_(chain), parts_(std::max<std::size_t>(1, parts)) {
    ByteBuffer& b = buffer_;
    b = ByteBuffer(bytes);
    const auto mark = b.range(exs::kByteOrderMark, 4);
    if (mark == "SOBT") b.setLittleEndian(false);
    indexed_.littleEndian = b.littleEndian();

    const std::uint32_t firstKind = b.uint32(exs::kKindWord);
    typed_ =
        (firstKind & exs::kTypedMagicMask) == exs::kTypedMagic && exs::kindOfWord(firstKind) == exs::ChunkKind::Header;
    if (!chain.starts.empty()) {
        zones_ = b.int32(exs::kZoneCount);
        groups_ = b.int32(exs::kGroupCount);
        samples_ = b.int32(exs::kSampleCount);
        reserveRecords(indexed_, b.size(), groups_, samples_);
        counted_ = groups_ >= 0 && groups_ <= kMostCounted && samples_ >= 0 && samples_ <= kMostCounted;
    }
}

exs::ChunkKind IndexInParts::kindOf(std::size_t ordinal) const {
    const std::int64_t start = chain_.starts[ordinal];
    if (start == 0) return exs::ChunkKind::Header;
    return typed_ ? exs::kindOfWord(buffer_.uint32(start + exs::kKindWord))
                  : exs::kindByPosition(static_cast<std::int64_t>(ordinal), zones_, groups_, samples_);
}

// Each part keeps its zones whose fields lie inside the data, and the
// chunks that are read one by one in finish(): groups, samples and zones cut
// short.
void IndexInParts::read(std::size_t part, std::size_t begin, std::size_t end) {
    const ByteBuffer& b = buffer_;
    Part& out = parts_[part];
    if (out.zones.capacity() == 0) {
        out.zones.reserve(chain_.starts.size() / parts_.size() + 1);
        platform::PreferHugePages(out.zones.data(), out.zones.capacity() * sizeof(ZoneChunk));
        if (counted_) {
            out.perSlot.assign(static_cast<std::size_t>(groups_) + 1, 0);
            out.perSample.assign(static_cast<std::size_t>(samples_), 0);
        }
    }
    const auto slots = static_cast<std::uint64_t>(out.perSlot.size());
    const auto samples = static_cast<std::uint64_t>(out.perSample.size());
    for (std::size_t ordinal = begin; ordinal < end; ++ordinal) {
        const std::int64_t start = chain_.starts[ordinal];
        switch (kindOf(ordinal)) {
        case exs::ChunkKind::Zone: {
            if (b.int32(start + exs::kFlags) == exs::kDeletedFlag) break;
            if (!zoneInside(b, start)) {
                out.later.push_back(ordinal);
                break;
            }
            const ZoneFields fields = zoneFields(b, start);
            out.loopTune = out.loopTune || fields.int8(exs::zone::kLoopTune) != 0;
            const ZoneChunk zone{start, fields.int32(exs::zone::kGroup), fields.int32(exs::zone::kSample)};
            out.zones.push_back(zone);
            if (isCounted(zone, slots, samples)) {
                ++out.perSlot[static_cast<std::size_t>(zone.group + 1)];
                ++out.perSample[static_cast<std::size_t>(zone.sample)];
            }
            break;
        }
        case exs::ChunkKind::Group:
        case exs::ChunkKind::Sample: out.later.push_back(ordinal); break;
        case exs::ChunkKind::Header:
        case exs::ChunkKind::Other: break;
        }
    }
}

void IndexInParts::orderPart(std::size_t part) {
    if (!counted_) return;
    Part& p = parts_[part];
    // A stable counting sort: where each slot's zones begin, then each
    // counted zone to the next place of its slot.
    const std::size_t slots = p.perSlot.size();
    const auto samples = static_cast<std::uint64_t>(p.perSample.size());
    std::vector<std::uint32_t> next(slots);
    std::uint32_t at = 0;
    for (std::size_t slot = 0; slot < slots; ++slot) {
        next[slot] = at;
        at += p.perSlot[slot];
    }
    p.slotOrdered.resize(at);
    for (const ZoneChunk& z : p.zones)
        if (isCounted(z, slots, samples)) p.slotOrdered[next[static_cast<std::size_t>(z.group + 1)]++] = z;
    p.ordered = true;
}

IndexedInstrument IndexInParts::finish(bool joinZones) {
    const ByteBuffer& b = buffer_;
    const auto& starts = chain_.starts;
    model::Instrument& inst = indexed_.records;
    // What is read one by one may fail: the first chunk of the chain that
    // does fails the read, as a walk that read every chunk in turn would.
    for (const Part& part : parts_) {
        for (const std::size_t ordinal : part.later) {
            const std::int64_t start = starts[ordinal];
            const std::int64_t length = (ordinal + 1 < starts.size() ? starts[ordinal + 1] : chain_.end) - start;
            const bool deleted = b.int32(start + exs::kFlags) == exs::kDeletedFlag;
            switch (kindOf(ordinal)) {
            case exs::ChunkKind::Zone: readZoneOutside(b, start, indexed_); break;
            case exs::ChunkKind::Group: readGroup(b, start, length, deleted, inst); break;
            case exs::ChunkKind::Sample: readSample(b, start, length, deleted, inst); break;
            case exs::ChunkKind::Header:
            case exs::ChunkKind::Other: break;
            }
        }
        if (part.loopTune) inst.loopTuneSeen = true;
    }

    if (!joinZones) {
        // Asked before the zones move on: a part without zones needs no order.
        const bool ordered = std::all_of(parts_.begin(), parts_.end(),
                                         [](const Part& part) { return part.ordered || part.zones.empty(); });
        indexed_.zoneParts.reserve(parts_.size());
        for (Part& part : parts_) indexed_.zoneParts.push_back(std::move(part.zones));
        if (counted_) {
            indexed_.countedGroups = groups_;
            indexed_.countedSamples = samples_;
            for (Part& part : parts_) {
                // A part that read no zone made no counts.
                part.perSlot.resize(static_cast<std::size_t>(groups_) + 1, 0);
                part.perSample.resize(static_cast<std::size_t>(samples_), 0);
                indexed_.slotCounts.push_back(std::move(part.perSlot));
                indexed_.sampleCounts.push_back(std::move(part.perSample));
                if (ordered) indexed_.slotOrdered.push_back(std::move(part.slotOrdered));
            }
        }
        return std::move(indexed_);
    }
    // The zones of all parts, in order, each part copied by a thread.
    const std::size_t parts = parts_.size();
    std::vector<std::size_t> firstOf(parts + 1, 0);
    for (std::size_t part = 0; part < parts; ++part) firstOf[part + 1] = firstOf[part] + parts_[part].zones.size();
    indexed_.zones.resize(firstOf[parts]);
    platform::PreferHugePages(indexed_.zones.data(), indexed_.zones.size() * sizeof(ZoneChunk));
    platform::RunInParts(parts, [&](std::size_t part) {
        std::copy(parts_[part].zones.begin(), parts_[part].zones.end(), indexed_.zones.begin() + firstOf[part]);
        std::vector<ZoneChunk>().swap(parts_[part].zones);
    });
    return std::move(indexed_);
}

IndexedInstrument IndexInstrument(std::string_view bytes) {
    const ChunkChain chain = WalkChunks(bytes);
    const std::size_t parts = platform::PartsFor(chain.starts.size(), kChunksPerPart);
    IndexInParts index(bytes, chain, parts);
    platform::RunInParts(parts, [&](std::size_t part) {
        const auto [begin, end] = platform::RangeOfPart(part, parts, chain.starts.size());
        index.read(part, begin, end);
    });
    return index.finish();
}

model::Instrument ReadInstrument(std::string_view bytes) {
    IndexedInstrument indexed = IndexInstrument(bytes);
    model::Instrument& inst = indexed.records;
    inst.zones.reserve(indexed.zones.size());
    for (const ZoneChunk& z : indexed.zones) inst.zones.push_back(ReadZone(bytes, indexed.littleEndian, z.start));
    return std::move(inst);
}

model::EXS24Zone ReadZoneWithoutName(std::string_view bytes, bool littleEndian, std::int64_t start) {
    ByteBuffer b(bytes);
    b.setLittleEndian(littleEndian);
    model::EXS24Zone z;
    bool loopTuneSeen = false;
    readZoneFields(zoneFields(b, start), 0, z, loopTuneSeen, false);
    return z;
}

model::EXS24Zone ReadZone(std::string_view bytes, bool littleEndian, std::int64_t start) {
    ByteBuffer b(bytes);
    b.setLittleEndian(littleEndian);
    model::EXS24Zone z;
    bool loopTuneSeen = false;
    readZoneFields(zoneFields(b, start), 0, z, loopTuneSeen);
    return z;
}

}  // namespace conversion
