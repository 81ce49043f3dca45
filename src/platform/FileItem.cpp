#include "platform/FileItem.h"

#include "platform/AccessRights.h"
#include "platform/CopyWay.h"
#include "platform/FaultPoint.h"
#include "platform/FileCopy.h"
#include "platform/Posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace

std::optional<std::string> FileItem::readAllIf(std::size_t headSize,
                                               const std::function<bool(std::string_view head)>& wanted,
                                               BirthIdentity* folder, const std::function<void()>& pass,
                                               ReadRights* rights) const {
    // The way is followed one name at a time from the root, so that it is
    // known (who may pass it) and passes no folder of the system's own: a
    // /proc/<pid>/fd/N link leads, opened, to a file on an ordinary file
    // system, and only its names tell that it went through /proc.
    const auto start = copying::Start::make();
    if (!start->root) failOn(path_, "cannot open", posix::errnoText(errno));
    posix::UniqueFd holder;  // the folder that holds the last name
    copying::WayPtr way;     // and its way from the root
    std::string entry = name();
    if (const auto parentItem = parent()) {
        copying::Reached reached = copying::reach(*start, start->root.get(), start->rootWay, parentItem->path(), true);
        if (!reached.fd) failOn(path_, "cannot open", reached.status.reason());
        if (!S_ISDIR(reached.st.st_mode)) failOn(path_, "cannot open", posix::errnoText(ENOTDIR));
        if (copying::onSystemsOwnFileSystem(reached.fd.get())) failOn(path_, "cannot open", kThroughSystemReason);
        way = copying::idOf(reached.st) == start->rootId ? start->rootWay
                                                         : start->step(reached.way, reached.st, reached.fd.get());
        holder = std::move(reached.fd);
    } else {
        holder.reset(::fcntl(start->root.get(), F_DUPFD_CLOEXEC, 0));
        entry = ".";
        way = start->rootWay;
    }
    if (folder) {
        *folder = posix::birthIdentityOf(holder.get());
        if (!folder->known()) failOn(path_, "cannot open", posix::errnoText(errno));
    }
    // Looked at without being opened (O_PATH opens nothing): a FIFO, socket,
    // device or folder of this name is refused before any open, and only
    // the regular file looked at is opened. A link is followed as the path
    // was, name by name.
    posix::UniqueFd found(::openat(holder.get(), entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!found) failOn(path_, "cannot open", posix::errnoText(errno));
    if (::fstat(found.get(), &st) != 0) failOn(path_, "cannot read", posix::errnoText(errno));
    const bool throughLink = S_ISLNK(st.st_mode);
    if (throughLink) {
        copying::Reached reached = copying::reach(*start, holder.get(), way, entry, true);
        if (!reached.fd) failOn(path_, "cannot open", reached.status.reason());
        found = std::move(reached.fd);
        st = reached.st;
        holder = std::move(reached.holder);
        entry = std::move(reached.name);
        way = std::move(reached.way);
    }
    if (!S_ISREG(st.st_mode)) failOn(path_, "cannot read", "not a regular file");
    if (copying::onSystemsOwnFileSystem(found.get())) failOn(path_, "cannot open", kThroughSystemReason);
    if (rights) {
        rights->known = true;
        rights->mode = st.st_mode & 07777;
        rights->group = st.st_gid;
        rights->aclBeyondMode = hasAclBeyondMode(found.get());
        rights->throughLink = throughLink;
        rights->openToAll = copying::openToAll(way, st, found.get());
    }
    faultPoint("instrument checked");
    const posix::UniqueFd fd =
        posix::reopenForReading(start->procFds.get(), found.get(), st, holder.get(), entry.c_str(), O_NOFOLLOW);
    if (!fd) {
        // Without /proc the name is opened again: gone, a link now, or
        // another file (ENOENT), it no longer leads to the file looked at.
        const int error = errno;
        const bool changed = !start->procFds && (error == ENOENT || error == ELOOP);
        failOn(path_, "cannot open", changed ? std::string(kChangedWhileReadReason) : posix::errnoText(error));
    }
    const auto size = static_cast<std::size_t>(st.st_size);

    // The head is looked at before any room is made for the whole file;
    // then the rest is read after it. A file that shrank meanwhile is read
    // as far as it goes.
    std::string bytes(std::min(headSize, size), '\0');
    bytes.resize(readUpTo(fd.get(), bytes.data(), bytes.size(), 0, path_));
    if (wanted && !wanted(bytes)) return std::nullopt;
    if (size > kLargestInstrument)
        throw FileError(path_ + " is too large for an instrument (" + std::to_string(size) + " bytes)");
    if (bytes.size() < std::min(headSize, size)) return bytes;
    std::size_t got = bytes.size();
    // The room is taken at once and filled piece by piece: making the whole
    // of it ready before the first piece would be a long stretch of its own.
    bytes.reserve(size);
    while (got < size) {
        const std::size_t piece = pass ? std::min(kBytesPerPass, size - got) : size - got;
        if (pass) pass();
        bytes.resize(got + piece);
        const std::size_t read = readUpTo(fd.get(), bytes.data() + got, piece, got, path_);
        got += read;
        if (read < piece) break;
    }
    bytes.resize(got);
    return bytes;
}

std::string FileItem::readAll() const { return *readAllIf(0, {}); }

}  // namespace platform
