#pragma once
// Which file or folder an entry is, as the system tells it: its device and
// inode. Two paths that lead to the same place give the same identity; a
// folder replaced by another under the same name gives another.

#include <cstdint>

namespace platform {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known = false;  // false: nothing was looked at
    bool operator==(const FileIdentity&) const = default;
};

}  // namespace platform
