#include "conversion/ChunkListing.h"

#include "conversion/ExsLayout.h"
#include "platform/ByteBuffer.h"
#include "platform/Memory.h"
#include "platform/Parts.h"
#include "platform/Text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace conversion {

bool MayBeInstrument(std::string_view head) {
    if (static_cast<std::int64_t>(head.size()) < exs::kMinimumFileSize) return false;
    const auto mark = head.substr(exs::kByteOrderMark, 4);
    return mark == "TBOS" || mark == "SOBT";
}

namespace {

// How many chunks ahead of the one listed its bytes are asked for.
constexpr std::size_t kAhead = 8;

// The start of a chunk's line by its kind: the kind's prefix and "Chunk: Name: ".
struct Prefix {
    char text[32];
    std::size_t length;
};
constexpr Prefix makePrefix(std::string_view kind) {
    Prefix p{};
    const std::string_view rest = "Chunk: Name: ";
    std::size_t n = 0;
    for (const char c : kind) p.text[n++] = c;
    for (const char c : rest) p.text[n++] = c;
    p.length = n;
    return p;
}
// In the order of exs::ChunkKind: Header, Zone, Group, Sample, Other.
constexpr Prefix kPrefixes[] = {makePrefix(""), makePrefix("Zone-"), makePrefix("Group-"), makePrefix("Sample-"),
                                makePrefix("")};
static_assert(static_cast<int>(exs::ChunkKind::Other) == 4);

static_assert(platform::kLineEnding == "\n");
// The longest line: prefix, name and line ending; and how far the fixed-size
// copies of the prefix and the name write past the end of a line at most.
constexpr std::size_t kMostLine = 20 + exs::kNameLength + 1;
constexpr std::size_t kOverwrite = 64;

// A name of the kNameLength bytes at a place: up to its first zero byte.
struct NameScan {
    std::size_t length;
    bool lineEnding;  // whether the name holds a line ending
};

NameScan scanName(const char* p) {
    static_assert(exs::kNameLength == 64);
#if defined(__SSE2__)
    std::uint64_t zeros = 0, ends = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto zero = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
        const auto end = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
        zeros |= std::uint64_t{zero} << (16 * k);
        ends |= std::uint64_t{end} << (16 * k);
    }
    const auto length = static_cast<std::size_t>(std::countr_zero(zeros));  // 64 without a zero byte
    const std::uint64_t inName = length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
    return {length, (ends & inName) != 0};
#else
    NameScan name{0, false};
    while (name.length < 64 && p[name.length] != '\0') {
        if (p[name.length] == '\n') name.lineEnding = true;
        ++name.length;
    }
    return name;
#endif
}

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
    if (begin >= end) return;
    // A chunk whose name begins past the end of the data fails the listing
    // (the chain's starts grow, so the last one tells whether any does).
    if (chain_[end - 1] + kName >= buffer_.size())
        for (std::size_t i = begin; i < end; ++i) buffer_.cStringView(chain_[i] + kName, kNameLength);
    // The lines are written straight into the text, a batch at a time, in
    // room for the longest line of each chunk plus the bytes that the fixed
    // size copies below write past a line's end.
    const std::size_t before = out.text.size();
    const std::size_t room = (end - begin) * kMostLine + kOverwrite;
    if (out.text.capacity() - before < room) out.text.reserve(std::max(out.text.capacity() * 2, before + room));
    // A line start per chunk fits without allocating; a name that holds line
    // endings makes more, so then the batch's starts are found afterwards.
    const std::size_t startsBefore = out.starts.size();
    if (withStarts_ && out.starts.capacity() - startsBefore < end - begin)
        out.starts.reserve(std::max(out.starts.capacity() * 2, startsBefore + (end - begin)));
    bool startsLater = false;
    out.text.resize_and_overwrite(before + room, [&](char* text, std::size_t) {
        char* q = text + before;
        for (std::size_t i = begin; i < end; ++i) {
            const std::int64_t H = chain_[i];
            if (i + kAhead < chain_.size()) {
                // The header and the fields of the chunk a few ahead, for the
                // listing and for the reader that follows it.
                const char* ahead = buffer_.data() + chain_[i + kAhead];
                for (int line = 0; line < 3; ++line) __builtin_prefetch(ahead + 64 * line);
            }
            const Prefix& prefix =
                kPrefixes[static_cast<int>(kindByPosition(static_cast<std::int64_t>(i), zones_, groups_, samples_))];
            std::memcpy(q, prefix.text, sizeof prefix.text);
            q += prefix.length;
            NameScan name;
            if (H <= buffer_.size() - kName - kNameLength) {
                // All of the name's bytes lie inside the data.
                const char* from = buffer_.data() + H + kName;
                name = scanName(from);
                std::memcpy(q, from, kNameLength);
            } else {
                // A name cut short by the end of the data.
                const char* from = buffer_.data() + H + kName;
                const std::int64_t left = std::min(kNameLength, buffer_.size() - H - kName);
                name = {0, false};
                for (; static_cast<std::int64_t>(name.length) < left && from[name.length] != '\0'; ++name.length)
                    q[name.length] = from[name.length];
                name.lineEnding = std::string_view(q, name.length).find('\n') != std::string_view::npos;
            }
            q += name.length;
            *q++ = '\n';
            if (!withStarts_ || startsLater) continue;
            if (name.lineEnding)
                startsLater = true;
            else
                out.starts.push_back(static_cast<std::uint32_t>(q - text));
        }
        return static_cast<std::size_t>(q - text);
    });
    if (startsLater) {
        // A line begins after every line ending of the batch.
        out.starts.resize(startsBefore);
        for (std::size_t at = before; (at = out.text.find('\n', at)) != std::string::npos; ++at)
            out.starts.push_back(static_cast<std::uint32_t>(at + 1));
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
