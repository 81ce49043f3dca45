/*
 * Finds every chunk start by hopping from each header to the next with that chunk's data size,
 * read in the byte order the mark selects. The listing and the reader then take their chunks at
 * those starts.
 */
#include "conversion/ChunkChain.h"

#include "conversion/ExsLayout.h"
#include "platform/ByteBuffer.h"

namespace conversion {

ChunkChain WalkChunks(std::string_view bytes, const std::function<void()>& pass) {
    platform::ByteBuffer b(bytes);
    // The mark is checked only when the bytes reach past it; "SOBT" switches the sizes to
    // big-endian, otherwise the buffer keeps its own order.
    if (bytes.size() >= exs::kByteOrderMark + 4 && bytes.substr(exs::kByteOrderMark, 4) == "SOBT")
        b.setLittleEndian(false);
    ChunkChain chain;
    // Every chunk takes at least its header: room for as many as fit.
    chain.starts.reserve(bytes.size() / exs::kChunkHeaderSize + 1);
    std::int64_t start = 0;
    while (start + exs::kSmallestChainStep <= b.size()) {
        // Summed in 64 bits, so adding the header to a large 32-bit size cannot overflow.
        const std::int64_t length = std::int64_t{b.int32(start + exs::kDataSize)} + exs::kChunkHeaderSize;
        // A negative size ends the walk, and that chunk's start becomes the chain's end.
        if (length < exs::kChunkHeaderSize) break;
        // No pass before the first chunk; then one before chunks 4096, 8192 and so on.
        if (pass && !chain.starts.empty() && chain.starts.size() % kChunksPerPass == 0) pass();
        chain.starts.push_back(start);
        start += length;
    }
    chain.end = start;
    return chain;
}

}  // namespace conversion
