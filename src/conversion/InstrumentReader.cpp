/*
 * Turns the bytes of an EXS24 instrument into model records. ReadInstrument picks the byte order
 * from the mark at offset 16, decides whether chunks name their kind in their own kind words or by
 * their place after the header, and walks the chain's chunk starts that follow the header chunk.
 * Each zone, group or sample chunk goes to readZone, readGroup or readSample, which append one
 * record to the instrument and read its fields at the offsets of ExsLayout.h. The header's counts
 * size the record vectors ahead through reserveRecords and, for untyped files, decide each chunk's
 * kind.
 */
#include "conversion/InstrumentReader.h"

#include "conversion/ExsLayout.h"
#include "platform/ByteBuffer.h"

#include <algorithm>
#include <cstdint>

namespace conversion {

using platform::ByteBuffer;

namespace {

// The zone chunk that starts at `p`, read field by field: a chunk cut short
// by the end of the data fails at its first field outside it.
void readZone(const ByteBuffer& b, std::int64_t p, model::Instrument& inst) {
    using namespace exs::zone;
    // The name is a view into the read bytes, unlike the copied names of groups and samples, so
    // the zone records must not outlive `bytes`.
    model::EXS24Zone& z = inst.zones.emplace_back();
    z.Name = b.cStringView(p + exs::kName, exs::kNameLength);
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
    // One zone with a nonzero loop tune is enough to mark the whole instrument; nothing here
    // clears the mark again.
    if (z.Looptune != 0) inst.loopTuneSeen = true;
    z.LoopIsActive = b.uint8(p + kLoopOn) != 0;
    z.StartFrame = b.int32(p + kStartFrame);
    z.EndFrame = b.int32(p + kEndFrame);
    z.LoopStart = b.int32(p + kLoopStart);
    z.LoopEnd = b.int32(p + kLoopEnd);
    z.GroupNumber = b.int32(p + kGroup);
    // The flag byte holds three independent bits: a value of 9, for instance, sets one-shot (1)
    // and velocity range (8) but not pitch off (2).
    const std::uint8_t flags = b.uint8(p + kFlags);
    z.VeloZoneEnabled = (flags & kVelocityRangeBit) != 0;
    z.OneShot = (flags & kOneShotBit) != 0;
    z.DisablePitch = (flags & kPitchOffBit) != 0;
}

void readGroup(const ByteBuffer& b, std::int64_t p, std::int64_t len, bool deleted, model::Instrument& inst) {
    using namespace exs::group;
    model::EXS24Group& g = inst.groups.emplace_back();
    // Defaults are set before any read, so a deleted chunk keeps all of them, and a short chunk
    // keeps them for the fields it lacks: attack-triggered, no switch, keys and velocities 0 to
    // 127.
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
    // A deleted group still adds a record, unlike a deleted zone, so the groups keep one record
    // per group chunk in chain order.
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
    // Chunks shorter than 169 bytes end here, because the selector byte at offset 168 needs 169
    // bytes; the release-trigger byte at 157 is only read together with it.
    if (len < kLengthWithSelector) return;
    g.TriggerByAttack = b.uint8(p + kReleaseTrigger) == 0;
    switch (b.uint8(p + kSelector)) {
    case kSelectorKeySwitch:
        // With the key-switch selector, a chunk of 170 bytes takes its note from byte 169, while
        // one of 171 bytes or more takes it from byte 159.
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
    // The key range lies in bytes 172 and 173, so only chunks of 174 bytes or more replace the 0
    // to 127 default.
    if (len >= kLengthWithKeyRange) {
        g.KeyLow = b.uint8(p + kKeyLow);
        g.KeyHigh = b.uint8(p + kKeyHigh);
    }
}

void readSample(const ByteBuffer& b, std::int64_t p, std::int64_t len, bool deleted, model::Instrument& inst) {
    using namespace exs::sample;
    model::EXS24Sample& s = inst.samples.emplace_back();
    // A deleted sample is still read in full and kept with its mark, so the samples stay one
    // record per sample chunk.
    s.Deleted = deleted;
    s.SampleName = b.cString(p + exs::kName, exs::kNameLength);
    // The alternative name replaces the short name only when the chunk is long enough to hold it
    // (661 bytes) and it is not empty.
    if (len >= kLengthWithAlternativeName) {
        const std::string_view alternative = b.cStringView(p + kAlternativeName);
        if (!alternative.empty()) s.SampleName = alternative;
    }
    // The folder's parts are separated by colons.
    s.SamplePath = b.cString(p + kPath, kPathLength);
    // A stored folder such as Samples:Piano becomes Samples/Piano.
    std::replace(s.SamplePath.begin(), s.SamplePath.end(), ':', '/');
    s.SampleLength = b.int32(p + kLength);
    s.SampleRate = b.int32(p + kRate);
    s.SampleFileSizeInbytes = b.int32(p + kFileSize);
    // The four format bytes are taken from the last to the first, so stored bytes d, c, b, a give
    // the text abcd.
    s.WAVEorAIFF = {static_cast<char>(b.uint8(p + kFormat + 3)), static_cast<char>(b.uint8(p + kFormat + 2)),
                    static_cast<char>(b.uint8(p + kFormat + 1)), static_cast<char>(b.uint8(p + kFormat))};
    s.OffsetWoDieSampleDatenLosgehen = b.int32(p + kDataOffset);
}

// Room for the records that the counts announce, as far as the data can
// hold that many chunks.
void reserveRecords(model::Instrument& inst, std::int64_t size, std::int64_t zones, std::int64_t groups,
                    std::int64_t samples) {
    // Each chunk takes at least its 84-byte header, so the data cannot hold more than size / 84
    // records: with 1000 bytes and a count of 500 zones, 11 are reserved, and a negative count
    // reserves none.
    const std::int64_t most = size / exs::kChunkHeaderSize;
    const auto room = [most](std::int64_t n) { return static_cast<std::size_t>(n < 0 ? 0 : n > most ? most : n); };
    inst.zones.reserve(room(zones));
    inst.groups.reserve(room(groups));
    inst.samples.reserve(room(samples));
}

}  // namespace

model::Instrument ReadInstrument(std::string_view bytes, const ChunkChain& chain, const std::function<void()>& pass) {
    ByteBuffer b(bytes);
    // Only the mark SOBT switches to big-endian; any other mark leaves the buffer's own order.
    if (b.range(exs::kByteOrderMark, 4) == "SOBT") b.setLittleEndian(false);
    // Chunks are told apart by their kind words when the first chunk's word
    // says so, else by their place and the header's counts.
    const std::uint32_t firstKind = b.uint32(exs::kKindWord);
    // Typed only when the first word's low 16 bits equal 257 and its kind bits, 24 to 27, are 0,
    // the header's kind.
    const bool typed =
        (firstKind & exs::kTypedMagicMask) == exs::kTypedMagic && exs::kindOfWord(firstKind) == exs::ChunkKind::Header;
    model::Instrument inst;
    // With no chunk starts nothing more is read, not even the header's counts.
    if (chain.starts.empty()) return inst;
    const std::int64_t zones = b.int32(exs::kZoneCount);
    const std::int64_t groups = b.int32(exs::kGroupCount);
    const std::int64_t samples = b.int32(exs::kSampleCount);
    reserveRecords(inst, b.size(), zones, groups, samples);

    // The header chunk's counts are read: the records follow it.
    for (std::size_t i = 1; i < chain.starts.size(); ++i) {
        // The pass runs before chunk kChunksPerPass, twice that and so on, never before the first
        // record chunk; a throw from it ends the read and no instrument is returned.
        if (pass && i % kChunksPerPass == 0) pass();
        const std::int64_t start = chain.starts[i];
        const exs::ChunkKind kind = typed ? exs::kindOfWord(b.uint32(start + exs::kKindWord))
                                          : exs::kindByPosition(static_cast<std::int64_t>(i), zones, groups, samples);
        const bool deleted = b.int32(start + exs::kFlags) == exs::kDeletedFlag;
        // Widened before the 84-byte header is added, so a data size near the int32 maximum cannot
        // overflow the length.
        const std::int64_t length = std::int64_t{b.int32(start + exs::kDataSize)} + exs::kChunkHeaderSize;
        switch (kind) {
        case exs::ChunkKind::Zone:
            if (!deleted) readZone(b, start, inst);
            break;
        case exs::ChunkKind::Group: readGroup(b, start, length, deleted, inst); break;
        case exs::ChunkKind::Sample: readSample(b, start, length, deleted, inst); break;
        case exs::ChunkKind::Header:
        case exs::ChunkKind::Other: break;
        }
    }
    return inst;
}

// Walks the chain from the same bytes, which meets the other overload's rule that the chain be
// WalkChunks(bytes), and gives no pass.
model::Instrument ReadInstrument(std::string_view bytes) { return ReadInstrument(bytes, WalkChunks(bytes)); }

}  // namespace conversion
