#pragma once
// Which file or folder an entry is, as the system tells it: its device and
// inode. Two paths that lead to the same place give the same identity; a
// folder replaced by another under the same name gives another.

#include <cstdint>
#include <optional>

namespace platform {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known = false;  // false: nothing was looked at
    bool operator==(const FileIdentity&) const = default;
};

// A moment as the file system keeps it.
struct FileTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator==(const FileTime&) const = default;
};

// A folder known by its birth, not only by its number: a folder removed
// frees its inode number, and the file system may give it to the next
// folder made (ext4 does), which then has the same FileIdentity. Its birth
// time and its inode generation tell the two apart, each where the file
// system gives it; what it does not give stays unset, and two records are
// the same folder only when they agree in everything, set and unset alike.
struct BirthIdentity {
    FileIdentity identity;
    std::optional<FileTime> birth;            // statx's birth time
    std::optional<std::uint64_t> generation;  // the inode generation
    bool known() const { return identity.known; }
    bool operator==(const BirthIdentity&) const = default;
};

// Who may read a file that was read, as the read found the very file it
// read: its permission bits and group, whether its access ACL holds an
// entry beyond them, whether its last name was a link, and whether every
// user may read it on the way followed (every folder passable by all, the
// file readable by its group and by others, no ACL entry). What a file made
// from it may give: platform/TextOutput.h.
struct ReadRights {
    bool known = false;  // false: nothing was read
    BirthIdentity file;  // the very file, by its number and birth
    std::uint32_t mode = 0;
    std::uint32_t group = 0;
    bool aclBeyondMode = true;
    bool throughLink = false;
    bool openToAll = false;
};

}  // namespace platform
