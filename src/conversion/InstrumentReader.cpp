#include "conversion/InstrumentReader.h"

#include <algorithm>
#include <cstring>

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
// data can hold that many chunks.
void reserveRecords(IndexedInstrument& indexed, std::int64_t size, std::int64_t zones, std::int64_t groups,
                    std::int64_t samples) {
    const std::int64_t most = size / exs::kChunkHeaderSize;
    const auto room = [most](std::int64_t n) { return static_cast<std::size_t>(n < 0 ? 0 : n > most ? most : n); };
    indexed.zones.reserve(room(zones));
    indexed.records.groups.reserve(room(groups));
    indexed.records.samples.reserve(room(samples));
}

}  // namespace

RecordReader::RecordReader(std::string_view bytes, const ChunkChain& chain) : chain_(chain), buffer_(bytes) {
    ByteBuffer& b = buffer_;
    if (b.range(exs::kByteOrderMark, 4) == "SOBT") b.setLittleEndian(false);
    indexed_.littleEndian = b.littleEndian();
    const std::uint32_t firstKind = b.uint32(exs::kKindWord);
    typed_ =
        (firstKind & exs::kTypedMagicMask) == exs::kTypedMagic && exs::kindOfWord(firstKind) == exs::ChunkKind::Header;
    if (chain.starts.empty()) return;
    zones_ = b.int32(exs::kZoneCount);
    groups_ = b.int32(exs::kGroupCount);
    samples_ = b.int32(exs::kSampleCount);
    reserveRecords(indexed_, b.size(), zones_, groups_, samples_);
}

void RecordReader::read(std::size_t ordinal) {
    const std::int64_t start = chain_.starts[ordinal];
    const ByteBuffer& b = buffer_;
    model::Instrument& inst = indexed_.records;
    if (start == 0) return;  // the header chunk: its counts are read
    const exs::ChunkKind kind =
        typed_ ? exs::kindOfWord(b.uint32(start + exs::kKindWord))
               : exs::kindByPosition(static_cast<std::int64_t>(ordinal), zones_, groups_, samples_);
    const bool deleted = b.int32(start + exs::kFlags) == exs::kDeletedFlag;
    const std::int64_t length = std::int64_t{b.int32(start + exs::kDataSize)} + exs::kChunkHeaderSize;
    switch (kind) {
    case exs::ChunkKind::Zone: {
        if (deleted) break;
        if (!zoneInside(b, start)) {
            readZoneOutside(b, start, indexed_);
            break;
        }
        const ZoneFields fields = zoneFields(b, start);
        if (fields.int8(exs::zone::kLoopTune) != 0) inst.loopTuneSeen = true;
        indexed_.zones.push_back({start, fields.int32(exs::zone::kGroup), fields.int32(exs::zone::kSample)});
        break;
    }
    case exs::ChunkKind::Group: readGroup(b, start, length, deleted, inst); break;
    case exs::ChunkKind::Sample: readSample(b, start, length, deleted, inst); break;
    case exs::ChunkKind::Header:
    case exs::ChunkKind::Other: break;
    }
}

IndexedInstrument IndexInstrument(std::string_view bytes) {
    const ChunkChain chain = WalkChunks(bytes);
    RecordReader reader(bytes, chain);
    for (std::size_t i = 0; i < chain.starts.size(); ++i) reader.read(i);
    return std::move(reader).finish();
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
