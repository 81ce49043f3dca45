#include "conversion/ChunkListing.h"

#include "conversion/ExsLayout.h"
#include "platform/ByteBuffer.h"
#include "platform/Memory.h"
#include "platform/Parts.h"
#include "platform/Text.h"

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

// From this many chunks on, each part of the chain is listed by a thread.
constexpr std::size_t kChunksPerListPart = 25000;

// The lines of chunks [begin, end) of the chain, each "<kind>-Chunk: Name:
// <name>" and the line ending, and where each line after a line ending
// begins, counted from the first line.
struct ListedPart {
    std::string text;
    std::vector<std::uint32_t> starts;
};

void listPart(const platform::ByteBuffer& buffer, const std::vector<std::int64_t>& chain, std::size_t begin,
              std::size_t end, std::int64_t zones, std::int64_t groups, std::int64_t samples, bool withStarts,
              ListedPart& out) {
    using namespace exs;
    out.text.reserve((end - begin) * 40);
    if (withStarts) out.starts.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        const std::int64_t H = chain[i];
        const std::string_view name = buffer.cStringView(H + kName, kNameLength);
        std::string_view prefix;
        switch (kindByPosition(static_cast<std::int64_t>(i), zones, groups, samples)) {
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
        const auto put = [&p](std::string_view part) {
            if (part.empty()) return;
            std::memcpy(p, part.data(), part.size());
            p += part.size();
        };
        put(prefix);
        put("Chunk: Name: ");
        put(name);
        put(platform::kLineEnding);
        const std::size_t lineAt = out.text.size();
        out.text.append(line, static_cast<std::size_t>(p - line));
        if (!withStarts) continue;
        if (name.find('\n') == std::string_view::npos) {
            out.starts.push_back(static_cast<std::uint32_t>(out.text.size()));
        } else {
            for (std::size_t at = lineAt; (at = out.text.find('\n', at)) != std::string::npos; ++at)
                out.starts.push_back(static_cast<std::uint32_t>(at + 1));
        }
    }
}

// The listing; with `starts`, also where each of its lines begins, as
// splitting it at each "\n" gives them.
std::string listChunks(std::string_view data, const ChunkChain& chain, std::vector<std::uint32_t>* starts) {
    using namespace exs;
    const auto length = static_cast<std::int64_t>(data.size());
    if (!MayBeInstrument(data)) return "";
    if (data.find("TBOS") == std::string_view::npos && data.find("SOBT") == std::string_view::npos) return "";

    platform::ByteBuffer buffer(data);
    const auto mark = data.substr(kByteOrderMark, 4);
    if (mark == "TBOS")
        buffer.setLittleEndian(true);
    else if (mark == "SOBT")
        buffer.setLittleEndian(false);
    else
        return "";

    // Every chunk must end inside the data, and the chain must end at its
    // end or at a chunk of negative size that ends inside it.
    const auto& at = chain.starts;
    if (at.empty() || chain.end > length) return "";
    if (chain.end != length) {
        const std::int64_t E = chain.end;
        if (length - E < kDataSize + 4) return "";
        const std::int64_t chunkSize = buffer.int32(E + kDataSize);
        if (E + kChunkHeaderSize + chunkSize > length || chunkSize >= 0) return "";
    }

    // The header chunk: the name and the counts.
    const std::int64_t zones = buffer.int32(kZoneCount);
    if (zones == 0) return "";
    const std::int64_t groups = buffer.int32(kGroupCount);
    const std::int64_t samples = buffer.int32(kSampleCount);
    if (samples == 0) return "";
    std::string head = "Name: ";
    head += buffer.cString(kName, kNameLength);
    head += "\nZones: " + std::to_string(zones);
    head += "\nGroups: " + std::to_string(groups);
    head += "\nSamples: " + std::to_string(samples);
    head += platform::kLineEnding;
    // The name may hold line endings of its own.
    if (starts)
        for (std::size_t pos = 0; (pos = head.find('\n', pos)) != std::string::npos; ++pos)
            starts->push_back(static_cast<std::uint32_t>(pos + 1));
    head += "Header-Chunk: ";
    head += platform::kLineEnding;
    if (starts) starts->push_back(static_cast<std::uint32_t>(head.size()));

    // The other chunks, each part of them listed by a thread, then put
    // together in order.
    const std::size_t count = at.size() - 1;
    const std::size_t parts = platform::PartsFor(count, kChunksPerListPart);
    std::vector<ListedPart> listed(parts);
    platform::RunInParts(parts, [&](std::size_t part) {
        const auto [begin, end] = platform::RangeOfPart(part, parts, count);
        listPart(buffer, at, 1 + begin, 1 + end, zones, groups, samples, starts != nullptr, listed[part]);
    });
    std::vector<std::size_t> textAt(parts + 1, head.size()), startsAt(parts + 1, starts ? starts->size() : 0);
    for (std::size_t part = 0; part < parts; ++part) {
        textAt[part + 1] = textAt[part] + listed[part].text.size();
        startsAt[part + 1] = startsAt[part] + listed[part].starts.size();
    }
    if (starts && textAt[parts] >= UINT32_MAX) throw std::length_error("text too long for its lines");
    if (starts) starts->resize(startsAt[parts]);
    // The text is made at its full length without filling it; every byte of
    // it is written below.
    std::string text;
    text.resize_and_overwrite(textAt[parts], [](char*, std::size_t size) { return size; });
    std::memcpy(text.data(), head.data(), head.size());
    platform::RunInParts(parts, [&](std::size_t part) {
        std::memcpy(text.data() + textAt[part], listed[part].text.data(), listed[part].text.size());
        if (!starts) return;
        const auto base = static_cast<std::uint32_t>(textAt[part]);
        std::uint32_t* into = starts->data() + startsAt[part];
        for (const std::uint32_t s : listed[part].starts) *into++ = base + s;
    });
    // Only the end can hold white space: the text begins with "Name: ".
    while (!text.empty() && platform::isSpace(text.back())) text.pop_back();
    if (starts)
        while (!starts->empty() && starts->back() > text.size()) starts->pop_back();
    return text;
}

}  // namespace

std::string LiesEXSEin(std::string_view data) { return listChunks(data, WalkChunks(data), nullptr); }

TextLines LiesEXSEinLines(std::string_view data) { return LiesEXSEinLines(data, WalkChunks(data)); }

TextLines LiesEXSEinLines(std::string_view data, const ChunkChain& chain) {
    std::vector<std::uint32_t> starts;
    starts.reserve(static_cast<std::size_t>(data.size() / exs::kChunkHeaderSize) + 8);
    starts.push_back(0);
    std::string text = listChunks(data, chain, &starts);
    if (text.empty()) return {};
    if (text.size() >= UINT32_MAX) throw std::length_error("text too long for its lines");
    return TextLines(std::move(text), platform::kLineEnding, std::move(starts));
}

}  // namespace conversion
