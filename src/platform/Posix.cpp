/*
 * Thin owners and helpers over the POSIX calls: the owners close on reset and keep errno across
 * the close, so a caller that fails, drops its descriptors and then reads errno still sees the
 * first cause. Every listing runs through one readdir loop that skips "." and "..", tells a read
 * error from the end by errno, and lets the visitor stop early. The identity helpers build on
 * fstat and add, where they can, the birth time by statx and the generation by an ioctl.
 */
#include "platform/Posix.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::posix {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) {
        // Saved so the close cannot overwrite the errno of a call that failed before this owner
        // was reset.
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd;
}

bool UniqueFd::close() {
    const int fd = release();
    // Released first, so this owner holds none even when the close fails; nothing open counts as a
    // good close.
    return fd < 0 || ::close(fd) == 0;
}

DirStream DirStream::fromFd(int folderFd) {
    // The stream gets a duplicate of its own, so closing the stream leaves the caller's descriptor
    // open.
    const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return DirStream();
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        const int saved = errno;
        ::close(copy);
        errno = saved;
        return DirStream();
    }
    ::rewinddir(dir);  // the duplicate shares the original's position
    return DirStream(dir);
}

DirStream DirStream::open(const std::string& path) { return DirStream(::opendir(path.c_str())); }

void DirStream::reset() {
    if (dir_) {
        const int saved = errno;
        ::closedir(dir_);
        errno = saved;
        dir_ = nullptr;
    }
}

const std::size_t kPathMax = PATH_MAX;

UniqueFd openFolder(const std::string& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd openFolderForLookups(const std::string& path) {
    return UniqueFd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd reopenForReading(int procFds, int file, const struct stat& st, int holder, const char* name, int lookup) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // Opening the descriptor's number in /proc/self/fd reopens that very file, with no lookup by
    // name: descriptor 7 opens "7" there.
    if (procFds >= 0) return UniqueFd(::openat(procFds, std::to_string(file).c_str(), kFlags));
    UniqueFd in(::openat(holder, name, kFlags | lookup));
    struct stat opened;
    // Kept only when device and inode still match `st`; a failed fstat is reported as ENOENT too.
    if (in && (::fstat(in.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)) {
        errno = ENOENT;  // swapped since it was looked at
        return {};
    }
    return in;
}

namespace {

// Calls `visit` for the entries but "." and ".." until it returns false.
template <class Visit>
bool listStream(const DirStream& dir, const Visit& visit) {
    if (!dir) return false;
    for (;;) {
        // readdir returns null both at the end and on an error, so errno is cleared first to tell
        // the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) return errno == 0;
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
        // A visitor that returns false stops the listing, and the stop still counts as success.
        if (!visit(n, entry->d_type)) return true;
    }
}

Listed listedAs(unsigned char type) {
    switch (type) {
    case DT_DIR: return Listed::Folder;
    case DT_REG:
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK: return Listed::NotFolder;
    // DT_LNK and DT_UNKNOWN land here: what a link points to is not known without a look at it.
    default: return Listed::Unknown;
    }
}

Found foundBy(int result, const struct stat& st) {
    if (result != 0) return Found::Nothing;
    return S_ISDIR(st.st_mode) ? Found::Folder : Found::NotFolder;
}

}  // namespace

bool listFolder(int folderFd, const FolderVisitor& visit) {
    return listStream(DirStream::fromFd(folderFd), [&](const char* n, unsigned char type) {
        visit(n, type);
        return true;
    });
}

bool listFolder(const std::string& path, const FolderVisitor& visit) {
    return listStream(DirStream::open(path), [&](const char* n, unsigned char type) {
        visit(n, type);
        return true;
    });
}

bool listEntries(int folderFd, const EntryVisitor& visit) {
    return listStream(DirStream::fromFd(folderFd),
                      [&](const char* n, unsigned char type) { return visit(n, listedAs(type)); });
}

Found lookUp(int folderFd, const char* name) {
    struct stat st;
    // Flags 0 follow a link at `name`, so a link to a folder is found as a folder.
    const int result = ::fstatat(folderFd, name, &st, 0);
    return foundBy(result, st);
}

Found lookUp(const char* path) {
    struct stat st;
    const int result = ::stat(path, &st);
    return foundBy(result, st);
}

void pushNames(const std::string& path, std::vector<std::string>& rest) {
    std::vector<std::string> names;
    // The bound includes path.size() so the name after the last slash is taken: "a//./b/" yields
    // "a" and "b", while empty pieces and "." are left out and ".." is kept.
    for (std::size_t pos = 0; pos <= path.size();) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        if (end > pos && path.compare(pos, end - pos, ".") != 0) names.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    // Pushed in reverse, so the first name lies last and is popped first: "a/b" puts "b" then "a".
    rest.insert(rest.end(), names.rbegin(), names.rend());
}

std::string realPath(const std::string& path) {
    // With a null buffer realpath allocates the result, which is freed once copied.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

FileIdentity identityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

FileIdentity identityOf(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return {};
    return identityOf(st);
}

BirthIdentity birthIdentityOf(int folderFd) {
    BirthIdentity b;
    b.identity = identityOf(folderFd);
    if (!b.identity.known) return b;
    // The birth time and generation are optional extras, so their failures must not change the
    // errno the caller sees.
    const int saved = errno;
    struct statx sx;
    if (::statx(folderFd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0)
        b.birth = FileTime{sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
    // The generation is asked of a descriptor that may be read: the folder
    // itself, opened again through the one given (which may be O_PATH).
    const UniqueFd readable(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    // Zero-filled long, so the result stays right whether the kernel writes an int or a long.
    long generation = 0;  // the kernel writes an int or a long here
    if (readable && ::ioctl(readable.get(), FS_IOC_GETVERSION, &generation) == 0)
        b.generation = static_cast<std::uint64_t>(generation);
    errno = saved;
    return b;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A short write takes only part of the bytes: of 10, 4 written leave 6 for the next turn.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string errnoText(int error) { return std::strerror(error); }

}  // namespace platform::posix
