// Writes a small EXS24 instrument (one zone, group and sample) for the
// desktop install test: write_instrument <path> little|big
#include "support/ExsWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[2]) != "little" && std::string(argv[2]) != "big")) {
        std::fprintf(stderr, "usage: write_instrument <path> little|big\n");
        return 2;
    }
    exstest::ExsBuilder b(std::string(argv[2]) == "big");
    b.name("Desktop Test").group({}).sample({}).zone({.group = 0, .sample = 0});
    exstest::writeFile(argv[1], b.build());
    return 0;
}
