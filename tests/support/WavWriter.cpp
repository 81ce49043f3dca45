/*
 * Builds a whole WAV file in memory: 16-bit mono PCM samples, little-endian, after the standard
 * 44-byte RIFF header.
 */
#include "support/WavWriter.h"

#include <cmath>
#include <cstdint>

namespace exstest {

namespace {

void put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(s, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

std::string wav(double frequency, int frames, int rate) {
    std::string data;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The 0.6 peak keeps every sample well inside the int16 range.
        const double v = std::sin(2 * M_PI * frequency * t) * std::exp(-3.0 * t) * 0.6;
        put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767)));
    }
    std::string out = "RIFF";
    // The RIFF size leaves out its first 8 bytes. For example, 100 frames give 200 data bytes, so
    // this field holds 236 and the file is 244 bytes long.
    put32(out, static_cast<std::uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<std::uint32_t>(rate));
    // Byte rate and block align assume one channel of 2-byte samples.
    put32(out, static_cast<std::uint32_t>(rate * 2));
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}

}  // namespace exstest
