#pragma once
// Fixed points where the tests make a failure happen.

namespace platform {

// test-seam: when set, called at fixed points of a write ("content written"
// once the content is complete and before it is named, "linked under
// temporary name" before the rename over an existing file, "copy chunk"
// after each chunk of a file copy, "source checked" when a source to copy
// has been opened without being read and found a regular file, before it
// is opened for reading, "sample folder closed" when an export has closed
// the sample folder after one entry of its copy list, before it opens it
// again for the next, "instrument checked" when the instrument to read
// has been looked at the same way, before it is opened for reading, "main
// window controls made" while the main window
// is built, "selection copied" when the preview copies its selection, and
// in a conversion "survey shown" once the sample survey has been handed to
// its hook). Unset in the program.
using FaultHook = void (*)(const char* point);
inline FaultHook faultHook = nullptr;
inline void faultPoint(const char* point) {
    if (faultHook) faultHook(point);
}

}  // namespace platform
