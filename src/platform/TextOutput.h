#pragma once
// Files written so that a reader never sees a half-written file.

#include "platform/Destination.h"

#include <string>
#include <string_view>

namespace platform {

// Puts `bytes`, exactly as given, into the file `name` inside the open
// folder `folderFd`: written to a new file in the same folder that gets its
// name only when complete and flushed to the disk (see TempName.h),
// replacing an existing file whole. A link at `name` is followed to the
// file it leads to only under the link rule of Destination.h; otherwise
// nothing is written. An existing file keeps its permission bits only when
// it belongs to the user who writes (set-ID and sticky bits never): a
// group-shared SFZ file written again by another member of the group gets
// the default bits, the umask applied. On any failure the previous file
// stays as it was, and the status says why.
IoStatus writeFileAtomically(int folderFd, const std::string& name, std::string_view bytes);

}  // namespace platform
