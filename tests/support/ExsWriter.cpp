/*
 * Assembles EXS instrument bytes for the tests. Each zone, group or sample spec is first laid out
 * at its chunk-relative offsets in a scratch string, then its first dataSize bytes past the
 * 84-byte chunk header become a RawChunk queued in order. build() writes the header chunk with its
 * mark and counts, then appends every queued chunk through chunkBytes. All 32-bit numbers pass
 * through put32, so the builder's byte order reaches every such field; single bytes have no order.
 */
#include "support/ExsWriter.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace exstest {

namespace {
// Grows the string with zeros when the text reaches past its end, so a field can be written beyond
// the current size.
void putBytes(std::string& bytes, std::size_t offset, const std::string& text) {
    if (bytes.size() < offset + text.size()) bytes.resize(offset + text.size(), '\0');
    bytes.replace(offset, text.size(), text);
}
void put8(std::string& bytes, std::size_t offset, std::uint8_t value) {
    if (bytes.size() < offset + 1) bytes.resize(offset + 1, '\0');
    bytes[offset] = static_cast<char>(value);
}
}  // namespace

void ExsBuilder::put32(std::string& bytes, std::size_t offset, std::uint32_t v) const {
    if (bytes.size() < offset + 4) bytes.resize(offset + 4, '\0');
    for (int i = 0; i < 4; ++i) {
        // Big-endian puts the most significant byte first: 0x01000101 becomes 01 00 01 01, and
        // little-endian gives 01 01 00 01.
        const int shift = bigEndian_ ? 24 - 8 * i : 8 * i;
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((v >> shift) & 0xFF);
    }
}

ExsBuilder& ExsBuilder::counts(std::int32_t zones, std::int32_t groups, std::int32_t samples) {
    zones_ = zones;
    groups_ = groups;
    samples_ = samples;
    return *this;
}

ExsBuilder& ExsBuilder::raw(const RawChunk& c) {
    chunks_.push_back(c);
    return *this;
}

ExsBuilder& ExsBuilder::zone(const ZoneSpec& z) {
    // Chunk-relative offsets minus 84 give the data-area offsets.
    std::string d(static_cast<std::size_t>(z.dataSize > 0 ? z.dataSize : 0), '\0');
    std::string full(84 + 96, '\0');
    put8(full, 84, z.flags);
    put8(full, 85, z.rootKey);
    put8(full, 86, static_cast<std::uint8_t>(z.tuneCent));
    put8(full, 87, static_cast<std::uint8_t>(z.pan));
    put8(full, 88, static_cast<std::uint8_t>(z.volume));
    put8(full, 90, z.keyLow);
    put8(full, 91, z.keyHigh);
    put8(full, 93, z.veloLow);
    put8(full, 94, z.veloHigh);
    put32(full, 96, static_cast<std::uint32_t>(z.start));
    put32(full, 100, static_cast<std::uint32_t>(z.end));
    put32(full, 104, static_cast<std::uint32_t>(z.loopStart));
    put32(full, 108, static_cast<std::uint32_t>(z.loopEnd));
    put8(full, 116, static_cast<std::uint8_t>(z.loopTune));
    put8(full, 117, z.loopOn);
    put8(full, 164, static_cast<std::uint8_t>(z.transpose));
    put32(full, 172, static_cast<std::uint32_t>(z.group));
    put32(full, 176, static_cast<std::uint32_t>(z.sample));
    for (std::size_t i = 0; i < d.size() && 84 + i < full.size(); ++i) d[i] = full[84 + i];
    ++nZones_;
    // The declared size is dataSize itself, so for a negative value the chunk declares it while no
    // data bytes follow. Deleted specs get flag 11.
    return raw({kZoneKind, z.name, z.deleted ? 11 : 0, d, z.dataSize});
}

ExsBuilder& ExsBuilder::group(const GroupSpec& g) {
    std::string full(84 + 90, '\0');
    put8(full, 84, static_cast<std::uint8_t>(g.volume));
    put8(full, 85, static_cast<std::uint8_t>(g.pan));
    put8(full, 86, g.polyphony);
    put8(full, 89, g.veloLow);
    put8(full, 90, g.veloHigh);
    put8(full, 157, g.trigger);
    put8(full, 159, g.byte159);
    put8(full, 168, g.selector);
    put8(full, 169, g.byte169);
    put8(full, 170, g.byte170);
    put8(full, 171, g.byte171);
    put8(full, 172, g.keyLow);
    put8(full, 173, g.keyHigh);
    std::string d(static_cast<std::size_t>(g.dataSize > 0 ? g.dataSize : 0), '\0');
    for (std::size_t i = 0; i < d.size() && 84 + i < full.size(); ++i) d[i] = full[84 + i];
    ++nGroups_;
    return raw({kGroupKind, g.name, g.deleted ? 11 : 0, d, g.dataSize});
}

ExsBuilder& ExsBuilder::sample(const SampleSpec& s) {
    std::string full(84 + 592, '\0');
    put32(full, 84, static_cast<std::uint32_t>(s.dataOffset));
    put32(full, 88, static_cast<std::uint32_t>(s.length));
    put32(full, 92, static_cast<std::uint32_t>(s.rate));
    // The fourcc is written backwards ending at 115: "WAVE" puts W at 115 and E at 112.
    for (std::size_t i = 0; i < 4 && i < s.fourcc.size(); ++i) full[115 - i] = s.fourcc[i];
    put32(full, 116, static_cast<std::uint32_t>(s.fileSize));
    putBytes(full, 164, s.path.substr(0, 255));
    putBytes(full, 420, s.altName.substr(0, 255));
    full.resize(84 + 592);
    std::string d(static_cast<std::size_t>(s.dataSize > 0 ? s.dataSize : 0), '\0');
    for (std::size_t i = 0; i < d.size() && 84 + i < full.size(); ++i) d[i] = full[84 + i];
    ++nSamples_;
    return raw({kSampleKind, s.name, s.deleted ? 11 : 0, d, s.dataSize});
}

std::string ExsBuilder::chunkBytes(const RawChunk& c) const {
    std::string bytes(84, '\0');
    put32(bytes, 0, c.kindWord);
    // Without a declared size the data's own length is written; a declared size lets a chunk claim
    // more or less than it holds.
    put32(bytes, 4, static_cast<std::uint32_t>(c.declaredSize.value_or(static_cast<std::int32_t>(c.data.size()))));
    put32(bytes, 12, static_cast<std::uint32_t>(c.flags));
    // Names longer than 64 bytes are cut, and a name of exactly 64 leaves no zero byte between it
    // and the data at 84.
    putBytes(bytes, 20, c.name.substr(0, 64));
    bytes.resize(84);
    bytes += c.data;
    return bytes;
}

std::string ExsBuilder::build() const {
    RawChunk header;
    header.kindWord = headerKind_;
    header.name = name_;
    // The header always holds at least 16 data bytes, enough room for the counts at 88, 92 and 96,
    // while declaring headerDataSize_ as given.
    header.data.assign(static_cast<std::size_t>(headerDataSize_ > 16 ? headerDataSize_ : 16), '\0');
    header.declaredSize = headerDataSize_;
    std::string bytes = chunkBytes(header);
    // Without a set mark, the default four bytes follow the byte order, one spelling being the
    // other reversed.
    putBytes(bytes, 16, mark_.empty() ? (bigEndian_ ? "SOBT" : "TBOS") : mark_);
    // Counts not set through counts() are those of the chunks added; counts() can make them
    // disagree with the chunks.
    put32(bytes, 88, static_cast<std::uint32_t>(zones_.value_or(nZones_)));
    put32(bytes, 92, static_cast<std::uint32_t>(groups_.value_or(nGroups_)));
    put32(bytes, 96, static_cast<std::uint32_t>(samples_.value_or(nSamples_)));
    // A header shorter than 16 data bytes: the next chunk starts inside the
    // counts, and its own header bytes are what the counts then read.
    if (headerDataSize_ >= 0 && headerDataSize_ < 16) bytes.resize(84 + static_cast<std::size_t>(headerDataSize_));
    std::string tail;
    for (const auto& c : chunks_) tail += chunkBytes(c);
    // Chunks follow the header in the order they were added.
    return bytes + tail;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A file that cannot be opened throws; an existing file is truncated.
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string, since nothing is streamed from the
    // unopened buffer.
    s << in.rdbuf();
    return s.str();
}

}  // namespace exstest
