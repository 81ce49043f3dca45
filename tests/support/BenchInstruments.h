#pragma once
// Instruments and folders the benchmarks work on, built in a temporary
// folder.

#include "support/TempDir.h"

#include <string>
#include <vector>

namespace exstest {

// An instrument "Library/Bench.exs" of `zones` zones in 64 groups over 2,000
// samples whose files lie in "Library/Bench Samples", where the sample
// search finds them. Gives the instrument's path; the sample files' paths go
// to `samplePaths` when given.
std::string writeBenchInstrument(const TempDir& dir, int zones, std::vector<std::string>* samplePaths = nullptr);

// `count` empty instruments ("Instrument <n>.exs", every third ".EXS") with
// an SFZ file beside every second one.
void writeInstrumentFolder(const TempDir& dir, int count = 10000);

}  // namespace exstest
