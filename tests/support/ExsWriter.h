#pragma once
// Builds EXS24 instrument files byte by byte for the tests: either byte
// order, any chunk, deleted flags, truncated or overlong chunks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace exstest {

// Kind words of the typed walk (most significant byte = chunk kind, low 16
// bits 0x0101).
inline constexpr std::uint32_t kHeaderKind = 0x00000101;
inline constexpr std::uint32_t kZoneKind = 0x01000101;
inline constexpr std::uint32_t kGroupKind = 0x02000101;
inline constexpr std::uint32_t kSampleKind = 0x03000101;

struct ZoneSpec {
    std::string name = "Zone";
    std::uint8_t flags = 0;  // 1 one-shot, 2 fixed pitch, 8 velocity range on
    std::uint8_t rootKey = 60;
    std::int8_t tuneCent = 0;
    std::int8_t pan = 0;
    std::int8_t volume = 0;
    std::uint8_t keyLow = 0, keyHigh = 127;
    std::uint8_t veloLow = 0, veloHigh = 127;
    std::int32_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
    std::int8_t loopTune = 0;
    std::uint8_t loopOn = 0;
    std::int8_t transpose = 0;
    std::int32_t group = -1;
    std::int32_t sample = 0;
    bool deleted = false;
    std::int32_t dataSize = 96;
};

struct GroupSpec {
    std::string name = "Group";
    std::int8_t volume = 0, pan = 0;
    std::uint8_t polyphony = 0;
    std::uint8_t veloLow = 0, veloHigh = 127;
    std::uint8_t trigger = 0;  // byte 157: 0 attack, else release
    std::uint8_t byte159 = 0;
    std::uint8_t selector = 0;  // byte 168: 1 key switch, 3 controller switch
    std::uint8_t byte169 = 0, byte170 = 0, byte171 = 0;
    std::uint8_t keyLow = 0, keyHigh = 127;
    bool deleted = false;
    std::int32_t dataSize = 90;  // chunk length 174
};

struct SampleSpec {
    std::string name = "Sample.wav";
    std::string path;     // the folder text at offset 164
    std::string altName;  // at offset 420, written when dataSize allows
    std::int32_t dataOffset = 0, length = 44100, rate = 44100, fileSize = 0;
    std::string fourcc = "WAVE";  // stored reversed at 112..115
    bool deleted = false;
    std::int32_t dataSize = 336;  // chunk length 420; 592 holds the name at 420
};

struct RawChunk {
    std::uint32_t kindWord = 0x04000101;
    std::string name;
    std::int32_t flags = 0;                    // 11 = deleted
    std::string data;                          // bytes after the 84-byte header
    std::optional<std::int32_t> declaredSize;  // written instead of data.size()
};

class ExsBuilder {
public:
    explicit ExsBuilder(bool bigEndian = false) : bigEndian_(bigEndian) {}

    ExsBuilder& name(std::string n) {
        name_ = std::move(n);
        return *this;
    }
    // Counts written into the header; by default those of the chunks added.
    ExsBuilder& counts(std::int32_t zones, std::int32_t groups, std::int32_t samples);
    ExsBuilder& headerKind(std::uint32_t kindWord) {
        headerKind_ = kindWord;
        return *this;
    }
    ExsBuilder& headerDataSize(std::int32_t size) {
        headerDataSize_ = size;
        return *this;
    }
    ExsBuilder& mark(std::string fourBytes) {
        mark_ = std::move(fourBytes);
        return *this;
    }

    ExsBuilder& zone(const ZoneSpec& z);
    ExsBuilder& group(const GroupSpec& g);
    ExsBuilder& sample(const SampleSpec& s);
    ExsBuilder& raw(const RawChunk& c);

    std::string build() const;

    // Pieces for tests that put bytes together by hand.
    std::string chunkBytes(const RawChunk& c) const;
    void put32(std::string& bytes, std::size_t offset, std::uint32_t value) const;

private:
    bool bigEndian_;
    std::string name_ = "Test Instrument";
    std::optional<std::int32_t> zones_, groups_, samples_;
    std::int32_t nZones_ = 0, nGroups_ = 0, nSamples_ = 0;
    std::uint32_t headerKind_ = kHeaderKind;
    std::int32_t headerDataSize_ = 16;
    std::string mark_;
    std::vector<RawChunk> chunks_;
};

// Writes bytes to a file, creating it anew.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

}  // namespace exstest
