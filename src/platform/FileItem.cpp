#include "platform/FileItem.h"

#include "platform/AccessRights.h"
#include "platform/FaultPoint.h"
#include "platform/PathWalk.h"
#include "platform/Posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace platform {

std::optional<FileItem> FileItem::fromPath(std::string_view text) {
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string_view::npos) return std::nullopt;
    std::string path;
    if (text.find("//") == std::string_view::npos) {
        path = text;  // the usual path: nothing doubled
    } else {
        path.reserve(text.size());
        for (char c : text) {
            if (c == '/' && !path.empty() && path.back() == '/') continue;
            path.push_back(c);
        }
    }
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return FileItem(std::move(path));
}

bool FileItem::exists() const {
    struct stat st;
    return ::stat(path_.c_str(), &st) == 0;
}

bool FileItem::isFolder() const {
    struct stat st;
    return ::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileItem::isReadable() const { return ::access(path_.c_str(), R_OK) == 0; }

std::string FileItem::name() const {
    if (path_ == "/") return "";
    return path_.substr(path_.rfind('/') + 1);
}

std::string FileItem::nativePath() const {
    if (path_ != "/" && isFolder()) return path_ + "/";
    return path_;
}

std::optional<FileItem> FileItem::parent() const {
    if (path_ == "/") return std::nullopt;
    const auto slash = path_.rfind('/');
    return FileItem(slash == 0 ? std::string("/") : path_.substr(0, slash));
}

namespace {

// Reads up to `count` bytes at `offset` into `into`; fewer only at end of
// file.
std::size_t readUpTo(int fd, char* into, std::size_t count, std::size_t offset, const std::string& path) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, into + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("cannot read " + path + ": " + posix::errnoText(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// "<what> <path>: <why>" ("cannot open /a/E.exs: Permission denied").
[[noreturn]] void failOn(const std::string& path, const char* what, const std::string& why) {
    throw FileError(std::string(what) + " " + path + ": " + why);
}

// The regular file `item`, looked at without being opened (O_PATH opens
// nothing), on the way followed one name at a time from the root, so that
// the way is known (who may pass it) and passes no folder of the system's
// own: a /proc/<pid>/fd/N link leads, opened, to a file on an ordinary file
// system, and only its names tell that it went through /proc. A link in its
// last name is followed as the path was, name by name. Throws FileError
// where it cannot be looked at so, or is no regular file.
struct LookedAt {
    std::shared_ptr<walk::Start> start;
    posix::UniqueFd holder;  // the folder that holds its last name
    std::string entry;       // that name
    walk::WayPtr way;        // the holder's way from the root
    posix::UniqueFd found;
    struct stat st {};
    bool throughLink = false;
};

// The folder that holds the last name of `item`, with its way.
void reachHolder(const FileItem& item, LookedAt& at) {
    const std::string& path = item.path();
    at.entry = item.name();
    const auto parentItem = item.parent();
    if (!parentItem) {
        at.holder.reset(::fcntl(at.start->root.get(), F_DUPFD_CLOEXEC, 0));
        at.entry = ".";
        at.way = at.start->rootWay;
        return;
    }
    walk::Start& start = *at.start;
    walk::Reached reached = walk::reach(start, start.root.get(), start.rootWay, parentItem->path(), true);
    if (!reached.fd) failOn(path, "cannot open", reached.status.reason());
    if (!S_ISDIR(reached.st.st_mode)) failOn(path, "cannot open", posix::errnoText(ENOTDIR));
    if (walk::onSystemsOwnFileSystem(reached.fd.get())) failOn(path, "cannot open", kThroughSystemReason);
    at.way =
        walk::idOf(reached.st) == start.rootId ? start.rootWay : start.step(reached.way, reached.st, reached.fd.get());
    at.holder = std::move(reached.fd);
}

LookedAt lookAt(const FileItem& item, BirthIdentity* folder) {
    const std::string& path = item.path();
    LookedAt at;
    at.start = walk::Start::make();
    if (!at.start->root) failOn(path, "cannot open", posix::errnoText(errno));
    reachHolder(item, at);
    if (folder) {
        *folder = posix::birthIdentityOf(at.holder.get());
        if (!folder->known()) failOn(path, "cannot open", posix::errnoText(errno));
    }
    // A FIFO, socket, device or folder of this name is refused before any open.
    at.found.reset(::openat(at.holder.get(), at.entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!at.found) failOn(path, "cannot open", posix::errnoText(errno));
    if (::fstat(at.found.get(), &at.st) != 0) failOn(path, "cannot read", posix::errnoText(errno));
    at.throughLink = S_ISLNK(at.st.st_mode);
    if (at.throughLink) {
        walk::Reached reached = walk::reach(*at.start, at.holder.get(), at.way, at.entry, true);
        if (!reached.fd) failOn(path, "cannot open", reached.status.reason());
        at.found = std::move(reached.fd);
        at.st = reached.st;
        at.holder = std::move(reached.holder);
        at.entry = std::move(reached.name);
        at.way = std::move(reached.way);
    }
    if (!S_ISREG(at.st.st_mode)) failOn(path, "cannot read", "not a regular file");
    if (walk::onSystemsOwnFileSystem(at.found.get())) failOn(path, "cannot open", kThroughSystemReason);
    return at;
}

ReadRights rightsOf(const LookedAt& at) {
    ReadRights rights;
    rights.known = true;
    rights.file = posix::birthIdentityOf(at.found.get());
    rights.mode = at.st.st_mode & 07777;
    rights.group = at.st.st_gid;
    rights.aclBeyondMode = hasAclBeyondMode(at.found.get());
    rights.throughLink = at.throughLink;
    rights.openToAll = walk::openToAll(at.way, at.st, at.found.get());
    return rights;
}

// Reads the file `fd` of `size` bytes (`path` in messages) as readAllIf
// tells.
std::optional<std::string> readOpened(int fd, std::size_t size, std::size_t headSize,
                                      const std::function<bool(std::string_view head)>& wanted,
                                      const std::function<void()>& pass, const std::string& path) {
    // The head is looked at before any room is made for the whole file;
    // then the rest is read after it. A file that shrank meanwhile is read
    // as far as it goes.
    std::string bytes(std::min(headSize, size), '\0');
    bytes.resize(readUpTo(fd, bytes.data(), bytes.size(), 0, path));
    if (wanted && !wanted(bytes)) return std::nullopt;
    if (size > kLargestInstrument)
        throw FileError(path + " is too large for an instrument (" + std::to_string(size) + " bytes)");
    if (bytes.size() < std::min(headSize, size)) return bytes;
    std::size_t got = bytes.size();
    // The room is taken at once and filled piece by piece: making the whole
    // of it ready before the first piece would be a long stretch of its own.
    bytes.reserve(size);
    while (got < size) {
        const std::size_t piece = pass ? std::min(FileItem::kBytesPerPass, size - got) : size - got;
        if (pass) pass();
        bytes.resize(got + piece);
        const std::size_t read = readUpTo(fd, bytes.data() + got, piece, got, path);
        got += read;
        if (read < piece) break;
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

std::optional<std::string> FileItem::readAllIf(std::size_t headSize,
                                               const std::function<bool(std::string_view head)>& wanted,
                                               BirthIdentity* folder, const std::function<void()>& pass,
                                               ReadRights* rights) const {
    const LookedAt at = lookAt(*this, folder);
    if (rights) *rights = rightsOf(at);
    faultPoint("instrument checked");
    // Only the regular file looked at is opened.
    const posix::UniqueFd fd = posix::reopenForReading(at.start->procFds.get(), at.found.get(), at.st, at.holder.get(),
                                                       at.entry.c_str(), O_NOFOLLOW);
    if (!fd) {
        // Without /proc the name is opened again: gone, a link now, or
        // another file (ENOENT), it no longer leads to the file looked at.
        const int error = errno;
        const bool changed = !at.start->procFds && (error == ENOENT || error == ELOOP);
        failOn(path_, "cannot open", changed ? std::string(kChangedWhileReadReason) : posix::errnoText(error));
    }
    return readOpened(fd.get(), static_cast<std::size_t>(at.st.st_size), headSize, wanted, pass, path_);
}

ReadRights FileItem::rightsNow() const {
    try {
        return rightsOf(lookAt(*this, nullptr));
    } catch (const FileError&) {
        return {};
    }
}

std::string FileItem::readAll() const { return *readAllIf(0, {}); }

}  // namespace platform
