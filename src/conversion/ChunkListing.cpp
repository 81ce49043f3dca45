#include "conversion/ChunkListing.h"

#include "conversion/ExsLayout.h"
#include "platform/ByteBuffer.h"
#include "platform/Memory.h"
#include "platform/Parts.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace conversion {

bool MayBeInstrument(std::string_view head) {
    if (static_cast<std::int64_t>(head.size()) < exs::kMinimumFileSize) return false;
    const auto mark = head.substr(exs::kByteOrderMark, 4);
    return mark == "TBOS" || mark == "SOBT";
}

namespace {

// How many chunks ahead of the one listed its bytes are asked for.
constexpr std::size_t kAhead = 8;

}  // namespace

ListingInParts::ListingInParts(std::string_view data, const ChunkChain& chain, std::size_t parts, bool withStarts)
    : chain_(chain.starts), withStarts_(withStarts) {
    using namespace exs;
    const auto length = static_cast<std::int64_t>(data.size());
    if (!MayBeInstrument(data)) return;
    if (data.find("TBOS") == std::string_view::npos && data.find("SOBT") == std::string_view::npos) return;

    buffer_ = platform::ByteBuffer(data);
    const auto mark = data.substr(kByteOrderMark, 4);
    if (mark == "TBOS")
        buffer_.setLittleEndian(true);
    else if (mark == "SOBT")
        buffer_.setLittleEndian(false);
    else
        return;

    // Every chunk must end inside the data, and the chain must end at its
    // end or at a chunk of negative size that ends inside it.
    if (chain_.empty() || chain.end > length) return;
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
    head_ = "Name: ";
    head_ += buffer_.cString(kName, kNameLength);
    head_ += "\nZones: " + std::to_string(zones_);
    head_ += "\nGroups: " + std::to_string(groups_);
    head_ += "\nSamples: " + std::to_string(samples_);
    head_ += platform::kLineEnding;
    // The name may hold line endings of its own.
    headStarts_.push_back(0);
    for (std::size_t pos = 0; (pos = head_.find('\n', pos)) != std::string::npos; ++pos)
        headStarts_.push_back(static_cast<std::uint32_t>(pos + 1));
    head_ += "Header-Chunk: ";
    head_ += platform::kLineEnding;
    headStarts_.push_back(static_cast<std::uint32_t>(head_.size()));
    parts_.resize(std::max<std::size_t>(1, parts));
    instrument_ = true;
}

void ListingInParts::list(std::size_t part, std::size_t begin, std::size_t end) {
    using namespace exs;
    if (!instrument_) return;
    ListedPart& out = parts_[part];
    if (out.text.capacity() == 0) {
        // Room for the usual part: its share of the chain, names of up to
        // a dozen bytes.
        const std::size_t share = chain_.size() / parts_.size() + 1;
        out.text.reserve(share * 32);
        platform::PreferHugePages(out.text.data(), out.text.capacity());
        if (withStarts_) {
            out.starts.reserve(share);
            platform::PreferHugePages(out.starts.data(), out.starts.capacity() * sizeof(std::uint32_t));
        }
    }
    begin = std::max<std::size_t>(begin, 1);  // the header is listed already
    for (std::size_t i = begin; i < end; ++i) {
        const std::int64_t H = chain_[i];
        if (i + kAhead < chain_.size()) {
            // The header and the fields of the chunk a few ahead, for the
            // listing and for the reader that follows it.
            const char* ahead = buffer_.data() + chain_[i + kAhead];
            for (int line = 0; line < 3; ++line) __builtin_prefetch(ahead + 64 * line);
        }
        const std::string_view name = buffer_.cStringView(H + kName, kNameLength);
        std::string_view prefix;
        switch (kindByPosition(static_cast<std::int64_t>(i), zones_, groups_, samples_)) {
        case ChunkKind::Zone: prefix = "Zone-"; break;
        case ChunkKind::Group: prefix = "Group-"; break;
        case ChunkKind::Sample: prefix = "Sample-"; break;
        case ChunkKind::Header:
        case ChunkKind::Other: break;
        }
        // One line: prefix, "Chunk: Name: ", the name (at most kNameLength
        // bytes) and the line ending.
        char line[32 + kNameLength];
        char* p = line;
        // An empty part (no prefix) may have no data pointer at all, which
        // memcpy must not be given even for zero bytes.
        const auto put = [&p](std::string_view piece) {
            if (piece.empty()) return;
            std::memcpy(p, piece.data(), piece.size());
            p += piece.size();
        };
        put(prefix);
        put("Chunk: Name: ");
        put(name);
        put(platform::kLineEnding);
        const std::size_t lineAt = out.text.size();
        out.text.append(line, static_cast<std::size_t>(p - line));
        if (!withStarts_) continue;
        if (name.find('\n') == std::string_view::npos) {
            out.starts.push_back(static_cast<std::uint32_t>(out.text.size()));
        } else {
            for (std::size_t at = lineAt; (at = out.text.find('\n', at)) != std::string::npos; ++at)
                out.starts.push_back(static_cast<std::uint32_t>(at + 1));
        }
    }
}

std::string ListingInParts::take(std::vector<std::uint32_t>* starts) {
    if (!instrument_) return "";
    const std::size_t parts = parts_.size();
    std::vector<std::size_t> textAt(parts + 1, head_.size()), startsAt(parts + 1, headStarts_.size());
    for (std::size_t part = 0; part < parts; ++part) {
        textAt[part + 1] = textAt[part] + parts_[part].text.size();
        startsAt[part + 1] = startsAt[part] + parts_[part].starts.size();
    }
    if (starts) {
        if (textAt[parts] >= UINT32_MAX) throw std::length_error("text too long for its lines");
        *starts = std::move(headStarts_);
        starts->resize(startsAt[parts]);
        platform::PreferHugePages(starts->data(), starts->size() * sizeof(std::uint32_t));
    }
    // The text is made at its full length without filling it; every byte of
    // it is written below.
    std::string text;
    text.resize_and_overwrite(textAt[parts], [](char*, std::size_t size) { return size; });
    platform::PreferHugePages(text.data(), text.size());
    std::memcpy(text.data(), head_.data(), head_.size());
    platform::RunInParts(parts, [&](std::size_t part) {
        std::memcpy(text.data() + textAt[part], parts_[part].text.data(), parts_[part].text.size());
        if (!starts) return;
        const auto base = static_cast<std::uint32_t>(textAt[part]);
        std::uint32_t* into = starts->data() + startsAt[part];
        for (const std::uint32_t at : parts_[part].starts) *into++ = base + at;
    });
    std::vector<ListedPart>().swap(parts_);  // their memory goes back at once
    // Only the end can hold white space: the text begins with "Name: ".
    while (!text.empty() && platform::isSpace(text.back())) text.pop_back();
    if (starts)
        while (!starts->empty() && starts->back() > text.size()) starts->pop_back();
    return text;
}

std::string ListingInParts::text() { return take(nullptr); }

TextLines ListingInParts::lines() {
    std::vector<std::uint32_t> starts;
    std::string text = take(&starts);
    if (text.empty()) return {};
    return TextLines(std::move(text), platform::kLineEnding, std::move(starts));
}

namespace {

// The listing of a chain made by as many threads as its length is worth.
ListingInParts listInParts(std::string_view data, const ChunkChain& chain, bool withStarts) {
    const std::size_t parts = platform::PartsFor(chain.starts.size(), kChunksPerPart);
    ListingInParts listing(data, chain, parts, withStarts);
    if (listing.isInstrument())
        platform::RunInParts(parts, [&](std::size_t part) {
            const auto [begin, end] = platform::RangeOfPart(part, parts, chain.starts.size());
            listing.list(part, begin, end);
        });
    return listing;
}

}  // namespace

std::string LiesEXSEin(std::string_view data) { return listInParts(data, WalkChunks(data), false).text(); }

TextLines LiesEXSEinLines(std::string_view data) { return listInParts(data, WalkChunks(data), true).lines(); }

}  // namespace conversion
