#pragma once
// The bytes of a file copy: what is read, how, and how much.
// docs/architecture.md, "The export's safety".

#include "platform/Destination.h"
#include "platform/Posix.h"

#include <sys/stat.h>

#include <string>

namespace platform::copying {

// Copies the first `st.st_size` bytes of `in` to `out` (the size the source
// had when it was opened). The holes of a sparse file stay holes: only its
// data is copied, and the copy is given its size at the end.
IoStatus copyContents(int in, int out, const struct stat& st);

// Reopens for reading the very file that the O_PATH descriptor `file`
// (`st`, a regular file) holds, so that nothing swapped in its place is ever
// opened: through `procFds` (/proc/self/fd). Without /proc, the name `name`
// in the folder `holder` is opened without blocking and must still be that
// file.
posix::UniqueFd openForReading(int procFds, int file, const struct stat& st, int holder, const std::string& name);

}  // namespace platform::copying
