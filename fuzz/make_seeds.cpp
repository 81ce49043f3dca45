// Writes a few built instruments as the fuzzers' starting corpora: into the
// first folder for fuzz_instrument, and, when a second folder is given, the
// same and more instruments with option bytes behind them for
// fuzz_conversion (see there for the layout).
#include "support/ExsWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace exstest;

// Stands for the fuzzer's sample folder (fuzz_conversion replaces it).
const std::string kFolder = "/tmp/quorvel-fuzz-XXXXXX";

std::string withOptions(const std::string& instrument, const std::string& freeText, std::uint8_t flags) {
    return instrument + freeText + static_cast<char>(freeText.size()) + static_cast<char>(flags);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    ExsBuilder little;
    little.group({.name = "G", .byte159 = 36, .selector = 1}).sample({.name = "a.wav", .path = "Disk:A"});
    little.zone({.flags = 9, .loopStart = 5, .loopEnd = 50, .loopTune = 2, .loopOn = 1, .group = 0});
    writeFile(dir + "/little.exs", little.build());
    ExsBuilder big(true);
    big.headerKind(0x01000000).group({.selector = 3, .byte169 = 1, .dataSize = 85});
    big.sample({.name = "b.wav", .altName = "long.wav", .dataSize = 592}).zone({.group = 0, .sample = 0});
    writeFile(dir + "/big.exs", big.build());
    // A chunk after all the counted ones: listed without a prefix.
    ExsBuilder extra;
    extra.sample({.name = "a.wav"}).zone({}).raw({exstest::kZoneKind, "after", 0, std::string(8, '\0')});
    writeFile(dir + "/extra.exs", extra.build());
    if (argc < 3) return 0;

    const std::string conv = argv[2];
    // Samples beside the instrument, in its sample folders, under a
    // recorded path, a folder as a sample, a link, and missing ones.
    ExsBuilder found;
    found.group({.name = "Soft", .veloLow = 0, .veloHigh = 63}).group({.name = "Loud", .veloLow = 64});
    found.group({.name = "Switch", .byte159 = 36, .selector = 1, .keyLow = 40, .keyHigh = 50});
    found.sample({.name = "a.wav", .path = kFolder})
        .sample({.name = "b.wav", .path = "Old Disk:Fuzz"})
        .sample({.name = "d.wav", .path = kFolder + ":Disk:A"})
        .sample({.name = "Kit", .path = kFolder})
        .sample({.name = "link.wav"})
        .sample({.name = "c.wav", .path = "Gone"});
    found.zone({.flags = 8, .rootKey = 60, .keyLow = 55, .keyHigh = 65, .veloHigh = 63, .group = 0, .sample = 0})
        .zone({.flags = 8, .rootKey = 60, .keyLow = 55, .keyHigh = 65, .veloLow = 64, .group = 1, .sample = 1})
        .zone({.rootKey = 72, .loopStart = 10, .loopEnd = 400, .loopOn = 1, .group = 2, .sample = 2})
        .zone({.rootKey = 36, .group = -1, .sample = 3})
        .zone({.rootKey = 48, .group = 0, .sample = 4})
        .zone({.rootKey = 50, .group = 1, .sample = 5});
    ExsBuilder missing;
    missing.sample({.name = "missing.wav", .path = kFolder}).sample({.name = "dead.wav"});
    missing.zone({.sample = 0}).zone({.sample = 1}).zone({.sample = 0, .deleted = true});
    ExsBuilder named;
    named.name("Caf\xC3\xA9 Keys").group({.name = "\xC3\x89t\xC3\xA9"});
    named.sample({.name = "N\xC3\xA9"
                          "e 60.wav",
                  .path = kFolder + ":Caf\xC3\xA9 Keys Samples"});
    named.zone({.name = "N\xC3\xA9"
                        "e",
                .loopTune = -3,
                .group = 0,
                .sample = 0});

    const std::vector<std::pair<std::string, std::string>> instruments = {
        {"little", little.build()}, {"big", big.build()},         {"extra", extra.build()},
        {"found", found.build()},   {"missing", missing.build()}, {"named", named.build()}};
    // Each path mode; mode 1 with the copy option ticked, mode 4 with a
    // folder of its own and with the sample folder.
    const std::vector<std::pair<std::string, std::uint8_t>> flagSets = {
        {"1", 0x00 | 0x30 | 0x0C}, {"2", 0x01 | 0x0C}, {"3", 0x02 | 0x04 | 0x40}, {"4", 0x03 | 0x08 | 0x80}};
    for (const auto& [name, bytes] : instruments) {
        for (const auto& [mode, flags] : flagSets) {
            const std::string freeText = mode == "4" ? kFolder + "/Fuzz Samples/" : std::string();
            writeFile(conv + "/" + name + "-" + mode, withOptions(bytes, freeText, flags));
        }
        writeFile(conv + "/" + name + "-4-text", withOptions(bytes, " Samples ", 0xC3));
    }
    return 0;
}
