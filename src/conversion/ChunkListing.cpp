#include "conversion/ChunkListing.h"

#include "conversion/ExsLayout.h"
#include "platform/ByteBuffer.h"
#include "platform/Memory.h"
#include "platform/Text.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace conversion {

bool MayBeInstrument(std::string_view head) {
    if (static_cast<std::int64_t>(head.size()) < exs::kMinimumFileSize) return false;
    const auto mark = head.substr(exs::kByteOrderMark, 4);
    return mark == "TBOS" || mark == "SOBT";
}

namespace {

// The listing; with `starts`, also where each of its lines begins, as
// splitting it at each "\n" gives them.
std::string listChunks(std::string_view data, std::vector<std::uint32_t>* starts) {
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

    std::string text;
    text.reserve(static_cast<std::size_t>(length / exs::kChunkHeaderSize) * 40 + 128);
    platform::PreferHugePages(text.data(), text.capacity());
    std::int64_t zones = 0, groups = 0, samples = 0;
    std::int64_t H = 0;
    for (std::int64_t i = 0;; ++i) {
        if (H == length) break;
        if (length - H < kDataSize + 4) return "";  // the size field must be there
        const std::int64_t chunkSize = buffer.int32(H + kDataSize);
        const std::int64_t next = H + kChunkHeaderSize + chunkSize;
        if (next > length) return "";
        if (chunkSize < 0) break;

        std::string_view prefix;
        std::string_view name;
        if (H == 0) {
            zones = buffer.int32(kZoneCount);
            if (zones == 0) return "";
            groups = buffer.int32(kGroupCount);
            samples = buffer.int32(kSampleCount);
            if (samples == 0) return "";
            text += "Name: ";
            text += buffer.cString(kName, kNameLength);
            text += "\nZones: " + std::to_string(zones);
            text += "\nGroups: " + std::to_string(groups);
            text += "\nSamples: " + std::to_string(samples);
            text += platform::kLineEnding;
            prefix = "Header-";
            // The name may hold line endings of its own.
            if (starts)
                for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at)
                    starts->push_back(static_cast<std::uint32_t>(at + 1));
        } else {
            name = buffer.cStringView(H + kName, kNameLength);
            switch (kindByPosition(i, zones, groups, samples)) {
            case ChunkKind::Zone: prefix = "Zone-"; break;
            case ChunkKind::Group: prefix = "Group-"; break;
            case ChunkKind::Sample: prefix = "Sample-"; break;
            case ChunkKind::Header:
            case ChunkKind::Other: break;
            }
        }
        // One line: prefix, "Chunk: ", for chunks after the header "Name: "
        // and the name (at most kNameLength bytes), the line ending.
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
        put("Chunk: ");
        if (H != 0) {
            put("Name: ");
            put(name);
        }
        put(platform::kLineEnding);
        const std::size_t lineAt = text.size();
        text.append(line, static_cast<std::size_t>(p - line));
        if (starts) {
            if (name.find('\n') == std::string_view::npos) {
                starts->push_back(static_cast<std::uint32_t>(text.size()));
            } else {
                for (std::size_t at = lineAt; (at = text.find('\n', at)) != std::string::npos; ++at)
                    starts->push_back(static_cast<std::uint32_t>(at + 1));
            }
        }
        H = next;
    }
    // Only the end can hold white space: the text begins with "Name: ".
    while (!text.empty() && platform::isSpace(text.back())) text.pop_back();
    if (starts)
        while (!starts->empty() && starts->back() > text.size()) starts->pop_back();
    return text;
}

}  // namespace

std::string LiesEXSEin(std::string_view data) { return listChunks(data, nullptr); }

TextLines LiesEXSEinLines(std::string_view data) {
    std::vector<std::uint32_t> starts;
    starts.reserve(static_cast<std::size_t>(data.size() / exs::kChunkHeaderSize) + 8);
    starts.push_back(0);
    std::string text = listChunks(data, &starts);
    if (text.empty()) return {};
    if (text.size() >= UINT32_MAX) throw std::length_error("text too long for its lines");
    return TextLines(std::move(text), platform::kLineEnding, std::move(starts));
}

}  // namespace conversion
