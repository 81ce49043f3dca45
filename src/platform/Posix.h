#pragma once
// Small owners and helpers over the POSIX calls that the platform layer
// uses. Descriptors and directory streams are closed by their owners, so
// none leaks when an exception passes. Every helper that fails leaves the
// reason in errno for the caller (see errnoText).

#include "platform/FileIdentity.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::posix {

// An owning file descriptor; -1 holds none.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);
    // Closes now and tells whether the close went well (errno set if not);
    // true when nothing was open.
    bool close();

private:
    int fd_ = -1;
};

// An owning directory stream.
class DirStream {
public:
    DirStream() = default;
    explicit DirStream(DIR* dir) : dir_(dir) {}
    ~DirStream() { reset(); }
    DirStream(DirStream&& other) noexcept : dir_(std::exchange(other.dir_, nullptr)) {}
    DirStream& operator=(DirStream&& other) noexcept {
        if (this != &other) {
            reset();
            dir_ = std::exchange(other.dir_, nullptr);
        }
        return *this;
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;

    // A stream over the folder `folderFd` names; `folderFd` stays open and
    // owned by the caller (the stream reads a duplicate of it).
    static DirStream fromFd(int folderFd);
    static DirStream open(const std::string& path);  // test-seam

    DIR* get() const { return dir_; }
    bool valid() const { return dir_ != nullptr; }
    explicit operator bool() const { return valid(); }
    void reset();

private:
    DIR* dir_ = nullptr;
};

// Opens the folder `path` to list it; holds none (errno set) when it cannot.
UniqueFd openFolder(const std::string& path);
// Opens the folder `path` only to look names up in it, never to list it, so
// a folder that may be searched but not listed opens too.
UniqueFd openFolderForLookups(const std::string& path);

// The entry type as readdir reports it (DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN, ...).
using FolderVisitor = std::function<void(const char* name, unsigned char type)>;

// Calls `visit` once for every entry of the folder `folderFd` (or `path`)
// except "." and "..", in the order the file system gives them. False (with
// errno set) when the folder cannot be opened or read.
bool listFolder(int folderFd, const FolderVisitor& visit);
bool listFolder(const std::string& path, const FolderVisitor& visit);  // test-seam

// What a listing tells of an entry without a look at it: a folder, no folder
// (a file, device, pipe or socket), or unknown (a link, or a file system
// that does not say).
enum class Listed { Folder, NotFolder, Unknown };
// Returns false from `visit` to stop the listing there.
using EntryVisitor = std::function<bool(const char* name, Listed listed)>;
// As listFolder, with what the listing tells of each entry; stopping is no
// failure.
bool listEntries(int folderFd, const EntryVisitor& visit);

// What a look at an entry finds, links followed: nothing (errno says why),
// a folder, or something else.
enum class Found { Nothing, Folder, NotFolder };
// The entry `name` of the folder `folderFd`.
Found lookUp(int folderFd, const char* name);
// The entry the whole path names.
Found lookUp(const char* path);

// A path of this many bytes or more is refused by a lookup of the whole
// path (PATH_MAX).
extern const std::size_t kPathMax;

// The absolute path with every link, "." and ".." resolved; "" (errno set)
// when the path cannot be resolved.
std::string realPath(const std::string& path);

// Puts the names of `path` ("" and "." left out) on `rest`, a stack of the
// names still to follow: the first name last.
void pushNames(const std::string& path, std::vector<std::string>& rest);

// The identity of what `st` describes.
FileIdentity identityOf(const struct stat& st);
// The identity of the open file or folder `fd`; not known (errno set) when
// it cannot be looked at.
FileIdentity identityOf(int fd);
// The identity of the open folder `folderFd` (an O_PATH descriptor will
// do), with its birth time and inode generation where the file system gives
// them (the generation only of a folder the caller may read); not known
// (errno set) when it cannot be looked at. Of a file: its identity and
// birth time, the file never opened.
BirthIdentity birthIdentityOf(int folderFd);

// Opens for reading, without blocking, the very regular file `st` that the
// O_PATH descriptor `file` holds, so that nothing put in its place since it
// was looked at is ever opened: through `procFds`, a descriptor of
// /proc/self/fd. Without /proc (`procFds` -1) the entry `name` of the
// folder `holder` is opened again (`lookup`: O_NOFOLLOW, or 0 to follow a
// link there) and kept only while it is still that file: a pipe never holds
// the open up, but a device put there at that very moment would be opened.
// None (errno set) when it cannot be opened.
UniqueFd reopenForReading(int procFds, int file, const struct stat& st, int holder, const char* name, int lookup);

// Writes every byte, going on after short writes and interruptions. False
// (errno set) at the first failure.
bool writeAll(int fd, std::string_view bytes);

// The system's text for an errno value.
std::string errnoText(int error);

}  // namespace platform::posix
