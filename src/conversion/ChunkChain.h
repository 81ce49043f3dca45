#pragma once
// The chain of chunks of an instrument file: the first chunk starts at 0,
// each next one where the one before it ends (its 84-byte header plus the
// data size at offset 4). The walk goes on while at least 16 bytes are left
// and the data size is not negative. The listing and the reader both take
// their chunks from it.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace conversion {

struct ChunkChain {
    std::vector<std::int64_t> starts;  // every chunk of the walk, in order
    std::int64_t end = 0;              // where the walk stopped: the first start it did not take
};

// The listing and the reader make a pass (a call of their `pass`) before
// each this many chunks.
inline constexpr std::size_t kChunksPerPass = 4096;

// The sizes are read in the byte order of the mark at offset 16 ("SOBT":
// big-endian, else little-endian). `pass`, when given, is called before
// each kChunksPerPass chunks after the first; it may throw to end the walk.
ChunkChain WalkChunks(std::string_view bytes, const std::function<void()>& pass = {});

}  // namespace conversion
