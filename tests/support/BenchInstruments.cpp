/*
 * Writes the benchmark inputs into a temporary folder: one large EXS instrument built through
 * ExsBuilder, whose sample files are placeholders holding only "RIFF", and a folder of empty
 * instrument files made directly with open(2).
 */
#include "support/BenchInstruments.h"

#include "support/ExsWriter.h"

#include <fcntl.h>
#include <unistd.h>

namespace exstest {

std::string writeBenchInstrument(const TempDir& dir, int zones, std::vector<std::string>* samplePaths) {
    constexpr int kGroups = 64;
    constexpr int kSamples = 2000;
    const std::string folder = dir.mkdir("Library/Bench Samples");
    ExsBuilder b;
    b.name("Bench");
    // Every group gets the same velocity range, 0 to 100, and a name made from its index.
    for (int g = 0; g < kGroups; ++g) b.group({.name = "Group " + std::to_string(g), .veloLow = 0, .veloHigh = 100});
    for (int s = 0; s < kSamples; ++s) {
        const std::string name = "Sample " + std::to_string(s) + ".wav";
        const std::string path = dir.write("Library/Bench Samples/" + name, "RIFF");
        if (samplePaths) samplePaths->push_back(path);
        // Each sample chunk records the folder, not the file's own path, as its path text, with a
        // fixed length of 100000.
        b.sample({.name = name, .path = folder, .length = 100000});
    }
    // Zone fields cycle with the index so that zones differ. Every third zone (z % 3 == 0) gets
    // flag 8, root keys wrap at 128, starts run 0 to 6 and loops alternate off and on. For
    // example, zone 130 uses group 130 % 64 = 2 and sample 130.
    for (int z = 0; z < zones; ++z)
        b.zone({.flags = static_cast<std::uint8_t>(z % 3 == 0 ? 8 : 0),
                .rootKey = static_cast<std::uint8_t>(z % 128),
                .veloLow = 1,
                .veloHigh = 99,
                .start = z % 7,
                .end = 5000,
                .loopStart = 100,
                .loopEnd = 4000,
                .loopOn = static_cast<std::uint8_t>(z % 2),
                .group = z % kGroups,
                .sample = z % kSamples});
    const std::string path = dir / "Library/Bench.exs";
    writeFile(path, b.build());
    return path;
}

void writeInstrumentFolder(const TempDir& dir, int count) {
    // Empty files made by one call each: 150,000 of them take seconds.
    auto touch = [&](const std::string& name) {
        // A failed open is skipped without a report, and the folder then holds fewer files.
        const int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    };
    for (int i = 0; i < count; ++i) {
        const std::string base = "Instrument " + std::to_string(i);
        // i % 3 is zero for indices 0, 3, 6 and so on, so those get ".EXS" and the other two in
        // three get ".exs".
        touch(base + (i % 3 ? ".exs" : ".EXS"));
        if (i % 2 == 0) touch(base + ".sfz");
    }
}

}  // namespace exstest
