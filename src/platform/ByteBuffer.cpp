#include "platform/ByteBuffer.h"

#include <cstring>

namespace platform {

ReadOutsideData::ReadOutsideData(std::int64_t offset, std::int64_t width, std::int64_t size)
    : std::out_of_range("read of " + std::to_string(width) + " bytes at offset " +
                        std::to_string(offset) + " outside data of " + std::to_string(size) +
                        " bytes") {}

void ByteBuffer::check(std::int64_t offset, std::int64_t width) const {
    if (offset < 0 || width < 0 || offset > size() || width > size() - offset)
        throw ReadOutsideData(offset, width, size());
}

std::uint8_t ByteBuffer::uint8(std::int64_t offset) const {
    check(offset, 1);
    return static_cast<std::uint8_t>(data_[static_cast<std::size_t>(offset)]);
}

std::int8_t ByteBuffer::int8(std::int64_t offset) const {
    return static_cast<std::int8_t>(uint8(offset));
}

std::uint32_t ByteBuffer::uint32(std::int64_t offset) const {
    check(offset, 4);
    const auto* p = reinterpret_cast<const unsigned char*>(data_.data()) + offset;
    if (littleEndian_)
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    return std::uint32_t(p[3]) | (std::uint32_t(p[2]) << 8) | (std::uint32_t(p[1]) << 16) |
           (std::uint32_t(p[0]) << 24);
}

std::int32_t ByteBuffer::int32(std::int64_t offset) const {
    return static_cast<std::int32_t>(uint32(offset));
}

std::string ByteBuffer::cString(std::int64_t offset, std::int64_t maxLength) const {
    return std::string(cStringView(offset, maxLength));
}

std::string_view ByteBuffer::cStringView(std::int64_t offset, std::int64_t maxLength) const {
    check(offset, 1);
    std::int64_t limit = size() - offset;
    if (maxLength >= 0 && maxLength < limit) limit = maxLength;
    const char* start = data_.data() + offset;
    const void* zero = std::memchr(start, 0, static_cast<std::size_t>(limit));
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - start)
             : static_cast<std::size_t>(limit);
    return std::string_view(start, length);
}

std::string_view ByteBuffer::range(std::int64_t offset, std::int64_t length) const {
    check(offset, length);
    return std::string_view(data_.data() + offset, static_cast<std::size_t>(length));
}

}  // namespace platform
