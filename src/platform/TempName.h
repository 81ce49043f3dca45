#pragma once
// Files named only when complete; what a kill leaves: docs/architecture.md, "The export's safety".

#include "platform/Posix.h"

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// A fresh name of the form ".quorvel-<16 hex digits>.tmp".
std::string makeTempName();
// Whether `name` has that form.
bool isTempName(std::string_view name);

// Removes this user's own temporary files of that form older than a minute
// from the open folder `folderFd` (left by a kill); younger ones may be in
// use, and other users' are theirs.
void removeStaleTempFiles(int folderFd);

// test-seam: when set, called at fixed points of a write ("content written"
// once the content is complete and before it is named, "linked under
// temporary name" before the rename over an existing file, "copy chunk"
// after each chunk of a file copy, "source checked" when a source to copy
// has been opened without being read and found a regular file, before it
// is opened for reading, "main window controls made" while the main window
// is built). Unset in the program.
using FaultHook = void (*)(const char* point);
extern FaultHook faultHook;
inline void faultPoint(const char* point) {
    if (faultHook) faultHook(point);
}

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
