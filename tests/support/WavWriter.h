#pragma once
// Real WAV files for tests and the demo instrument: 16-bit mono PCM.

#include <string>

namespace exstest {

// A decaying sine of `frames` frames at `rate` frames per second.
std::string wav(double frequency, int frames, int rate);

}  // namespace exstest
