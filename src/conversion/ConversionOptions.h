#pragma once
// What a conversion run is asked to do, and the two texts it shows, shared
// by the run, the SFZ writer and the sample-path modes.

#include <string>

namespace conversion {

enum class SamplePathMode { NoPathOffset = 1, TopFolder = 2, FullPath = 3, FreeText = 4 };

struct ConversionOptions {
    SamplePathMode pathMode = SamplePathMode::TopFolder;
    std::string freeTextFolder;  // the folder typed for mode 4, untrimmed
    bool usePitchKeycenter = true;
    bool includeLoopInfo = true;
    // The copy option as the previous run (and the user) left it.
    bool copyOptionEnabled = false;
    bool copyOptionTicked = false;
    std::string appNameAndVersion;
};

inline constexpr const char* kCopyCaption = "Copy Samples to SFZ-Directory";
inline constexpr const char* kLoopTuneMessage =
    "Attention!! The original files uses the unsupported sfz parameter loop_tune - your "
    "sfz-samples might be out of tune!";

}  // namespace conversion
