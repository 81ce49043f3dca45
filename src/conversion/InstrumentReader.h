#pragma once

#include "conversion/ChunkChain.h"
#include "model/EXS24Records.h"

#include <functional>
#include <string_view>

namespace conversion {

// Reads the zones, groups and samples of an instrument file, chunk by chunk
// along its chain. Throws platform::ReadOutsideData when a read does not lie
// inside the data; the chain stops quietly at a negative chunk size or at
// fewer than 16 bytes left. The zones' names are views into `bytes`, which
// must outlive the records. `chain` must be WalkChunks(bytes). `pass`, when
// given, is called before each kChunksPerPass chunks; it may throw to end
// the read.
model::Instrument ReadInstrument(std::string_view bytes, const ChunkChain& chain,
                                 const std::function<void()>& pass = {});
model::Instrument ReadInstrument(std::string_view bytes);  // test-seam: walks the chain itself

}  // namespace conversion
