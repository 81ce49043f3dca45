#include "conversion/InstrumentReader.h"

#include "conversion/ExsLayout.h"
#include "platform/ByteBuffer.h"
#include "platform/Text.h"

namespace conversion {

using platform::ByteBuffer;

namespace {

// The sample folder runs from offset 164 to the alternative name at 420.
constexpr std::int64_t kSamplePath = 164;
constexpr std::int64_t kSamplePathLength = 420 - 164;
constexpr std::int64_t kSampleAltName = 420;

void readZone(const ByteBuffer& b, std::int64_t p, bool deleted, model::Instrument& inst) {
    if (deleted) return;
    model::EXS24Zone& z = inst.zones.emplace_back();
    z.Name = b.cString(p + exs::kName, exs::kNameLength);
    z.RootKey = b.uint8(p + 85);
    z.DeactivateWithB0 = false;
    z.KeyZoneLow = b.uint8(p + 90);
    z.KeyZoneHi = b.uint8(p + 91);
    z.VeloZoneLow = b.uint8(p + 93);
    z.VeloZoneHi = b.uint8(p + 94);
    z.SampleNumber = b.int32(p + 176);
    z.Panning = b.int8(p + 87);
    z.TuneSemitone = b.int8(p + 164);
    z.TuneCent = b.int8(p + 86);
    z.Looptune = b.int8(p + 116);
    z.VolumeOffset = b.int8(p + 88);
    if (z.Looptune != 0) inst.loopTuneSeen = true;
    z.LoopIsActive = b.uint8(p + 117) != 0;
    z.StartFrame = b.int32(p + 96);
    z.EndFrame = b.int32(p + 100);
    z.LoopStart = b.int32(p + 104);
    z.LoopEnd = b.int32(p + 108);
    z.GroupNumber = b.int32(p + 172);
    const std::uint8_t flags = b.uint8(p + 84);
    z.VeloZoneEnabled = (flags & 8) == 8;
    z.OneShot = (flags & 1) == 1;
    z.DisablePitch = (flags & 2) == 2;
}

void readGroup(const ByteBuffer& b, std::int64_t p, std::int64_t len, bool deleted,
               model::Instrument& inst) {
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
    g.Volume = b.int8(p + 84);
    g.Panning = b.int8(p + 85);
    g.Polyphony = b.uint8(p + 86);
    g.VeloLow = b.uint8(p + 89);
    g.VeloHigh = b.uint8(p + 90);
    if (len < 169) return;
    g.TriggerByAttack = b.uint8(p + 157) == 0;
    switch (b.uint8(p + 168)) {
    case 1:
        g.KeySwitch = true;
        // Short chunks keep the key-switch note where the controller number
        // of selector 3 lies.
        g.KeySwitchNoteNr = len >= 171 ? b.uint8(p + 159) : b.uint8(p + 169);
        break;
    case 3:
        g.ControllerSwitch = true;
        g.ControllerSwitchCtrlNr = b.uint8(p + 169);
        g.ControllerSwitchStartNr = b.uint8(p + 170);
        g.ControllerSwitchEndNr = b.uint8(p + 171);
        break;
    default:
        break;
    }
    if (len >= 174) {
        g.KeyLow = b.uint8(p + 172);
        g.KeyHigh = b.uint8(p + 173);
    }
}

void readSample(const ByteBuffer& b, std::int64_t p, std::int64_t len, bool deleted,
                model::Instrument& inst) {
    model::EXS24Sample& s = inst.samples.emplace_back();
    s.Deleted = deleted;
    s.SampleName = b.cString(p + exs::kName, exs::kNameLength);
    if (len >= 661) {
        std::string alternative = b.cString(p + kSampleAltName);
        if (!alternative.empty()) s.SampleName = std::move(alternative);
    }
    s.SamplePath = platform::replaceAll(b.cString(p + kSamplePath, kSamplePathLength), ":", "/");
    s.SampleLength = b.int32(p + 88);
    s.SampleRate = b.int32(p + 92);
    s.SampleFileSizeInbytes = b.int32(p + 116);
    s.WAVEorAIFF = {static_cast<char>(b.uint8(p + 115)), static_cast<char>(b.uint8(p + 114)),
                    static_cast<char>(b.uint8(p + 113)), static_cast<char>(b.uint8(p + 112))};
    s.OffsetWoDieSampleDatenLosgehen = b.int32(p + 84);
}

// Room for the records that the counts announce, as far as the data can
// hold that many chunks.
void reserveRecords(model::Instrument& inst, std::int64_t size, std::int64_t zones, std::int64_t groups,
                    std::int64_t samples) {
    const std::int64_t most = size / exs::kChunkHeaderSize;
    const auto room = [most](std::int64_t n) { return static_cast<std::size_t>(n < 0 ? 0 : n > most ? most : n); };
    inst.zones.reserve(room(zones));
    inst.groups.reserve(room(groups));
    inst.samples.reserve(room(samples));
}

}  // namespace

model::Instrument ReadInstrument(std::string_view bytes) {
    ByteBuffer b(bytes);
    model::Instrument inst;

    const auto mark = b.range(exs::kByteOrderMark, 4);
    if (mark == "SOBT") b.setLittleEndian(false);

    const std::uint32_t firstKind = b.uint32(exs::kKindWord);
    const bool typed = (firstKind & 0xFFFF) == 257 && ((firstKind >> 24) & 0xF) == 0;

    std::int64_t zones = 0, groups = 0, samples = 0;
    std::int64_t start = 0;
    for (std::int64_t ordinal = 0;; ++ordinal) {
        if (start + 16 > b.size()) break;
        const std::int64_t length = std::int64_t{b.int32(start + exs::kDataSize)} + exs::kChunkHeaderSize;
        if (length < exs::kChunkHeaderSize) break;
        const bool deleted = b.int32(start + exs::kFlags) == exs::kDeletedFlag;

        int kind;  // 0 header, 1 zone, 2 group, 3 sample, other: skipped
        if (start == 0)
            kind = 0;
        else if (typed)
            kind = static_cast<int>((b.uint32(start + exs::kKindWord) >> 24) & 0xF);
        else if (ordinal <= zones)
            kind = 1;
        else if (ordinal <= zones + groups)
            kind = 2;
        else if (ordinal <= zones + groups + samples)
            kind = 3;
        else
            kind = 4;

        switch (kind) {
        case 0:
            if (start == 0) {
                zones = b.int32(exs::kZoneCount);
                groups = b.int32(exs::kGroupCount);
                samples = b.int32(exs::kSampleCount);
                reserveRecords(inst, b.size(), zones, groups, samples);
            }
            break;
        case 1: readZone(b, start, deleted, inst); break;
        case 2: readGroup(b, start, length, deleted, inst); break;
        case 3: readSample(b, start, length, deleted, inst); break;
        default: break;
        }
        start += length;
    }
    return inst;
}

}  // namespace conversion
