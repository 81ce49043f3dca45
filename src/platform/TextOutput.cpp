#include "platform/TextOutput.h"

#include "platform/Posix.h"
#include "platform/TempName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

IoStatus writeFileAtomically(const std::string& path, std::string_view bytes) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return IoStatus::fromErrno(EISDIR);
    const std::string folderPath = slash == 0 ? std::string("/") : path.substr(0, slash);

    posix::UniqueFd given(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!given) return IoStatus::fromErrno(errno);
    int resolved = -1;
    std::string name;
    const IoStatus where = resolveDestinationFile(given.get(), path.substr(slash + 1), resolved, name);
    if (!where.ok()) return where;
    posix::UniqueFd folder(resolved);
    removeStaleTempFiles(folder.get());

    struct stat existing;
    const bool replacing = ::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) return IoStatus::fromErrno(EISDIR);

    PendingFile file(folder.get(), 0666);
    if (!file.valid()) return IoStatus::fromErrno(errno);
    if (!posix::writeAll(file.fd(), bytes)) return IoStatus::fromErrno(errno);
    if (replacing && S_ISREG(existing.st_mode) && ::fchmod(file.fd(), existing.st_mode & 07777) != 0)
        return IoStatus::fromErrno(errno);
    if (!file.commit(name, true)) return IoStatus::fromErrno(errno);
    ::fsync(folder.get());  // the new name on the disk; some file systems refuse this
    return {};
}

}  // namespace platform
