#pragma once
// Starting another program. The program is started directly, with its
// arguments as a list of bytes: no shell reads them, so quotes, spaces, "$",
// ";" and the like in a file name reach the program unchanged, and nothing
// else runs; a name that is not UTF-8 arrives as the same bytes.

#include <string>
#include <vector>

namespace platform {

// Starts `program` (an absolute path) with `arguments`, detached: it goes on
// running on its own after we return, and nobody waits for it. False when
// it could not be started.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace platform
