// Writes a few built instruments as the fuzzer's starting corpus.
#include "support/ExsWriter.h"

#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    using namespace exstest;
    ExsBuilder little;
    little.group({.name = "G", .byte159 = 36, .selector = 1}).sample({.name = "a.wav", .path = "Disk:A"});
    little.zone({.flags = 9, .loopStart = 5, .loopEnd = 50, .loopTune = 2, .loopOn = 1, .group = 0});
    writeFile(dir + "/little.exs", little.build());
    ExsBuilder big(true);
    big.headerKind(0x01000000).group({.selector = 3, .byte169 = 1, .dataSize = 85});
    big.sample({.name = "b.wav", .altName = "long.wav", .dataSize = 592}).zone({.group = 0, .sample = 0});
    writeFile(dir + "/big.exs", big.build());
    return 0;
}
