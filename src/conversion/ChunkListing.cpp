#include "conversion/ChunkListing.h"

#include "conversion/ExsLayout.h"
#include "platform/Text.h"

namespace conversion {

bool MayBeInstrument(std::string_view head) {
    if (static_cast<std::int64_t>(head.size()) < exs::kMinimumFileSize) return false;
    const auto mark = head.substr(exs::kByteOrderMark, 4);
    return mark == "TBOS" || mark == "SOBT";
}

ChunkListing::ChunkListing(std::string_view data, const ChunkChain& chain) : chain_(chain), buffer_(data) {
    using namespace exs;
    const auto length = static_cast<std::int64_t>(data.size());
    if (!MayBeInstrument(data)) return;
    buffer_.setLittleEndian(data.substr(kByteOrderMark, 4) == "TBOS");

    // Every chunk must end inside the data, and the chain must end at its
    // end or at a chunk of negative size that ends inside it.
    if (chain.starts.empty() || chain.end > length) return;
    if (chain.end != length) {
        const std::int64_t E = chain.end;
        if (length - E < kDataSize + 4) return;
        const std::int64_t chunkSize = buffer_.int32(E + kDataSize);
        if (E + kChunkHeaderSize + chunkSize > length || chunkSize >= 0) return;
    }

    // The header chunk: the name and the counts.
    zones_ = buffer_.int32(kZoneCount);
    if (zones_ == 0) return;
    groups_ = buffer_.int32(kGroupCount);
    samples_ = buffer_.int32(kSampleCount);
    if (samples_ == 0) return;
    // Lines of a few dozen bytes: room for the usual chunk's line.
    text_.reserve(chain.starts.size() * 40 + 128);
    text_ += "Name: ";
    text_ += buffer_.cStringView(kName, kNameLength);
    text_ += "\nZones: " + std::to_string(zones_);
    text_ += "\nGroups: " + std::to_string(groups_);
    text_ += "\nSamples: " + std::to_string(samples_);
    text_ += platform::kLineEnding;
    text_ += "Header-Chunk: ";
    text_ += platform::kLineEnding;
    instrument_ = true;
}

void ChunkListing::add(std::size_t ordinal) {
    if (!instrument_) return;
    // The line's start, by the kind the chunk's place gives it.
    switch (exs::kindByPosition(static_cast<std::int64_t>(ordinal), zones_, groups_, samples_)) {
    case exs::ChunkKind::Zone: text_ += "Zone-Chunk: Name: "; break;
    case exs::ChunkKind::Group: text_ += "Group-Chunk: Name: "; break;
    case exs::ChunkKind::Sample: text_ += "Sample-Chunk: Name: "; break;
    case exs::ChunkKind::Header:
    case exs::ChunkKind::Other: text_ += "Chunk: Name: "; break;
    }
    // The name stays in its 64-byte field (and inside the data).
    text_ += buffer_.cStringView(chain_.starts[ordinal] + exs::kName, exs::kNameLength);
    text_ += platform::kLineEnding;
}

std::string ChunkListing::text() && {
    // Only the end can hold white space: the text begins with "Name: ".
    while (!text_.empty() && platform::isSpace(text_.back())) text_.pop_back();
    return std::move(text_);
}

TextLines ChunkListing::lines() && {
    std::string text = std::move(*this).text();
    if (text.empty()) return {};
    return TextLines(std::move(text), platform::kLineEnding);
}

namespace {

ChunkListing& listAll(ChunkListing& listing, const ChunkChain& chain) {
    for (std::size_t i = 1; i < chain.starts.size(); ++i) listing.add(i);
    return listing;
}

}  // namespace

std::string LiesEXSEin(std::string_view data) {
    const ChunkChain chain = WalkChunks(data);
    ChunkListing listing(data, chain);
    return std::move(listAll(listing, chain)).text();
}

TextLines LiesEXSEinLines(std::string_view data) {
    const ChunkChain chain = WalkChunks(data);
    ChunkListing listing(data, chain);
    return std::move(listAll(listing, chain)).lines();
}

}  // namespace conversion
