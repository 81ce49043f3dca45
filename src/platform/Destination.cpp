#include "platform/Destination.h"

#include "platform/AccessRights.h"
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
bool mayUse(int parentFd, const struct stat& folderSt, uid_t user) {
    struct stat parent;
    if (::fstat(parentFd, &parent) != 0) return false;
    return mayUseFolder(folderSt.st_uid, parent.st_uid, parent.st_mode, user);
}

// The text of the link `name` in the open folder `folderFd`.
IoStatus readLink(int folderFd, const std::string& name, std::string& target) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlinkat(folderFd, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return IoStatus::fromErrno(errno);
    if (static_cast<size_t>(n) >= buffer.size()) return IoStatus::fromErrno(ENAMETOOLONG);
    target.assign(buffer.data(), static_cast<size_t>(n));
    return {};
}

// Opens the folder that `path` names from the open folder `startFd`, one
// name at a time, so that every link on the way, a link inside a link's
// target too, is followed only under the link rule (for `user`). Gives the
// descriptor, or -1 with `status` saying why.
int openFolderUnderLinkRule(int startFd, const std::string& path, IoStatus& status, uid_t user) {
    posix::UniqueFd current(::fcntl(startFd, F_DUPFD_CLOEXEC, 0));
    std::vector<std::string> rest;  // the names still to walk, the next one last
    // Puts the names of `text` before the rest; from the root when it is absolute.
    const auto walkNext = [&](const std::string& text) {
        posix::pushNames(text, rest);
        if (!text.empty() && text.front() == '/') current.reset(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    };
    walkNext(path);
    for (int links = 0; current && !rest.empty();) {
        const std::string name = std::move(rest.back());
        rest.pop_back();
        struct stat st;
        if (::fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
        if (S_ISLNK(st.st_mode)) {
            if (!mayFollowLink(st.st_uid, user)) {
                status = IoStatus::refusedLink();
                return -1;
            }
            if (++links > 40) {
                errno = ELOOP;
                break;
            }
            std::string target;
            if (const IoStatus read = readLink(current.get(), name, target); !read.ok()) {
                status = read;
                return -1;
            }
            walkNext(target);
            continue;
        }
        const int next = openFolderToFill(current.get(), name.c_str(), O_NOFOLLOW);
        if (next < 0) break;
        current.reset(next);
    }
    if (!current || !rest.empty()) {
        status = IoStatus::fromErrno(errno);
        return -1;
    }
    return current.release();
}

// Gives the folder `fd` (`st`), made owner-only in `parentFd`, its bits
// from `mode`. Where it must carry no ACL (`withoutAcl`), what was made
// decides: an ACL it took, from a default ACL seen before (`inherits`) or
// given to `parentFd` since, is removed first.
bool giveMadeFolderBits(int fd, int parentFd, const struct stat& st, mode_t mode, bool inherits, bool withoutAcl) {
    if (!withoutAcl) return ::fchmod(fd, bitsOfNewEntry(parentFd, mode) | (st.st_mode & S_ISGID)) == 0;
    const bool took = inherits || hasAclBeyondMode(fd) || hasDefaultAcl(fd);
    if (took && !removeAcls(fd, true)) return false;
    if (!took && (mode & 07777) == S_IRWXU) return true;  // made with its bits already
    return ::fchmod(fd, (mode & ~currentUmask() & 07777) | (st.st_mode & S_ISGID)) == 0;
}

}  // namespace

int openFolderToFill(int parentFd, const char* name, int flags) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::openat(parentFd, name, O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
}

int openFolderToFill(const std::string& path) { return openFolderToFill(AT_FDCWD, path.c_str()); }

uid_t exportingUser() { return ::geteuid(); }

bool isAnotherUsersFolder(int fd) {
    struct stat st;
    return ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid();
}

void removeMadeFolder(int parentFd, const std::string& name, const struct stat& made) {
    const int error = errno;
    struct stat there;
    if (::fstatat(parentFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == made.st_dev &&
        there.st_ino == made.st_ino)
        ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
    errno = error;
}

int openDestinationFolder(int parentFd, const std::string& name, IoStatus& status, mode_t mode, bool* made,
                          bool withoutAcl, bool* linked, uid_t user) {
    // Under a default ACL, or where it must carry none, the folder is made
    // owner-only: its named entries get rights only with its final bits,
    // after the ACL is gone where it must be.
    const bool inherits = hasDefaultAcl(parentFd);
    const bool ownerOnly = inherits || withoutAcl;
    const bool madeHere = ::mkdirat(parentFd, name.c_str(), ownerOnly ? S_IRWXU : mode) == 0;
    if (made) *made = madeHere;
    if (linked) *linked = false;
    if (!madeHere && errno != EEXIST) {
        status = IoStatus::fromErrno(errno);
        return -1;
    }
    int fd = openFolderToFill(parentFd, name.c_str(), O_NOFOLLOW);
    if (fd >= 0) {
        posix::UniqueFd folder(fd);
        struct stat st;
        if (::fstat(folder.get(), &st) != 0) {
            status = IoStatus::fromErrno(errno);
            return -1;
        }
        if (madeHere && ownerOnly && !giveMadeFolderBits(folder.get(), parentFd, st, mode, inherits, withoutAcl)) {
            status = IoStatus::fromErrno(errno);
            folder.reset();
            removeMadeFolder(parentFd, name, st);
            if (made) *made = false;
            return -1;
        }
        if (!mayUse(parentFd, st, user)) {
            status = IoStatus::refusedFolder();
            return -1;
        }
        return folder.release();
    }
    const int error = errno;
    struct stat st;
    if ((error == ELOOP || error == ENOTDIR) && ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        if (linked) *linked = true;
        return openFolderUnderLinkRule(parentFd, name, status, user);
    }
    status = IoStatus::fromErrno(error);
    return -1;
}

IoStatus resolveDestinationFile(int folderFd, const std::string& name, int& folderOut, std::string& nameOut) {
    posix::UniqueFd folder(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!folder) return IoStatus::fromErrno(errno);
    const uid_t user = ::geteuid();
    std::string current = name;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::fstatat(folder.get(), current.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
            // A new name, or the file (or whatever else) to replace.
            folderOut = folder.release();
            nameOut = current;
            return {};
        }
        if (!mayFollowLink(st.st_uid, user)) return IoStatus::refusedLink();
        std::string target;
        if (const IoStatus read = readLink(folder.get(), current, target); !read.ok()) return read;
        while (target.size() > 1 && target.back() == '/') target.pop_back();
        const auto slash = target.rfind('/');
        std::string next = slash == std::string::npos ? target : target.substr(slash + 1);
        if (next.empty() || next == "." || next == "..") return IoStatus::fromErrno(EISDIR);
        if (slash != std::string::npos) {
            const std::string where = slash == 0 ? std::string("/") : target.substr(0, slash);
            IoStatus status;
            posix::UniqueFd nextFolder(openFolderUnderLinkRule(folder.get(), where, status, user));
            if (!nextFolder) return status;
            folder = std::move(nextFolder);
        }
        current = std::move(next);
    }
    return IoStatus::fromErrno(ELOOP);
}

}  // namespace platform
