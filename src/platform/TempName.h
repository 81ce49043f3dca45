#pragma once
// Files named only when complete; what a kill leaves: docs/architecture.md, "The export's safety".

#include "platform/Posix.h"

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// A fresh name of the form ".quorvel-<16 hex digits>.tmp", its digits
// random: names seen do not tell the next ones.
std::string makeTempName();
// Whether `name` has that form.
bool isTempName(std::string_view name);

// Removes this user's own temporary files of that form older than a minute
// from the open folder `folderFd` (left by a kill); younger ones may be in
// use, and other users' are theirs.
void removeStaleTempFiles(int folderFd);

// test-seam: false makes every file named from the start, as where the
// kernel has no O_TMPFILE. True in the program.
extern bool anonymousTempFiles;

// A file being written in a folder, not yet under its final name.
class PendingFile {
public:
    // Makes the file in the open folder `folderFd` (opened for writing, the
    // umask applied to `mode`); check `valid()`, errno says why not.
    PendingFile(int folderFd, mode_t mode);
    ~PendingFile();  // a file not committed is removed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }

    // Flushes the content to the disk, closes the file and gives it the name
    // `name` in the folder; an existing entry of that name is replaced whole.
    // `syncNew` also flushes a file that replaces nothing. False (errno set)
    // when anything failed; the folder is then as it was.
    bool commit(const std::string& name, bool syncNew);

private:
    bool linkUnderTempName(std::string& tempName);

    int folderFd_;
    posix::UniqueFd fd_;
    std::string tempName_;  // the name of a named file ("" for an anonymous one)
};

}  // namespace platform
