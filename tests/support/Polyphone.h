#pragma once
// Polyphone, the SFZ player the exported files are loaded into: found on
// the PATH and run without a shell, under a time limit.

#include <string>
#include <vector>

namespace exstest {

inline constexpr int kSecondsForPolyphone = 60;

// The program's path on the PATH; "" when it is not installed.
std::string findProgram(const std::string& name);

struct ProcessRun {
    int status = -1;  // exit status; 124 when the time ran out
    std::string output;
};

// Runs the command without a shell under `timeout`, with its output and
// errors in one text, offscreen and with `home` as its home and runtime
// folder.
ProcessRun runWithTimeLimit(std::vector<std::string> args, const std::string& home);

// Imports `sfzPath` into Polyphone and has it export the instrument again
// as SFZ into the folder `out` (made here): the path of the one SFZ file
// written there, or "" (and `run` tells why).
std::string roundTripThroughPolyphone(const std::string& sfzPath, const std::string& out, const std::string& home,
                                      ProcessRun& run);

// The lines that begin with "<region>".
std::size_t regionLines(const std::string& text);

}  // namespace exstest
