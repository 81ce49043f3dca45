#pragma once
// The operating system's version as "major.minor.revision": on Linux the
// kernel release's three leading numbers, 0 where one is missing.

#include <string>
#include <string_view>

namespace platform {

// "6.1.0-18-amd64" -> "6.1.0", "5.15" -> "5.15.0", "" -> "0.0.0".
std::string versionTextFromRelease(std::string_view release);

// The version text of the running kernel.
std::string osVersionText();

}  // namespace platform
