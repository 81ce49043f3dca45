#include "platform/FileItem.h"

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

}  // namespace

std::optional<std::string> FileItem::readAllIf(std::size_t headSize,
                                               const std::function<bool(std::string_view head)>& wanted,
                                               BirthIdentity* folder, const std::function<void()>& pass) const {
    posix::UniqueFd parentFd;
    if (const auto parentItem = parent()) {
        // The file is reached through the folder whose identity is told.
        parentFd = posix::openFolderForLookups(parentItem->path());
        if (!parentFd) throw FileError("cannot open " + path_ + ": " + posix::errnoText(errno));
        if (folder) {
            *folder = posix::birthIdentityOf(parentFd.get());
            if (!folder->known()) throw FileError("cannot open " + path_ + ": " + posix::errnoText(errno));
        }
    }
    const int holder = parentFd ? parentFd.get() : AT_FDCWD;
    const std::string entry = parentFd ? name() : path_;
    // Looked at without being opened (O_PATH opens nothing), a link
    // followed: a FIFO, socket, device or folder of this name is refused
    // before any open, and only the regular file looked at is opened.
    const posix::UniqueFd found(::openat(holder, entry.c_str(), O_PATH | O_CLOEXEC));
    struct stat st;
    if (!found) throw FileError("cannot open " + path_ + ": " + posix::errnoText(errno));
    if (::fstat(found.get(), &st) != 0) throw FileError("cannot read " + path_ + ": " + posix::errnoText(errno));
    if (!S_ISREG(st.st_mode)) throw FileError("cannot read " + path_ + ": not a regular file");
    const posix::UniqueFd procFds(::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const posix::UniqueFd fd = posix::reopenForReading(procFds.get(), found.get(), st, holder, entry.c_str(), 0);
    if (!fd) throw FileError("cannot open " + path_ + ": " + posix::errnoText(errno));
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
