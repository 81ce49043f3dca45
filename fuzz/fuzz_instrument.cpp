// Feeds arbitrary bytes to the chunk listing, the chunk walk and the whole
// conversion. Reads outside the data must end as ReadOutsideData, never as
// a crash or a sanitizer report.
#include "conversion/ChunkListing.h"
#include "conversion/ConversionRun.h"
#include "conversion/InstrumentReader.h"
#include "platform/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string listing = conversion::LiesEXSEin(bytes);
    try {
        conversion::ReadInstrument(bytes);
    } catch (const platform::ReadOutsideData&) {
    }
    if (!listing.empty()) {
        conversion::ConversionOptions options;
        options.pathMode = static_cast<conversion::SamplePathMode>(1 + size % 4);
        conversion::ConvertBytes("/nonexistent-quorvel-fuzz/Fuzz.exs", bytes, options);
    }
    return 0;
}
