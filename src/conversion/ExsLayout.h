#pragma once
// Offsets of the EXS24 container that the listing and the reader share.

#include <cstdint>

namespace conversion::exs {

inline constexpr std::int64_t kMinimumFileSize = 100;  // shorter data is no instrument
inline constexpr std::int64_t kChunkHeaderSize = 84;
inline constexpr std::int64_t kKindWord = 0;
inline constexpr std::int64_t kDataSize = 4;
inline constexpr std::int64_t kFlags = 12;
inline constexpr std::int64_t kByteOrderMark = 16;
inline constexpr std::int64_t kName = 20;
inline constexpr std::int64_t kNameLength = 64;
inline constexpr std::int64_t kZoneCount = 88;  // file offsets of the header chunk's counts
inline constexpr std::int64_t kGroupCount = 92;
inline constexpr std::int64_t kSampleCount = 96;
inline constexpr std::int32_t kDeletedFlag = 11;

}  // namespace conversion::exs
