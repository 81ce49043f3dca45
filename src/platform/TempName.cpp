/*
 * Gives a file being written a place in a folder with no final name until commit. Where
 * procFdUsable and the kernel allow, it is an anonymous O_TMPFILE file; otherwise it is a file
 * under a random name from makeTempName. commit links the anonymous file to its name, or renames
 * the named file, after flushing it where it replaces something. The destructor removes a named
 * file that was never committed. removeStaleTempFiles clears names matched by isTempName that a
 * kill left behind.
 */
#include "platform/TempName.h"

#include "platform/AccessRights.h"
#include "platform/FaultPoint.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace platform {

// Read by every PendingFile constructor; when false, the O_TMPFILE path is skipped and the file is
// named at once.
bool anonymousTempFiles = true;

namespace {

constexpr std::string_view kPrefix = ".quorvel-";
constexpr std::string_view kSuffix = ".tmp";

}  // namespace

std::string makeTempName() {
    // Random, so that no name seen tells another user the next one (nor is
    // a name made again in a process forked from this one). Without the
    // system's random bytes, the C++ library's random source.
    std::uint64_t z = 0;
    // getrandom is retried only on EINTR; a short or failed read falls back to random_device, two
    // 32-bit draws joined into 64 bits.
    ssize_t got = -1;
    do {
        got = ::getrandom(&z, sizeof z, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof z)) {
        std::random_device device;
        z = (std::uint64_t{device()} << 32) ^ device();
    }
    char name[40];
    // %016llx zero-pads to 16 lowercase hex digits, so the name is always 9 + 16 + 4 = 29 bytes,
    // which fits name[40] with its terminator and is the exact length isTempName demands.
    std::snprintf(name, sizeof name, ".quorvel-%016llx.tmp", static_cast<unsigned long long>(z));
    return name;
}

bool isTempName(std::string_view name) {
    if (name.size() != kPrefix.size() + 16 + kSuffix.size()) return false;
    if (name.substr(0, kPrefix.size()) != kPrefix || name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
    for (char c : name.substr(kPrefix.size(), 16))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void removeStaleTempFiles(int folderFd) {
    std::vector<std::string> stale;
    const std::time_t now = std::time(nullptr);
    const uid_t user = ::geteuid();
    posix::listFolder(folderFd, [&](const char* name, unsigned char type) {
        // DT_UNKNOWN is let through for file systems that report no type; fstatat below decides.
        if ((type != DT_REG && type != DT_UNKNOWN) || !isTempName(name)) return;
        struct stat st;
        if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == user &&
            now - st.st_mtime > 60)
            stale.emplace_back(name);
    });
    // Names are gathered first and removed after the listing ends, so the folder is not changed
    // while it is read; unlinkat failures are ignored.
    for (const std::string& name : stale) ::unlinkat(folderFd, name.c_str(), 0);
}

PendingFile::PendingFile(int folderFd, mode_t mode) : folderFd_(folderFd) {
    if (anonymousTempFiles && procFdUsable()) {
        fd_.reset(::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (fd_) return;
        // EISDIR/EOPNOTSUPP: the kernel or the file system has no O_TMPFILE.
        if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) return;
    }
    // A collision on O_EXCL (EEXIST) draws a new name, up to 100 times; any other error leaves fd_
    // empty with errno set.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = makeTempName();
        fd_.reset(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        if (fd_) {
            tempName_ = std::move(name);
            return;
        }
        if (errno != EEXIST) return;
    }
}

PendingFile::~PendingFile() {
    if (!tempName_.empty()) ::unlinkat(folderFd_, tempName_.c_str(), 0);
}

bool PendingFile::linkUnderTempName(std::string& tempName) {
    const std::string source = procFdPath(fd_.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = makeTempName();
        if (::linkat(AT_FDCWD, source.c_str(), folderFd_, tempName.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

bool PendingFile::commit(const std::string& name, bool syncNew) {
    faultPoint("content written");
    if (syncNew && ::fsync(fd_.get()) != 0) return false;
    if (tempName_.empty()) {
        // Anonymous: a new name is linked directly.
        if (::linkat(AT_FDCWD, procFdPath(fd_.get()).c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return fd_.close();
        // EEXIST means the name is taken, so the file goes in under a temporary name and is
        // renamed over the old one in one step.
        if (errno != EEXIST) return false;
        // Replaces a file: complete on the disk before its name moves over.
        if (!syncNew && ::fsync(fd_.get()) != 0) return false;
        std::string tempName;
        if (!linkUnderTempName(tempName)) return false;
        faultPoint("linked under temporary name");
        if (::renameat(folderFd_, tempName.c_str(), folderFd_, name.c_str()) != 0) {
            const int error = errno;
            ::unlinkat(folderFd_, tempName.c_str(), 0);
            errno = error;
            return false;
        }
        return fd_.close();
    }
    // Named from the start: a file that replaces another reaches the disk first.
    struct stat existing;
    if (!syncNew && ::fstatat(folderFd_, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && ::fsync(fd_.get()) != 0)
        return false;
    if (!fd_.close()) return false;
    faultPoint("linked under temporary name");
    if (::renameat(folderFd_, tempName_.c_str(), folderFd_, name.c_str()) != 0) return false;
    // Cleared so the destructor does not remove the committed file.
    tempName_.clear();
    return true;
}

}  // namespace platform
