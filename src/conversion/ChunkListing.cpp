#include "conversion/ChunkListing.h"

#include "conversion/ExsLayout.h"
#include "platform/ByteBuffer.h"
#include "platform/Text.h"

#include <cstdint>

namespace conversion {

namespace {

// Appends `text` to the last row; a line ending in it starts a new row.
void put(std::vector<std::string>& rows, std::string_view text) {
    for (;;) {
        const auto end = text.find('\n');
        rows.back().append(text.substr(0, end));
        if (end == std::string_view::npos) return;
        rows.emplace_back();
        text.remove_prefix(end + 1);
    }
}

// A new row of `start` followed by `name`.
void putRow(std::vector<std::string>& rows, std::string_view start, std::string_view name) {
    std::string& row = rows.emplace_back();
    row.reserve(start.size() + name.size());
    row.append(start);
    put(rows, name);
}

}  // namespace

bool MayBeInstrument(std::string_view head) {
    if (static_cast<std::int64_t>(head.size()) < exs::kMinimumFileSize) return false;
    const auto mark = head.substr(exs::kByteOrderMark, 4);
    return mark == "TBOS" || mark == "SOBT";
}

std::vector<std::string> ListingLines(std::string_view data, const ChunkChain& chain,
                                      const std::function<void()>& pass) {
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
    std::vector<std::string> rows;
    rows.reserve(chain.starts.size() + 4);
    putRow(rows, "Name: ", buffer.cStringView(kName, kNameLength));
    rows.push_back("Zones: " + std::to_string(zones));
    rows.push_back("Groups: " + std::to_string(groups));
    rows.push_back("Samples: " + std::to_string(samples));
    rows.emplace_back("Header-Chunk: ");

    // Each chunk after it: the row's start by the kind the chunk's place
    // gives it, then its name, which stays in its 64-byte field.
    for (std::size_t i = 1; i < chain.starts.size(); ++i) {
        if (pass && i % kChunksPerPass == 0) pass();
        std::string_view start = "Chunk: Name: ";
        switch (kindByPosition(static_cast<std::int64_t>(i), zones, groups, samples)) {
        case ChunkKind::Zone: start = "Zone-Chunk: Name: "; break;
        case ChunkKind::Group: start = "Group-Chunk: Name: "; break;
        case ChunkKind::Sample: start = "Sample-Chunk: Name: "; break;
        case ChunkKind::Header:
        case ChunkKind::Other: break;
        }
        putRow(rows, start, buffer.cStringView(chain.starts[i] + kName, kNameLength));
    }

    // White space at the end goes, with the line endings before it; the
    // first row begins with "Name: ", so some of it always stays.
    for (;;) {
        std::string& last = rows.back();
        while (!last.empty() && platform::isSpace(last.back())) last.pop_back();
        if (!last.empty()) return rows;
        rows.pop_back();
    }
}

std::vector<std::string> ListingLines(std::string_view data) { return ListingLines(data, WalkChunks(data)); }

std::string LiesEXSEin(std::string_view data) {
    const std::vector<std::string> rows = ListingLines(data);
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += platform::kLineEnding;
        text += rows[i];
    }
    return text;
}

}  // namespace conversion
