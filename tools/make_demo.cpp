// Writes the demo instrument that the README uses: "Demo Piano.exs" and a
// few short generated WAV samples in "Demo Piano Samples/" beside it.
#include "support/ExsWriter.h"
#include "support/WavWriter.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Generates four half-second sine-tone WAV files and an EXS instrument that maps them, in the
// directory given as the first argument or "resources/demo". Each note's sample is written to disk
// and recorded as a sample entry, and a zone in group 0 points at it by index. A release zone
// reuses sample 0, and the groups and samples are added after all zones before build writes the
// file.
int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "resources/demo";
    std::filesystem::create_directories(dir + "/Demo Piano Samples");
    constexpr int kRate = 22050, kFrames = 11025;
    struct Note {
        const char* name;
        int key, low, high;
    };
    // The key ranges join without gaps: 0–62, 63–65, 66–69 and 70–127.
    const Note notes[] = {{"Piano C3.wav", 60, 0, 62},
                          {"Piano E3.wav", 64, 63, 65},
                          {"Piano G3.wav", 67, 66, 69},
                          {"Piano C4.wav", 72, 70, 127}};
    // Zone chunks first, then groups, then samples, as the format stores them.
    exstest::ExsBuilder b;
    b.name("Demo Piano");
    std::vector<exstest::SampleSpec> samples;
    int index = 0;
    for (const auto& n : notes) {
        // Equal temperament from the root key, with key 69 at 440 Hz; key 60 gives 440·2^(−9/12) ≈
        // 261.6 Hz.
        const double frequency = 440.0 * std::pow(2.0, (n.key - 69) / 12.0);
        const std::string bytes = exstest::wav(frequency, kFrames, kRate);
        exstest::writeFile(dir + "/Demo Piano Samples/" + n.name, bytes);
        samples.push_back({.name = n.name,
                           .path = "Macintosh HD:Libraries:Demo Piano Samples:",
                           .dataOffset = 44,
                           .length = kFrames,
                           .rate = kRate,
                           .fileSize = static_cast<std::int32_t>(bytes.size())});
        // The sample index must match the push order into samples, and the loop 2000–9000 stays
        // inside the 11025 frames.
        b.zone({.name = n.name,
                .rootKey = static_cast<std::uint8_t>(n.key),
                .keyLow = static_cast<std::uint8_t>(n.low),
                .keyHigh = static_cast<std::uint8_t>(n.high),
                .loopStart = 2000,
                .loopEnd = 9000,
                .loopOn = 1,
                .group = 0,
                .sample = index});
        ++index;
    }
    // Covers every key and plays sample 0, the C3 tone, in group 1.
    b.zone({.name = "Release C3", .flags = 1, .rootKey = 60, .keyLow = 0, .keyHigh = 127, .group = 1, .sample = 0});
    b.group({.name = "Sustain", .polyphony = 16, .veloLow = 0, .veloHigh = 127});
    b.group({.name = "Release", .volume = -12, .trigger = 1});
    for (const auto& s : samples) b.sample(s);
    exstest::writeFile(dir + "/Demo Piano.exs", b.build());
    return 0;
}
