#pragma once
// Calls by path for the tests, where the program works through open folders.

#include "platform/Destination.h"
#include "platform/FileIdentity.h"

#include <string>
#include <string_view>

namespace exstest {

// The device and inode of what `path` names (links followed), with its
// birth where the file system tells it; not known when it cannot be looked
// at. For a folder: what a conversion records of the folder it read the
// instrument through.
platform::BirthIdentity identityOf(const std::string& path);

// Who may read the file `path`, as a conversion that reads it records it;
// not known when it cannot be read.
platform::ReadRights rightsOf(const std::string& path);

// platform::writeFileAtomically for the file at `path`, its folder opened
// by its path.
platform::IoStatus writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace exstest
