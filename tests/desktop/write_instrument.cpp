// Writes a small EXS24 instrument (one group and sample, one zone unless
// asked for more) for the tests that start the program on one:
// write_instrument <path> little|big [zones]
#include "support/ExsWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const int zones = argc == 4 ? std::atoi(argv[3]) : 1;
    if (argc < 3 || argc > 4 || (std::string(argv[2]) != "little" && std::string(argv[2]) != "big") || zones < 1) {
        std::fprintf(stderr, "usage: write_instrument <path> little|big [zones]\n");
        return 2;
    }
    exstest::ExsBuilder b(std::string(argv[2]) == "big");
    b.name("Desktop Test").group({}).sample({});
    for (int z = 0; z < zones; ++z) b.zone({.rootKey = static_cast<std::uint8_t>(z % 128), .group = 0, .sample = 0});
    exstest::writeFile(argv[1], b.build());
    return 0;
}
