#include "platform/Destination.h"

#include "platform/Posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace platform {

std::string IoStatus::reason() const {
    if (unsafeLink) return kUnsafeLinkReason;
    if (unsafeFolder) return kUnsafeFolderReason;
    if (note) return note;
    return error == 0 ? std::string() : posix::errnoText(error);
}

bool mayFollowLink(uid_t linkOwner, uid_t user) { return linkOwner == user || linkOwner == 0; }

bool mayUseFolder(uid_t owner, uid_t parentOwner, mode_t parentMode, uid_t user) {
    const bool shared = (parentMode & S_ISVTX) && (parentMode & S_IWOTH);
    return !shared || owner == user || owner == parentOwner;
}

namespace {

// Whether the existing folder `folderSt` in the open folder `parentFd` may
// be written into.
bool mayUse(int parentFd, const struct stat& folderSt) {
    struct stat parent;
    if (::fstat(parentFd, &parent) != 0) return false;
    return mayUseFolder(folderSt.st_uid, parent.st_uid, parent.st_mode, ::geteuid());
}

bool mayFollow(const struct stat& linkSt) { return mayFollowLink(linkSt.st_uid, ::geteuid()); }

}  // namespace

int openDestinationFolder(int parentFd, const std::string& name, IoStatus& status, mode_t mode) {
    if (::mkdirat(parentFd, name.c_str(), mode) != 0 && errno != EEXIST) {
        status = IoStatus::fromErrno(errno);
        return -1;
    }
    int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        posix::UniqueFd folder(fd);
        struct stat st;
        if (::fstat(folder.get(), &st) != 0) {
            status = IoStatus::fromErrno(errno);
            return -1;
        }
        if (!mayUse(parentFd, st)) {
            status = IoStatus::refusedFolder();
            return -1;
        }
        return folder.release();
    }
    const int error = errno;
    struct stat st;
    if ((error == ELOOP || error == ENOTDIR) && ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        if (!mayFollow(st)) {
            status = IoStatus::refusedLink();
            return -1;
        }
        fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) return fd;
        status = IoStatus::fromErrno(errno);
        return -1;
    }
    status = IoStatus::fromErrno(error);
    return -1;
}

IoStatus resolveDestinationFile(int folderFd, const std::string& name, int& folderOut, std::string& nameOut) {
    posix::UniqueFd folder(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!folder) return IoStatus::fromErrno(errno);
    std::string current = name;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::fstatat(folder.get(), current.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
            // A new name, or the file (or whatever else) to replace.
            folderOut = folder.release();
            nameOut = current;
            return {};
        }
        if (!mayFollow(st)) return IoStatus::refusedLink();
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = ::readlinkat(folder.get(), current.c_str(), buffer.data(), buffer.size());
        if (n < 0) return IoStatus::fromErrno(errno);
        if (static_cast<size_t>(n) >= buffer.size()) return IoStatus::fromErrno(ENAMETOOLONG);
        std::string target(buffer.data(), static_cast<size_t>(n));
        while (target.size() > 1 && target.back() == '/') target.pop_back();
        const auto slash = target.rfind('/');
        std::string next = slash == std::string::npos ? target : target.substr(slash + 1);
        if (next.empty() || next == "." || next == "..") return IoStatus::fromErrno(EISDIR);
        if (slash != std::string::npos) {
            const std::string where = slash == 0 ? std::string("/") : target.substr(0, slash);
            posix::UniqueFd nextFolder(::openat(folder.get(), where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!nextFolder) return IoStatus::fromErrno(errno);
            folder = std::move(nextFolder);
        }
        current = std::move(next);
    }
    return IoStatus::fromErrno(ELOOP);
}

}  // namespace platform
