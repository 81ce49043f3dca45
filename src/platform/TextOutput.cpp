#include "platform/TextOutput.h"

#include "platform/Posix.h"
#include "platform/TempName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

IoStatus writeFileAtomically(int folderFd, const std::string& name, std::string_view bytes) {
    if (name.empty() || name.find('/') != std::string::npos) return IoStatus::fromErrno(EISDIR);
    int resolved = -1;
    std::string finalName;
    const IoStatus where = resolveDestinationFile(folderFd, name, resolved, finalName);
    if (!where.ok()) return where;
    posix::UniqueFd folder(resolved);
    removeStaleTempFiles(folder.get());

    struct stat existing;
    const bool replacing = ::fstatat(folder.get(), finalName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) return IoStatus::fromErrno(EISDIR);

    PendingFile file(folder.get(), 0666);
    if (!file.valid()) return IoStatus::fromErrno(errno);
    if (!posix::writeAll(file.fd(), bytes)) return IoStatus::fromErrno(errno);
    // Only the user's own file hands its bits on, and only its permission bits.
    const bool keepBits = replacing && S_ISREG(existing.st_mode) && existing.st_uid == ::geteuid();
    if (keepBits && ::fchmod(file.fd(), existing.st_mode & 0777) != 0) return IoStatus::fromErrno(errno);
    if (!file.commit(finalName, true)) return IoStatus::fromErrno(errno);
    ::fsync(folder.get());  // the new name on the disk; some file systems refuse this
    return {};
}

}  // namespace platform
