#include "conversion/ChunkChain.h"

#include "conversion/ExsLayout.h"
#include "platform/ByteBuffer.h"
#include "platform/Memory.h"
#include "platform/Parts.h"

#include <algorithm>
#include <limits>

namespace conversion {

namespace {

using platform::ByteBuffer;

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// From this many bytes on, each part of a file is walked by a thread.
constexpr std::size_t kBytesPerWalkPart = std::size_t{8} << 20;

constexpr std::int64_t kAhead = 16;

// Where a walk left off: the first start it did not take, and whether the
// chain ends there.
struct WalkEnd {
    std::int64_t at;
    bool chainEnds;
};

// Walks from `start` (taking each chunk into `into`) until a chunk starts at
// or after `limit` or the chain ends.
WalkEnd walk(const ByteBuffer& b, std::int64_t start, std::int64_t limit, std::vector<std::int64_t>& into) {
    for (;;) {
        if (start >= limit) return {start, false};
        if (start + exs::kSmallestChainStep > b.size()) return {start, true};
        const std::int64_t length = std::int64_t{b.int32(start + exs::kDataSize)} + exs::kChunkHeaderSize;
        if (length < exs::kChunkHeaderSize) return {start, true};
        // Chunks of one kind have one length: the size of the chunk a few
        // ahead is asked for before the walk gets there.
        if (start + kAhead * length < b.size()) __builtin_prefetch(b.data() + start + kAhead * length);
        into.push_back(start);
        start += length;
    }
}

// Whether a chunk with a kind word looks to start at p: its word, a data
// size that fits the file, and the same for the chunk after it (unless it
// ends the file).
bool looksLikeChunk(const ByteBuffer& b, std::int64_t p) {
    for (int k = 0; k < 2; ++k) {
        if (p == b.size() && k > 0) return true;
        if (p + exs::kChunkHeaderSize > b.size()) return false;
        if ((b.uint32(p + exs::kKindWord) & exs::kTypedMagicMask) != exs::kTypedMagic) return false;
        const std::int64_t data = b.int32(p + exs::kDataSize);
        if (data < 0 || p + exs::kChunkHeaderSize + data > b.size()) return false;
        p += exs::kChunkHeaderSize + data;
    }
    return true;
}

// One part's walk: from the first place in [from, to) that looks like a
// chunk, up to the first chunk at or after `to`.
struct PartWalk {
    std::vector<std::int64_t> starts;
    WalkEnd end{0, false};
};

// Room for as many chunk starts as `bytes` bytes can hold.
void reserveStarts(std::vector<std::int64_t>& starts, std::int64_t bytes) {
    starts.reserve(static_cast<std::size_t>(bytes / exs::kChunkHeaderSize + 1));
    platform::PreferHugePages(starts.data(), starts.capacity() * sizeof(std::int64_t));
}

PartWalk walkPart(const ByteBuffer& b, std::int64_t from, std::int64_t to) {
    PartWalk w;
    reserveStarts(w.starts, to - from);
    for (std::int64_t p = from; p < to; ++p)
        if (looksLikeChunk(b, p)) {
            w.end = walk(b, p, to, w.starts);
            break;
        }
    return w;
}

}  // namespace

ChunkChain WalkChunks(std::string_view bytes) {
    ByteBuffer b(bytes);
    if (bytes.size() >= exs::kByteOrderMark + 4 && bytes.substr(exs::kByteOrderMark, 4) == "SOBT")
        b.setLittleEndian(false);
    ChunkChain chain;
    const bool typed = b.size() >= 4 && (b.uint32(exs::kKindWord) & exs::kTypedMagicMask) == exs::kTypedMagic &&
                       exs::kindOfWord(b.uint32(exs::kKindWord)) == exs::ChunkKind::Header;
    const std::size_t parts = typed ? platform::PartsFor(bytes.size(), kBytesPerWalkPart) : 1;
    if (parts <= 1) {
        reserveStarts(chain.starts, b.size());
        chain.end = walk(b, 0, kNoLimit, chain.starts).at;
        return chain;
    }

    // Each part k covers [bound(k), bound(k + 1)); the first is walked from the start.
    const auto bound = [&](std::size_t k) { return static_cast<std::int64_t>(bytes.size() * k / parts); };
    std::vector<PartWalk> part(parts);
    platform::RunInParts(parts, [&](std::size_t k) {
        if (k == 0) {
            reserveStarts(part[0].starts, bound(1));
            part[0].end = walk(b, 0, bound(1), part[0].starts);
        } else
            part[k] = walkPart(b, bound(k), bound(k + 1));
    });

    // The walk from the start goes on through each part until it meets a
    // chunk of that part's own walk; from there on both are the same chain.
    reserveStarts(chain.starts, b.size());
    chain.starts = part[0].starts;  // into the room made
    std::vector<std::int64_t>().swap(part[0].starts);
    WalkEnd at = part[0].end;
    for (std::size_t k = 1; k < parts && !at.chainEnds; ++k) {
        const std::int64_t to = bound(k + 1);
        const auto& own = part[k].starts;
        auto met = std::lower_bound(own.begin(), own.end(), at.at);
        while (at.at < to) {
            if (met != own.end() && *met == at.at) {
                chain.starts.insert(chain.starts.end(), met, own.end());
                at = part[k].end;
                break;
            }
            const std::size_t before = chain.starts.size();
            at = walk(b, at.at, at.at + 1, chain.starts);
            if (at.chainEnds || chain.starts.size() == before) break;
            while (met != own.end() && *met < at.at) ++met;
        }
    }
    chain.end = at.at;
    return chain;
}

}  // namespace conversion
