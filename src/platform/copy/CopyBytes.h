#pragma once
// The bytes of a file copy: what is read, how, and how much.
// docs/architecture.md, "The export's safety".

#include "platform/Destination.h"

#include <sys/stat.h>

namespace platform::copying {

// Copies the first `st.st_size` bytes of `in` to `out` (the size the source
// had when it was opened). The holes of a sparse file stay holes: only its
// data is copied, and the copy is given its size at the end. Where the file
// system does not tell its holes, its blocks of zeros are left holes.
IoStatus copyContents(int in, int out, const struct stat& st);

}  // namespace platform::copying
