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

// One read part's walk.
struct alignas(64) ChunkWalkWhileRead::Part {
    std::int64_t from = 0, to = 0;  // the part's bytes
    std::int64_t read = 0;          // [from, read) are read
    std::int64_t next = 0;          // the next place to look at or the next start to take
    bool looking = true;            // for the first chunk
    bool stopped = false;
    std::vector<std::int64_t> starts;
};

ChunkWalkWhileRead::ChunkWalkWhileRead() = default;
ChunkWalkWhileRead::~ChunkWalkWhileRead() = default;

ChunkWalkWhileRead::Layout ChunkWalkWhileRead::layoutOf(std::string_view head) {
    Layout l;
    ByteBuffer b(head);
    l.littleEndian = !(head.size() >= exs::kByteOrderMark + 4 && head.substr(exs::kByteOrderMark, 4) == "SOBT");
    b.setLittleEndian(l.littleEndian);
    l.typed = b.size() >= 4 && (b.uint32(exs::kKindWord) & exs::kTypedMagicMask) == exs::kTypedMagic &&
              exs::kindOfWord(b.uint32(exs::kKindWord)) == exs::ChunkKind::Header;
    return l;
}

void ChunkWalkWhileRead::expect(std::string_view head) {
    expected_ = layoutOf(head);
    expectedSet_ = true;
}

void ChunkWalkWhileRead::begin(const std::vector<std::size_t>& bounds) {
    parts_.clear();
    if (bounds.size() < 2) return;
    size_ = static_cast<std::int64_t>(bounds.back());
    parts_ = std::vector<Part>(bounds.size() - 1);
    for (std::size_t k = 0; k < parts_.size(); ++k) {
        Part& w = parts_[k];
        w.from = w.read = w.next = static_cast<std::int64_t>(bounds[k]);
        w.to = static_cast<std::int64_t>(bounds[k + 1]);
        // The first part's starts become the chain's: room for the whole file.
        reserveStarts(w.starts, k == 0 ? size_ : w.to - w.from);
        w.looking = k > 0;
        // Without kind words only the walk from the start is made.
        w.stopped = k > 0 && !(expectedSet_ && expected_.typed);
    }
}

void ChunkWalkWhileRead::piece(std::size_t part, const char* block, std::size_t from, std::size_t to) {
    if (part >= parts_.size()) return;
    Part& w = parts_[part];
    if (static_cast<std::int64_t>(from) != w.read) w.stopped = true;  // pieces come in order, or are not used
    w.read = static_cast<std::int64_t>(to);
    if (!w.stopped) advance(w, block);
}

// Goes on with a part's walk while the bytes read allow it. Whatever lies
// past the part's bytes is not looked at: the walk stops there and finish
// goes on from where it stopped. Every start is taken only where a walk
// over the whole file would take it, so the part's starts are a piece of
// that chain wherever it meets them.
void ChunkWalkWhileRead::advance(Part& w, const char* block) const {
    ByteBuffer b(std::string_view(block, static_cast<std::size_t>(w.read)));
    b.setLittleEndian(expected_.littleEndian);
    const std::int64_t size = size_;
    enum class Looks { Yes, No, NotYet };
    // As looksLikeChunk, deciding only on bytes of this part that are read;
    // where the part's bytes are not enough, the place does not count.
    const auto looks = [&](std::int64_t p) {
        for (int k = 0; k < 2; ++k) {
            if (p == size && k > 0) return Looks::Yes;
            if (p + exs::kChunkHeaderSize > size) return Looks::No;
            if (p + exs::kChunkHeaderSize > w.read)
                return w.read < w.to && p + exs::kChunkHeaderSize <= w.to ? Looks::NotYet : Looks::No;
            if ((b.uint32(p + exs::kKindWord) & exs::kTypedMagicMask) != exs::kTypedMagic) return Looks::No;
            const std::int64_t data = b.int32(p + exs::kDataSize);
            if (data < 0 || p + exs::kChunkHeaderSize + data > size) return Looks::No;
            p += exs::kChunkHeaderSize + data;
        }
        return Looks::Yes;
    };
    while (w.looking) {
        if (w.next >= w.to) {
            w.stopped = true;
            return;
        }
        const Looks l = looks(w.next);
        if (l == Looks::NotYet) return;
        if (l == Looks::Yes)
            w.looking = false;
        else
            ++w.next;
    }
    // Each start taken lies before the part's end, with 16 bytes read from it.
    const std::int64_t last = std::min(w.to, w.read - exs::kSmallestChainStep + 1);
    std::int64_t start = w.next;
    std::vector<std::int64_t>& starts = w.starts;
    bool ends = false;
    while (start < last) {
        const std::int64_t length = std::int64_t{b.int32(start + exs::kDataSize)} + exs::kChunkHeaderSize;
        if (length < exs::kChunkHeaderSize) {
            ends = true;
            break;
        }
        // As in walk: the chunk a few ahead is asked for early.
        if (start + kAhead * length < w.read) __builtin_prefetch(block + start + kAhead * length);
        starts.push_back(start);  // within the room made for the part
        start += length;
    }
    w.next = start;
    if (!ends && start < w.to && w.read < w.to) return;  // more bytes come
    w.stopped = true;
}

ChunkChain ChunkWalkWhileRead::finish(std::string_view bytes) {
    const auto n = static_cast<std::int64_t>(bytes.size());
    if (!expectedSet_ || parts_.empty() || layoutOf(bytes) != expected_ || n > size_) return WalkChunks(bytes);
    ByteBuffer b(bytes);
    b.setLittleEndian(expected_.littleEndian);

    // As in WalkChunks: the walk from the start goes on through each part
    // until it meets a chunk of that part's own walk, takes that walk, and
    // goes on from where it stopped. A part read past the file's end (it
    // shrank while read) is not used.
    ChunkChain chain;
    chain.starts = std::move(parts_[0].starts);
    WalkEnd at{parts_[0].next, false};
    for (std::size_t k = 1; k < parts_.size() && !at.chainEnds; ++k) {
        const Part& w = parts_[k];
        static const std::vector<std::int64_t> none;
        const auto& own = w.read <= n ? w.starts : none;
        auto met = std::lower_bound(own.begin(), own.end(), at.at);
        while (at.at < w.to) {
            if (met != own.end() && *met == at.at) {
                chain.starts.insert(chain.starts.end(), met, own.end());
                at = {w.next, false};
                met = own.end();
                continue;
            }
            const std::size_t before = chain.starts.size();
            at = walk(b, at.at, at.at + 1, chain.starts);
            if (at.chainEnds || chain.starts.size() == before) break;
            while (met != own.end() && *met < at.at) ++met;
        }
    }
    if (!at.chainEnds) at = walk(b, at.at, kNoLimit, chain.starts);
    chain.end = at.at;
    parts_.clear();
    return chain;
}

}  // namespace conversion
