#pragma once
// A block of bytes with a byte-order flag. Every read is bounds-checked: a
// read that does not lie wholly inside the data throws ReadOutsideData.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class ReadOutsideData : public std::out_of_range {
public:
    ReadOutsideData(std::int64_t offset, std::int64_t width, std::int64_t size);
};

// The buffer reads bytes that it does not own: whoever makes it keeps the
// bytes alive for as long as the buffer is used.
class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::string_view bytes) : data_(bytes) {}
    explicit ByteBuffer(std::string&&) = delete;  // would outlive its bytes

    std::int64_t size() const { return static_cast<std::int64_t>(data_.size()); }
    const char* data() const { return data_.data(); }  // for asking for bytes ahead of their reads

    // New buffers read little-endian until the flag is changed.
    void setLittleEndian(bool little) { littleEndian_ = little; }

    std::uint8_t uint8(std::int64_t offset) const {
        check(offset, 1);
        return static_cast<std::uint8_t>(data_[static_cast<std::size_t>(offset)]);
    }
    std::int8_t int8(std::int64_t offset) const { return static_cast<std::int8_t>(uint8(offset)); }
    std::uint32_t uint32(std::int64_t offset) const {
        check(offset, 4);
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data()) + offset;
        if (littleEndian_)
            return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                   (std::uint32_t(p[3]) << 24);
        return std::uint32_t(p[3]) | (std::uint32_t(p[2]) << 8) | (std::uint32_t(p[1]) << 16) |
               (std::uint32_t(p[0]) << 24);
    }
    std::int32_t int32(std::int64_t offset) const { return static_cast<std::int32_t>(uint32(offset)); }

    // Bytes from offset up to the first zero byte (excluded). The text ends
    // at the zero byte, after maxLength bytes (when maxLength >= 0), or at
    // the end of the data, whichever comes first. The offset itself must lie
    // inside the data.
    std::string cString(std::int64_t offset, std::int64_t maxLength = -1) const;
    std::string_view cStringView(std::int64_t offset, std::int64_t maxLength = -1) const;

    // Exactly `length` bytes from offset.
    std::string_view range(std::int64_t offset, std::int64_t length) const {
        check(offset, length);
        return data_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }

private:
    void check(std::int64_t offset, std::int64_t width) const {
        if (offset < 0 || width < 0 || offset > size() || width > size() - offset) throwOutside(offset, width);
    }
    [[noreturn]] void throwOutside(std::int64_t offset, std::int64_t width) const;

    std::string_view data_;
    bool littleEndian_ = true;
};

}  // namespace platform
