/*
 * Builds the message of an out-of-range read and reads zero-ended text. cString copies what
 * cStringView finds, so both follow one rule for where the text stops.
 */
#include "platform/ByteBuffer.h"

#include <cstring>

namespace platform {

ReadOutsideData::ReadOutsideData(std::int64_t offset, std::int64_t width, std::int64_t size)
    : std::out_of_range("read of " + std::to_string(width) + " bytes at offset " + std::to_string(offset) +
                        " outside data of " + std::to_string(size) + " bytes") {}

void ByteBuffer::throwOutside(std::int64_t offset, std::int64_t width) const {
    throw ReadOutsideData(offset, width, size());
}

std::string ByteBuffer::cString(std::int64_t offset, std::int64_t maxLength) const {
    return std::string(cStringView(offset, maxLength));
}

std::string_view ByteBuffer::cStringView(std::int64_t offset, std::int64_t maxLength) const {
    check(offset, 1);
    std::int64_t limit = size() - offset;
    // The search covers the bytes left, cut to maxLength when that is set and smaller. For
    // example, size 10, offset 8 and maxLength 5 give 2 bytes. A negative maxLength keeps all the
    // bytes left.
    if (maxLength >= 0 && maxLength < limit) limit = maxLength;
    const char* start = data_.data() + offset;
    const void* zero = std::memchr(start, 0, static_cast<std::size_t>(limit));
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - start) : static_cast<std::size_t>(limit);
    return std::string_view(start, length);
}

}  // namespace platform
