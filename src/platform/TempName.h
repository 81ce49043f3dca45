#pragma once
// Temporary files beside the file they will replace, for writes that end in
// a rename. The names are short, hidden and unlikely to meet a user's file.

#include <sys/types.h>

#include <string>

namespace platform {

// A fresh name of the form ".quorvel-<16 hex digits>.tmp".
std::string makeTempName();

// Creates a new file of a fresh temporary name inside the folder `dirFd`
// (O_EXCL, opened for writing, the process's umask applied to `mode`) and
// gives its descriptor, with its name in `nameOut`; -1 when no file can be
// made there.
int createTempFile(int dirFd, mode_t mode, std::string& nameOut);

}  // namespace platform
