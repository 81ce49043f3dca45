#pragma once
// The chain of chunks of an instrument file: the first chunk starts at 0,
// each next one where the one before it ends (its 84-byte header plus the
// data size at offset 4). The walk goes on while at least 16 bytes are left
// and the data size is not negative. The listing and the reader both take
// their chunks from it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace conversion {

struct ChunkChain {
    std::vector<std::int64_t> starts;  // every chunk of the walk, in order
    std::int64_t end = 0;              // where the walk stopped: the first start it did not take
};

// The sizes are read in the byte order of the mark at offset 16 ("SOBT":
// big-endian, else little-endian). Large files whose chunks carry kind
// words are walked by several threads at once, each from the first place
// in its part of the file that looks like a chunk; each part's chunks are
// checked against the walk that comes from the start, so the chain is the
// same as one walk from the start gives.
ChunkChain WalkChunks(std::string_view bytes);

// The chain walked while the file is read (platform::ReadWatch): the thread
// that reads a part walks it as far as the bytes read so far allow (the
// first part from the start, each other part from the first place in it
// that looks like a chunk), never looking at a byte not read yet; finish
// then joins the parts' walks as WalkChunks does. The chain is the same as
// WalkChunks gives for the bytes read.
class ChunkWalkWhileRead {
public:
    ChunkWalkWhileRead();
    ~ChunkWalkWhileRead();
    ChunkWalkWhileRead(const ChunkWalkWhileRead&) = delete;
    ChunkWalkWhileRead& operator=(const ChunkWalkWhileRead&) = delete;

    // The first bytes of the file, seen before the read: the walk takes
    // the byte order and whether the chunks carry kind words from them.
    // finish checks them against the bytes read.
    void expect(std::string_view head);
    // The read's parts: part k covers [bounds[k], bounds[k + 1]).
    void begin(const std::vector<std::size_t>& bounds);
    // The bytes [from, to) of `part` are read; `block` is their block's
    // first byte. Called by one thread per part, in file order.
    void piece(std::size_t part, const char* block, std::size_t from, std::size_t to);
    // The chain of `bytes`, the file as read.
    ChunkChain finish(std::string_view bytes);

private:
    struct Part;
    struct Layout {
        bool typed = false;
        bool littleEndian = true;
        bool operator==(const Layout&) const = default;
    };
    static Layout layoutOf(std::string_view head);
    void advance(Part& w, const char* block) const;

    Layout expected_;
    bool expectedSet_ = false;
    std::int64_t size_ = 0;  // the size the read was begun with
    std::vector<Part> parts_;
};

// From this many chunks on, each part of a chain is gone over by a thread
// of its own (the listing, the records).
inline constexpr std::size_t kChunksPerPart = 25000;

}  // namespace conversion
