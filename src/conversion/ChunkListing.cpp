#include "conversion/ChunkListing.h"

#include "conversion/ExsLayout.h"
#include "platform/ByteBuffer.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>

namespace conversion {

bool MayBeInstrument(std::string_view head) {
    if (static_cast<std::int64_t>(head.size()) < exs::kMinimumFileSize) return false;
    const auto mark = head.substr(exs::kByteOrderMark, 4);
    return mark == "TBOS" || mark == "SOBT";
}

std::string LiesEXSEin(std::string_view data, const ChunkChain& chain) {
    using namespace exs;
    const auto length = static_cast<std::int64_t>(data.size());
    if (!MayBeInstrument(data)) return {};
    platform::ByteBuffer buffer(data);
    buffer.setLittleEndian(data.substr(kByteOrderMark, 4) == "TBOS");

    // Every chunk must end inside the data, and the chain must end at its
    // end or at a chunk of negative size that ends inside it.
    if (chain.starts.empty() || chain.end > length) return {};
    if (chain.end != length) {
        const std::int64_t E = chain.end;
        if (length - E < kDataSize + 4) return {};
        const std::int64_t chunkSize = buffer.int32(E + kDataSize);
        if (E + kChunkHeaderSize + chunkSize > length || chunkSize >= 0) return {};
    }

    // The header chunk: the name and the counts.
    const std::int64_t zones = buffer.int32(kZoneCount);
    if (zones == 0) return {};
    const std::int64_t groups = buffer.int32(kGroupCount);
    const std::int64_t samples = buffer.int32(kSampleCount);
    if (samples == 0) return {};
    std::string text;
    text.reserve(chain.starts.size() * 40 + 128);  // room for lines of a few dozen bytes
    text += "Name: ";
    text += buffer.cStringView(kName, kNameLength);
    text += "\nZones: " + std::to_string(zones);
    text += "\nGroups: " + std::to_string(groups);
    text += "\nSamples: " + std::to_string(samples);
    text += platform::kLineEnding;
    text += "Header-Chunk: ";
    text += platform::kLineEnding;

    // Each chunk after it: the line's start by the kind the chunk's place
    // gives it, then its name, which stays in its 64-byte field.
    for (std::size_t i = 1; i < chain.starts.size(); ++i) {
        switch (kindByPosition(static_cast<std::int64_t>(i), zones, groups, samples)) {
        case ChunkKind::Zone: text += "Zone-Chunk: Name: "; break;
        case ChunkKind::Group: text += "Group-Chunk: Name: "; break;
        case ChunkKind::Sample: text += "Sample-Chunk: Name: "; break;
        case ChunkKind::Header:
        case ChunkKind::Other: text += "Chunk: Name: "; break;
        }
        text += buffer.cStringView(chain.starts[i] + kName, kNameLength);
        text += platform::kLineEnding;
    }

    // Only the end can hold white space: the text begins with "Name: ".
    while (!text.empty() && platform::isSpace(text.back())) text.pop_back();
    return text;
}

std::string LiesEXSEin(std::string_view data) { return LiesEXSEin(data, WalkChunks(data)); }

std::vector<std::string> ListingLines(std::string_view listing) {
    std::vector<std::string> lines;
    if (listing.empty()) return lines;
    lines.reserve(static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '\n')) + 1);
    for (std::size_t from = 0;;) {
        const std::size_t end = listing.find('\n', from);
        lines.emplace_back(listing.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
        if (end == std::string_view::npos) return lines;
        from = end + 1;
    }
}

}  // namespace conversion
