#pragma once
// The byte layout of the EXS24 container as the listing and the reader use
// it: every offset is counted from the start of its chunk (the header
// chunk's counts from the start of the file, where that chunk begins).

#include <cstdint>

namespace conversion::exs {

// Container.
inline constexpr std::int64_t kMinimumFileSize = 100;  // shorter data is no instrument
inline constexpr std::int64_t kChunkHeaderSize = 84;   // a chunk's length = this + its data size
inline constexpr std::int64_t kKindWord = 0;
inline constexpr std::int64_t kDataSize = 4;
inline constexpr std::int64_t kFlags = 12;
inline constexpr std::int64_t kByteOrderMark = 16;  // "TBOS" little-endian, "SOBT" big-endian
inline constexpr std::int64_t kName = 20;
inline constexpr std::int64_t kNameLength = 64;
inline constexpr std::int64_t kSmallestChainStep = 16;  // the chunk walk needs this much left
inline constexpr std::int32_t kDeletedFlag = 11;        // value of the flags word of a deleted chunk

// The kind word of a typed container: its low 16 bits are kTypedMagic in the
// first chunk, and bits 24 to 27 of every chunk's word give its kind.
inline constexpr std::uint32_t kTypedMagicMask = 0xFFFF;
inline constexpr std::uint32_t kTypedMagic = 257;
inline constexpr int kKindShift = 24;
inline constexpr std::uint32_t kKindMask = 0xF;

// Header chunk (file offsets).
inline constexpr std::int64_t kZoneCount = 88;
inline constexpr std::int64_t kGroupCount = 92;
inline constexpr std::int64_t kSampleCount = 96;

// Zone chunk.
namespace zone {
inline constexpr std::int64_t kFlags = 84;
inline constexpr std::uint8_t kOneShotBit = 1;
inline constexpr std::uint8_t kPitchOffBit = 2;
inline constexpr std::uint8_t kVelocityRangeBit = 8;
inline constexpr std::int64_t kRootKey = 85;
inline constexpr std::int64_t kFineTune = 86;
inline constexpr std::int64_t kPan = 87;
inline constexpr std::int64_t kVolume = 88;
inline constexpr std::int64_t kKeyLow = 90;
inline constexpr std::int64_t kKeyHigh = 91;
inline constexpr std::int64_t kVelocityLow = 93;
inline constexpr std::int64_t kVelocityHigh = 94;
inline constexpr std::int64_t kStartFrame = 96;
inline constexpr std::int64_t kEndFrame = 100;
inline constexpr std::int64_t kLoopStart = 104;
inline constexpr std::int64_t kLoopEnd = 108;
inline constexpr std::int64_t kLoopTune = 116;
inline constexpr std::int64_t kLoopOn = 117;
inline constexpr std::int64_t kCoarseTune = 164;
inline constexpr std::int64_t kGroup = 172;
inline constexpr std::int64_t kSample = 176;
inline constexpr std::int64_t kSpan = kSample + 4;  // every field lies in the first kSpan bytes
}  // namespace zone

// Group chunk. Fields from kReleaseTrigger on exist only in chunks of at
// least kLengthWithSelector bytes.
namespace group {
inline constexpr std::int64_t kVolume = 84;
inline constexpr std::int64_t kPan = 85;
inline constexpr std::int64_t kPolyphony = 86;
inline constexpr std::int64_t kVelocityLow = 89;
inline constexpr std::int64_t kVelocityHigh = 90;
inline constexpr std::int64_t kReleaseTrigger = 157;  // 0: triggered by the attack
inline constexpr std::int64_t kKeySwitchNote = 159;   // in chunks of kLengthWithKeySwitchNote bytes
inline constexpr std::int64_t kSelector = 168;
inline constexpr std::uint8_t kSelectorKeySwitch = 1;
inline constexpr std::uint8_t kSelectorController = 3;
inline constexpr std::int64_t kSelectorNumber = 169;  // controller; shorter chunks' key-switch note
inline constexpr std::int64_t kSelectorStart = 170;
inline constexpr std::int64_t kSelectorEnd = 171;
inline constexpr std::int64_t kKeyLow = 172;  // in chunks of kLengthWithKeyRange bytes
inline constexpr std::int64_t kKeyHigh = 173;
inline constexpr std::int64_t kLengthWithSelector = 169;
inline constexpr std::int64_t kLengthWithKeySwitchNote = 171;
inline constexpr std::int64_t kLengthWithKeyRange = 174;
}  // namespace group

// Sample chunk.
namespace sample {
inline constexpr std::int64_t kDataOffset = 84;
inline constexpr std::int64_t kLength = 88;
inline constexpr std::int64_t kRate = 92;
inline constexpr std::int64_t kFormat = 112;  // four letters, last one first
inline constexpr std::int64_t kFileSize = 116;
inline constexpr std::int64_t kPath = 164;  // the folder, up to the alternative name
inline constexpr std::int64_t kAlternativeName = 420;
inline constexpr std::int64_t kPathLength = kAlternativeName - kPath;
inline constexpr std::int64_t kLengthWithAlternativeName = 661;
}  // namespace sample

// What a chunk holds.
enum class ChunkKind { Header, Zone, Group, Sample, Other };

// The kind of the chunk at position `ordinal` of the chain (0: the header
// chunk), told by the counts of the header chunk: zones first, then
// groups, then samples, then anything else.
inline ChunkKind kindByPosition(std::int64_t ordinal, std::int64_t zones, std::int64_t groups, std::int64_t samples) {
    if (ordinal == 0) return ChunkKind::Header;
    if (ordinal <= zones) return ChunkKind::Zone;
    if (ordinal <= zones + groups) return ChunkKind::Group;
    if (ordinal <= zones + groups + samples) return ChunkKind::Sample;
    return ChunkKind::Other;
}

// The kind that a typed container's kind word names.
inline ChunkKind kindOfWord(std::uint32_t word) {
    switch ((word >> kKindShift) & kKindMask) {
    case 0: return ChunkKind::Header;
    case 1: return ChunkKind::Zone;
    case 2: return ChunkKind::Group;
    case 3: return ChunkKind::Sample;
    default: return ChunkKind::Other;
    }
}

}  // namespace conversion::exs
