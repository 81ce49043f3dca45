#pragma once
// Who may read a file besides its mode tells: access control lists, read
// from their extended attributes (no ACL library). What the export makes of
// them: docs/architecture.md, "The export's safety".

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace platform {

// Whether the file or folder open as `fd` (any descriptor, O_PATH ones too)
// carries an access ACL with an entry beyond its permission bits (a named
// user or group). True also when that cannot be told.
bool hasAclBeyondMode(int fd);

// Whether another user than `user` may make, remove or rename entries in
// the folder `st` (open as `fd`, O_PATH too): its owner is neither `user`
// nor root, its group or others have the write bit, or its access ACL has
// an entry beyond its bits (read only where the rest leaves it in doubt).
// True also when that cannot be told.
bool anotherUserMayWrite(int fd, const struct stat& st, uid_t user);

// Whether the open folder `fd` carries a default ACL, which every entry made
// in it takes.
bool hasDefaultAcl(int fd);

// The permission bits that a file or folder made in the open folder
// `parentFd` with `mode` gets from the system: the default ACL's, when the
// folder has one, else the umask's.
mode_t bitsOfNewEntry(int parentFd, mode_t mode);

// Removes the access ACL (and the default ACL, for a folder) of the open
// file or folder `fd` (an O_PATH one through its /proc path): what is left
// are its permission bits. False (errno set) when an ACL stays.
bool removeAcls(int fd, bool folder);

// The process's file mode creation mask, read without changing it where
// the system tells it.
mode_t currentUmask();

// "/proc/self/fd/<fd>": the file open as `fd`, by a path.
std::string procFdPath(int fd);
// Whether such paths can be used here (/proc mounted).
bool procFdUsable();

}  // namespace platform
